/*
 * Gets the facts of a file through a child process, so that a stuck read can be abandoned by
 * killing the child. The calling thread sends a path over a socket pair and blocks until the
 * framed answer arrives, which it decodes back into facts or an error. serve_file_reads is the
 * loop for the other end: it reads a path, gathers the facts, encodes them and waits for the next.
 * Each calling thread keeps its own child between requests, while the list of children still to be
 * reaped is shared under a mutex.
 */
#include "platform/linux/file_reader.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/posix/file_descriptor.hpp"
#include "support/os_error.hpp"

extern char** environ;

namespace nimbrel::platform {
namespace {

using Json = nlohmann::json;

// A request is the path; an answer the facts or the failure. Each goes as a 4-byte
// length and that many bytes, the answer in CBOR with every text as bytes (paths and
// entries need not be UTF-8).
constexpr std::size_t max_frame_bytes = std::size_t{64} << 20;

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // As a socket, so a reader that died costs an error, not SIGPIPE.
        ssize_t wrote = ::send(fd, data, size, MSG_NOSIGNAL);
        // send works on sockets only; this lets the same code write to a pipe or a file.
        if (wrote < 0 && errno == ENOTSOCK) wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// Fills the whole buffer or fails. An end of stream part way through counts as failure, so a
// cut-off frame is never taken for a complete one.
bool read_all(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool write_frame(int fd, std::string_view bytes)
{
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // Lowest byte first, whatever the machine's own order: 300 goes out as 44, 1, 0, 0.
    const char length[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
    return write_all(fd, length, sizeof length) && write_all(fd, bytes.data(), bytes.size());
}

std::optional<std::string> read_frame(int fd)
{
    unsigned char length[4];
    if (!read_all(fd, reinterpret_cast<char*>(length), sizeof length)) return std::nullopt;
    // The top byte is widened before its shift; as an int, a value of 128 or more would run into
    // the sign bit.
    const std::size_t size = length[0] | length[1] << 8 | length[2] << 16 | std::size_t{length[3]} << 24;
    // Checked before the buffer is allocated, so a garbled length cannot ask for up to 4 GiB.
    if (size > max_frame_bytes) return std::nullopt;
    std::string bytes(size, '\0');
    if (!read_all(fd, bytes.data(), size)) return std::nullopt;
    return bytes;
}

Json bytes(std::string_view text)
{
    return Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// get_binary throws when the value is not binary; decode catches that and reports an unreadable
// answer.
std::string text(const Json& value)
{
    const auto& held = value.get_binary();
    return std::string(held.begin(), held.end());
}

// "kind" holds an ErrorKind beside "error" and a file kind otherwise, so decode looks for "error"
// first. Enums travel as their numbers, so both ends must agree on the enumerators' order, and on
// every key.
std::string encode(const Result<gio::FileFacts>& read)
{
    Json answer = Json::object();
    if (!read) {
        answer["error"] = bytes(read.error());
        answer["kind"] = static_cast<int>(read.kind());
        answer["code"] = read.failure().os_code;
    } else {
        const gio::FileFacts& facts = *read;
        answer["kind"] = static_cast<int>(facts.kind);
        answer["path"] = bytes(facts.path);
        answer["contentType"] = bytes(facts.content_type);
        answer["icon"] = bytes(facts.icon);
        answer["entryText"] = bytes(facts.entry_text);
        answer["entryUnread"] = bytes(facts.entry_unread.text);
        answer["entryUnreadKind"] = static_cast<int>(facts.entry_unread.kind);
        answer["entryUnreadCode"] = facts.entry_unread.os_code;
        answer["entryIcon"] = bytes(facts.entry_icon);
        answer["entryIconBytes"] = bytes(facts.entry_icon_bytes);
        answer["entryIconIsFile"] = facts.entry_icon_is_file;
    }
    const auto cbor = Json::to_cbor(answer);
    return std::string(cbor.begin(), cbor.end());
}

Result<gio::FileFacts> decode(std::string_view cbor)
{
    // Strict parsing rejects trailing bytes, and with exceptions off a bad parse gives a discarded
    // value.
    const Json answer = Json::from_cbor(cbor.begin(), cbor.end(), true, false);
    if (answer.is_discarded() || !answer.is_object()) return error(ErrorKind::invalid_data, "the reader's answer is unreadable");
    // A missing key or a value of the wrong type throws here, so facts are returned only when
    // every field was present.
    try {
        if (answer.contains("error"))
            return Error{text(answer.at("error")), static_cast<ErrorKind>(answer.at("kind").get<int>()),
                         answer.at("code").get<int>()};
        gio::FileFacts facts;
        facts.kind = static_cast<gio::FileFacts::Kind>(answer.at("kind").get<int>());
        facts.path = text(answer.at("path"));
        facts.content_type = text(answer.at("contentType"));
        facts.icon = text(answer.at("icon"));
        facts.entry_text = text(answer.at("entryText"));
        facts.entry_unread = Error{text(answer.at("entryUnread")),
                                   static_cast<ErrorKind>(answer.at("entryUnreadKind").get<int>()),
                                   answer.at("entryUnreadCode").get<int>()};
        facts.entry_icon = text(answer.at("entryIcon"));
        facts.entry_icon_bytes = text(answer.at("entryIconBytes"));
        facts.entry_icon_is_file = answer.at("entryIconIsFile").get<bool>();
        return facts;
    } catch (const Json::exception&) {
        return error(ErrorKind::invalid_data, "the reader's answer is unreadable");
    }
}

// Readers we let go: reaped once they have ended, so none stays a zombie for long.
std::mutex gone_mutex;
std::vector<pid_t> gone_readers;

void reap_gone_readers()
{
    std::lock_guard lock(gone_mutex);
    // waitpid gives 0 while the child still runs, which keeps it listed. Once it is reaped, or is
    // no longer ours to wait for, the entry goes.
    std::erase_if(gone_readers, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Owns one child and our end of its socket. Requests go one at a time, since an answer carries no
// mark of which path it belongs to.
class ReaderProcess {
public:
    static Result<std::unique_ptr<ReaderProcess>> start(const std::vector<std::string>& command)
    {
        reap_gone_readers();
        if (command.empty()) return error(ErrorKind::invalid_argument, "no reader to start");
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return os_error(errno);
        // Our copy of the child's end closes when start returns. Were it left open, a read on our
        // end would see no end of stream after the child died, and ask would wait forever.
        FileDescriptor ours(ends[0]), theirs(ends[1]);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // One socket serves both directions. The duplicates lose the close-on-exec flag, so they
        // survive into the new program while the originals do not.
        posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDOUT_FILENO);
        // Whatever a library opened without close-on-exec stays ours too.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        std::vector<char*> argv;
        for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        // The first part of the command is used as a path, without a PATH search. Failure comes
        // back as the return value, not in errno.
        const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) return os_error(failed);
        return std::unique_ptr<ReaderProcess>(new ReaderProcess(pid, std::move(ours)));
    }

    ~ReaderProcess()
    {
        m_socket.reset();
        // It may be stuck where no signal reaches it; then it ends when the mount answers.
        ::kill(m_pid, SIGKILL);
        // Waits without blocking, as the child may not have ended yet; in that case its pid is
        // left for reap_gone_readers, which runs at the next start.
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            std::lock_guard lock(gone_mutex);
            gone_readers.push_back(m_pid);
        }
    }
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // The answer, or none when the reader is gone.
    std::optional<std::string> ask(std::string_view path)
    {
        if (!write_frame(m_socket.get(), path)) return std::nullopt;
        return read_frame(m_socket.get());
    }

private:
    ReaderProcess(pid_t pid, FileDescriptor socket) : m_pid(pid), m_socket(std::move(socket)) {}

    pid_t m_pid;
    FileDescriptor m_socket;
};

}  // namespace

Result<std::filesystem::path> find_reader(const std::filesystem::path& program_folder,
                                          const std::filesystem::path& installed)
{
    const auto beside = program_folder / reader_program;
    // An absolute installed path replaces the folder; a relative one is joined and tidied, so
    // /usr/bin with ../libexec/x gives /usr/libexec/x.
    const auto there = (program_folder / installed).lexically_normal();
    for (const auto& place : {beside, there}) {
        std::error_code failure;
        // Both tests are needed, because a folder usually passes the execute check too.
        if (std::filesystem::is_regular_file(place, failure) && ::access(place.c_str(), X_OK) == 0) return place;
    }
    return error(ErrorKind::not_found, "the reader of files is missing: neither " + beside.string() + " nor " +
                                           there.string() + " is a program");
}

int serve_file_reads(int in, int out)
{
    // Files on the local disk only: no daemon of the desktop's file system layer.
    ::setenv("GIO_USE_VFS", "local", 1);
    for (;;) {
        // No further frame normally means the other side closed its end, which is the ordinary way
        // to finish. A file that cannot be read is still answered, and the loop goes on.
        const auto path = read_frame(in);
        if (!path) return 0;
        if (!write_frame(out, encode(gio::read_file_facts(*path)))) return 1;
    }
}

Result<gio::FileFacts> read_in_reader(const std::vector<std::string>& command, std::string_view path)
{
    // Started on the thread's first request and destroyed with the thread. While it lives, a
    // different command passed in has no effect.
    thread_local std::unique_ptr<ReaderProcess> reader;
    // A reader that died (killed, or out of memory) is replaced once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!reader) {
            auto started = ReaderProcess::start(command);
            if (!started) return std::move(started).take_error();
            reader = std::move(*started);
        }
        // Only a lost connection leads to another attempt; an answer that reports a failure or
        // cannot be decoded is returned as it is.
        if (auto answer = reader->ask(path)) return decode(*answer);
        // Cleared on the last attempt as well, so the next call begins with a fresh child.
        reader.reset();
    }
    return error(ErrorKind::io, "the reader of files stopped");
}

}  // namespace nimbrel::platform
