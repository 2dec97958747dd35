/*
 * Settles whether a start becomes the running copy or passes its request to the one that holds the
 * lock, and carries both ends of that exchange. claim_instance tries the lock: with it, listen_on
 * opens the socket; without it, hand_over connects, sends one line and reads one back, and the
 * round repeats until patience runs out. On the other end answer_later_start accepts, reads,
 * parses, acts and replies, in that order. Every message is one line, and its closing line break
 * is how a reader tells a whole message from one cut short.
 */
#include "platform/posix/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "support/os_error.hpp"

namespace nimbrel::platform::gtk {

namespace {

// The words both ends must agree on: the first two are requests, the last two replies. The
// prefixes end in a space, and what follows runs up to the closing line break.
constexpr std::string_view show_text = "show\n";
constexpr std::string_view open_hub_prefix = "open-hub ";
constexpr std::string_view reply_text = "ok\n";
constexpr std::string_view refusal_prefix = "refused ";

// Two lowercase digits per byte, high half first: the bytes c3 a9 become "c3a9". The loop variable
// is unsigned so that bytes from 0x80 up do not shift as negative numbers and index outside the
// digits.
std::string hex_of(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// The inverse of hex_of, and as strict: an odd length, an uppercase digit or any other character
// gives none. Empty text gives an empty string, which read_later_start_request turns down itself.
std::optional<std::string> bytes_of(std::string_view hex)
{
    if (hex.size() % 2 != 0) return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// The running copy's answer: "ok", or the kind of its refusal.
Result<void> read_reply(std::string_view line)
{
    if (line == reply_text) return success();
    if (line.substr(0, refusal_prefix.size()) == refusal_prefix && line.back() == '\n') {
        const auto name = line.substr(refusal_prefix.size(), line.size() - refusal_prefix.size() - 1);
        for (auto kind : {ErrorKind::not_found, ErrorKind::already_exists, ErrorKind::invalid_argument})
            if (kind_name(kind) == name) return error(kind, "the running copy refused");
        // A refusal of any other kind, even io, is reported as failed: hand_over takes io to mean
        // that no answer came, and claim_instance would then ask again.
        return error(ErrorKind::failed, "the running copy refused");
    }
    return error(ErrorKind::io, "the running copy gave no answer");
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The path needs room for its terminating null as well, so a text exactly as long as sun_path
    // is refused; the copy below takes size() + 1 bytes.
    if (text.size() >= sizeof(address.sun_path)) return error("the socket path is too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// Sends the whole text, going on after a partial send or an interrupting signal. MSG_NOSIGNAL
// turns a peer that hung up into a false result, where SIGPIPE would end the process.
bool write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t wrote = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// Reads up to a line break, waiting at most `timeout_ms` in all.
std::string read_line(int fd, int timeout_ms)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (line.size() < later_start_request_limit && (line.empty() || line.back() != '\n')) {
        // Worked out anew each round, so neither signals nor a peer sending one byte at a time can
        // stretch the wait past the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[64];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    // After a timeout, a hang-up or a receive error this is whatever arrived, perhaps nothing. The
    // parsers refuse a line without its line break, so callers need no separate error.
    return line;
}

// Call this only with the instance lock held, since it removes whatever socket file is at the
// path. A start that connects between bind and listen is turned away, and claim_instance tries
// again.
Result<FileDescriptor> listen_on(const std::filesystem::path& path)
{
    NIMBREL_TRY(address, socket_address(path));
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return os_error("socket", errno);
    // Holding the lock makes any socket file left here a dead copy's.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_error("removing " + path.string(), errno);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return os_error("binding " + path.string(), errno);
    if (::listen(fd.get(), 8) != 0) return os_error("listening on " + path.string(), errno);
    return fd;
}

// The running copy's answer; none when it could not be reached or said nothing.
std::optional<Result<void>> hand_over(const std::filesystem::path& path, const LaterStartRequest& request)
{
    auto address = socket_address(path);
    if (!address) return std::nullopt;
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return std::nullopt;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) return std::nullopt;
    if (!write_all(fd.get(), later_start_request_text(request))) return std::nullopt;
    // An io error here means silence or an unreadable line and becomes none, so the caller
    // retries; a refusal is a real answer and is passed on.
    auto answer = read_reply(read_line(fd.get(), 5000));
    if (!answer && answer.kind() == ErrorKind::io) return std::nullopt;
    return answer;
}

}  // namespace

// An unset, empty or relative runtime_dir, or one that is not a folder, falls back to /tmp: uid
// 1000 gets /tmp/nimbrel-1000.
Result<std::filesystem::path> instance_folder_for(const char* runtime_dir, uid_t uid)
{
    std::filesystem::path folder;
    struct stat info {};
    if (runtime_dir && runtime_dir[0] == '/' && ::stat(runtime_dir, &info) == 0 && S_ISDIR(info.st_mode))
        folder = std::filesystem::path(runtime_dir) / "nimbrel";
    else
        folder = std::filesystem::path("/tmp") / ("nimbrel-" + std::to_string(uid));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return os_error("creating " + folder.string(), errno);
    // lstat does not follow a symbolic link, so a link at this name fails the folder check even
    // when it points to a folder of the user.
    if (::lstat(folder.c_str(), &info) != 0) return os_error(folder.string(), errno);
    // In a shared /tmp anyone could have made the folder first: only our own will do.
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid) return error(folder.string() + " is not a folder of this user");
    // Reached only once the owner is known to match. A folder left at 0755 has 055 in these bits
    // and is narrowed to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return os_error("making " + folder.string() + " private", errno);
    return folder;
}

Result<std::filesystem::path> instance_folder()
{
    return instance_folder_for(std::getenv("XDG_RUNTIME_DIR"), ::getuid());
}

std::string later_start_request_text(const LaterStartRequest& request)
{
    if (request.kind == LaterStartRequest::Kind::show) return std::string(show_text);
    // A hub named "ab" travels as "open-hub 6162" and a line break.
    return std::string(open_hub_prefix) + hex_of(request.hub) + "\n";
}

std::optional<LaterStartRequest> read_later_start_request(std::string_view received)
{
    if (received == show_text) return LaterStartRequest{};
    // Matching the prefix proves the text is not empty, so back() is valid.
    if (received.substr(0, open_hub_prefix.size()) != open_hub_prefix || received.back() != '\n') return std::nullopt;
    auto hub = bytes_of(received.substr(open_hub_prefix.size(), received.size() - open_hub_prefix.size() - 1));
    if (!hub || hub->empty() || hub->size() > max_asked_hub_bytes) return std::nullopt;
    return LaterStartRequest{LaterStartRequest::Kind::open_hub, std::move(*hub)};
}

Result<InstanceClaim> claim_instance(const std::filesystem::path& folder, const LaterStartRequest& request,
                                     int patience_ms)
{
    const auto lock_path = folder / "instance.lock";
    const auto socket_path = folder / "instance.sock";
    FileDescriptor lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) return os_error("opening " + lock_path.string(), errno);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    for (;;) {
        // Tried again every round, so if the holder dies while this start waits, this start takes
        // over. LOCK_NB makes a held lock return at once, leaving time for the hand-over.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            NIMBREL_TRY(listener, listen_on(socket_path));
            InstanceClaim claim;
            // The lock lasts as long as this descriptor stays open, so it moves into the claim;
            // closing it here would let a second copy start.
            claim.lock = std::move(lock);
            claim.listener = std::move(listener);
            return claim;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return os_error("locking " + lock_path.string(), errno);
        // The lock is held: a copy runs, or is starting and will listen soon.
        if (auto answer = hand_over(socket_path, request)) {
            InstanceClaim claim;
            claim.handed_over = true;
            claim.answer = std::move(*answer);
            return claim;
        }
        // Checked only after a failed round, so even a patience of zero gets one try at the lock
        // and one at the hand-over. A connected copy that stays silent can hold a round for the
        // 5000 ms read_line allows.
        if (std::chrono::steady_clock::now() >= deadline) return error("the running copy of Nimbrel does not answer");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FileDescriptor accept_later_start(int listener_fd)
{
    for (;;) {
        FileDescriptor connection(::accept4(listener_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        // An interrupted call or a start that gave up before being accepted is skipped; any other
        // error, such as an empty queue, returns an empty descriptor.
        if (!connection) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return {};
        }
        // Only a process of this user can reach the private folder; still, the peer is checked.
        ucred peer{};
        socklen_t size = sizeof(peer);
        if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid())
            continue;
        return connection;
    }
}

void reply_to_later_start(int connection_fd, const Result<void>& answer)
{
    const std::string reply =
        answer ? std::string(reply_text) : std::string(refusal_prefix) + std::string(kind_name(answer.kind())) + "\n";
    // A few bytes into a fresh socket's empty buffer: this never waits, and a start
    // that hung up already has nothing left to tell.
    ::send(connection_fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::optional<LaterStartRequest> answer_later_start(int listener_fd,
                                                    const std::function<Result<void>(const LaterStartRequest&)>& answer)
{
    FileDescriptor connection = accept_later_start(listener_fd);
    if (!connection) return std::nullopt;
    auto request = read_later_start_request(read_line(connection.get(), 1000));
    // Closes the connection without a reply. The other end then reads an empty line, which
    // read_reply reports as io.
    if (!request) return std::nullopt;
    // The reply goes out after `answer` has run, so the later start hears the real outcome.
    // Without an `answer` function each readable request succeeds.
    reply_to_later_start(connection.get(), answer ? answer(*request) : success());
    return request;
}

}  // namespace nimbrel::platform::gtk
