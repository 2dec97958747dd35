/*
 * Tests how one user's starts of the program settle on a single running copy: the private folder
 * they meet in, the claim that makes a start either the listener or a later start handing over,
 * and the server that answers later starts. The claim tests answer from a plain thread or from
 * forked children, while the InstanceServer tests drive the GLib loop on the test's own thread and
 * put the blocking claim on a second one. In both, the claim or the state captured by the handler
 * is declared before the server that uses it, so that it outlives it. The request's text form is
 * tested by itself, without a socket.
 */
#include "platform/posix/single_instance.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/gtk/instance_server.hpp"

#include "testing/temp_folder.hpp"

using namespace nimbrel::platform::gtk;
using nimbrel::platform::FileDescriptor;
using nimbrel::testing::TempFolder;

namespace {

// Uses lstat, so a symbolic link is described itself and not what it points to. The mask drops the
// file type and keeps the permission bits with setuid, setgid and sticky: a folder's 040700 comes
// back as 0700. If lstat fails, the zeroed struct gives 0, which matches none of the modes
// expected here.
mode_t mode_of(const std::filesystem::path& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Serves later starts on `listener` until told to stop; counts the ones it answered.
class Server {
public:
    explicit Server(int listener)
        : m_thread([this, listener] {
              // The poll ends after 20 ms even when nobody connects, so a stop is noticed soon and
              // the destructor's join does not hang.
              while (!m_stop) {
                  pollfd wait{listener, POLLIN, 0};
                  if (::poll(&wait, 1, 20) > 0 && answer_later_start(listener)) ++answered;
              }
          })
    {
    }
    ~Server()
    {
        // Must come before the join, which would otherwise wait for a loop that has no reason to
        // end.
        m_stop = true;
        m_thread.join();
    }
    std::atomic<int> answered{0};

private:
    std::atomic<bool> m_stop{false};
    // Declared last because members are built in this order: the thread starts at once and reads
    // `m_stop` and `answered`, which must exist by then.
    std::thread m_thread;
};

TEST(InstanceFolder, IsMadePrivateUnderTheRuntimeFolder)
{
    TempFolder runtime;
    auto folder = instance_folder_for(runtime.path().c_str(), ::getuid());
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, runtime.path() / "nimbrel");
    EXPECT_EQ(mode_of(*folder), 0700u);

    // A folder left open to others is closed again.
    ::chmod(folder->c_str(), 0755);
    ASSERT_TRUE(instance_folder_for(runtime.path().c_str(), ::getuid()).ok());
    EXPECT_EQ(mode_of(*folder), 0700u);
}

TEST(InstanceFolder, RefusesWhatIsNotTheUsersOwnFolder)
{
    TempFolder runtime, elsewhere;
    // The link leads to a folder this user does own, so the refusal has to come from the link
    // itself and not from the owner of its target.
    std::filesystem::create_directory_symlink(elsewhere.path(), runtime.path() / "nimbrel");
    EXPECT_FALSE(instance_folder_for(runtime.path().c_str(), ::getuid()).ok()) << "a symbolic link";

    TempFolder other;
    std::filesystem::create_directory(other.path() / "nimbrel");
    // Giving a folder to another user needs privileges, so the test shifts the expected user id by
    // one instead and leaves the folder its own.
    EXPECT_FALSE(instance_folder_for(other.path().c_str(), ::getuid() + 1).ok()) << "owned by someone else";
}

TEST(InstanceFolder, FallsBackToTmpWithoutAnAbsoluteRuntimeFolder)
{
    const auto expected = std::filesystem::path("/tmp") / ("nimbrel-" + std::to_string(::getuid()));
    // The last case is absolute but does not exist: a missing runtime folder leads to the same
    // fallback as a relative one.
    for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative/dir", "/no/such/folder"}) {
        auto folder = instance_folder_for(runtime, ::getuid());
        ASSERT_TRUE(folder.ok()) << folder.error();
        EXPECT_EQ(*folder, expected) << (runtime ? runtime : "(unset)");
    }
}

TEST(ClaimInstance, SecondStartHandsOverToTheRunningCopy)
{
    TempFolder folder;
    auto first = claim_instance(folder.path());
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_FALSE(first->handed_over);
    ASSERT_TRUE(first->listener);
    // The server gets the bare descriptor while `first` keeps owning it; declared later, the
    // server is destroyed first and its thread has ended before the descriptor closes.
    Server server(first->listener.get());

    // Two rounds show that the listener goes on serving after its first handover.
    for (int start = 1; start <= 2; ++start) {
        auto later = claim_instance(folder.path());
        ASSERT_TRUE(later.ok()) << later.error();
        EXPECT_TRUE(later->handed_over);
        EXPECT_FALSE(later->listener);
        // The server counts right after it has replied.
        for (int wait = 0; wait < 100 && server.answered < start; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Equality also catches a claim that was answered twice: after the second start the count
        // must be 2, not 3.
        EXPECT_EQ(server.answered, start);
    }
}

TEST(ClaimInstance, ReplacesTheSocketOfACopyThatDied)
{
    TempFolder folder;
    {
        // A dead copy leaves its socket file behind, bound to nobody.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const auto path = (folder.path() / "instance.sock").string();
        // The extra byte copies the terminating null. The path has to fit `sun_path`, which is
        // only about a hundred bytes long, so the temporary folder's name must be short.
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        // Bound but not put to listening, and closed at the end of this block. Closing a Unix
        // socket does not remove its file, so the next claim finds a path that refuses
        // connections.
        FileDescriptor dead(::socket(AF_UNIX, SOCK_STREAM, 0));
        ASSERT_EQ(::bind(dead.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    auto claim = claim_instance(folder.path(), 500);
    ASSERT_TRUE(claim.ok()) << claim.error();
    EXPECT_FALSE(claim->handed_over);
    Server server(claim->listener.get());
    // Handing over to the new claim shows that the socket now at that path is a live one.
    EXPECT_TRUE(claim_instance(folder.path(), 500)->handed_over);
}

TEST(ClaimInstance, GivesUpOnACopyThatHoldsTheLockButNeverAnswers)
{
    TempFolder folder;
    auto first = claim_instance(folder.path());
    ASSERT_TRUE(first.ok());
    // Only the listener is closed; `first` itself stays alive to the end of the test, so the later
    // start can neither take its place nor get an answer.
    first->listener.reset();  // no one listens any more
    auto later = claim_instance(folder.path(), 200);
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error(), "the running copy of Nimbrel does not answer");
}

TEST(ClaimInstance, StartsRacingEachOtherLeaveExactlyOneRunningCopy)
{
    TempFolder folder;
    constexpr int starts = 6;
    std::vector<pid_t> children;
    for (int i = 0; i < starts; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each child reports through its exit code: 1 for a failed claim, 20 for handed over,
            // 10 for having been the running copy. `_exit` skips the destructors and exit handlers
            // copied from the parent, among them that of `folder`, which the other children still
            // use.
            auto claim = claim_instance(folder.path(), 4000);
            if (!claim) ::_exit(1);
            if (claim->handed_over) ::_exit(20);
            // The running copy answers the others for a while, then ends.
            for (int tick = 0; tick < 100; ++tick) {
                // A hundred ticks of at most 20 ms make a window of about two seconds, less when
                // requests cut polls short. It has to outlast the start of the other children,
                // since one that came afterwards would find nobody running.
                pollfd wait{claim->listener.get(), POLLIN, 0};
                if (::poll(&wait, 1, 20) > 0) answer_later_start(claim->listener.get());
            }
            ::_exit(10);
        }
        children.push_back(child);
    }
    int running = 0, handed_over = 0;
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        running += WEXITSTATUS(status) == 10;
        handed_over += WEXITSTATUS(status) == 20;
    }
    EXPECT_EQ(running, 1);
    // With six starts this asks for 1 and 5. A child that failed with code 1 is in neither sum, so
    // it shows up here.
    EXPECT_EQ(handed_over, starts - 1);
}

// A client that connects and says nothing, as an idle or stuck one does.
FileDescriptor silent_client(const std::filesystem::path& folder)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = (folder / "instance.sock").string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A Unix connect succeeds once the connection is queued, before the server has accepted it;
    // tests therefore wait for `pending()` before relying on it. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return fd;
}

// True once the server has closed the client's connection.
bool closed_by_server(const FileDescriptor& client)
{
    char byte;
    // Does not block: an open, silent connection gives -1 with EAGAIN and counts as open, while an
    // orderly close gives 0.
    const ssize_t got = ::recv(client.get(), &byte, 1, MSG_DONTWAIT);
    // Text the server never read makes its close a reset.
    return got == 0 || (got < 0 && errno == ECONNRESET);
}

// A running copy that counts the requests to be shown, and grants them.
InstanceServer::Handler shows(int& shown)
{
    return [&shown](const LaterStartRequest&) -> nimbrel::Result<InstanceServer::Granted> {
        // Asking alone does not count: `shown` goes up when the server runs the granted action. It
        // is held by reference and must outlive the server.
        return InstanceServer::Granted([&shown] { ++shown; });
    };
}

// Runs this thread's event loop until `done` holds (false when ten seconds pass first).
bool serve_until(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Handles all that is ready without blocking, then the short sleep keeps the wait from
        // spinning.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A later start's claim, made on a thread of its own while this one serves; none when
// serving it took longer than ten seconds.
std::optional<nimbrel::Result<InstanceClaim>> claimed_while_serving(
    const std::function<nimbrel::Result<InstanceClaim>()>& claim)
{
    std::optional<nimbrel::Result<InstanceClaim>> later;
    std::atomic<bool> done{false};
    // The claim blocks until it is answered, and the answer comes from the loop run by the calling
    // thread, so the two cannot share one thread.
    std::thread start([&] {
        later.emplace(claim());
        done = true;
    });
    const bool served = serve_until([&] { return done.load(); });
    // Joined even when serving timed out: the thread writes to locals of this function, and
    // destroying an unjoined thread ends the process. After the join, `later` can be read without
    // a lock.
    start.join();
    if (!served) return std::nullopt;
    return later;
}

TEST(InstanceServer, SilentConnectionsDoNotHoldUpALaterStart)
{
    TempFolder folder;
    auto first = claim_instance(folder.path());
    ASSERT_TRUE(first.ok()) << first.error();
    int shown = 0;
    // Silent clients would be dropped only after a minute: the later start must be
    // served beside them, not after them.
    InstanceServer server(first->listener.release(), shows(shown), {60000, 8});
    std::vector<FileDescriptor> silent;
    // Five stay below the cap of 8, so the later start finds room without pushing one of them out.
    for (int i = 0; i < 5; ++i) silent.push_back(silent_client(folder.path()));
    ASSERT_TRUE(serve_until([&] { return server.pending() == 5; }));

    const auto later = claimed_while_serving([&] { return claim_instance(folder.path(), 5000); });
    ASSERT_TRUE(later);
    ASSERT_TRUE(later->ok()) << later->error();
    EXPECT_TRUE((*later)->handed_over);
    EXPECT_EQ(shown, 1);
    // Five and not six: the later start's own connection is gone once it is answered.
    EXPECT_EQ(server.pending(), 5u);
    for (const auto& client : silent) EXPECT_FALSE(closed_by_server(client));
}

TEST(InstanceServer, DropsTheOldestBeyondTheCapAndEverySilentOneAfterTheTimeout)
{
    TempFolder folder;
    auto first = claim_instance(folder.path());
    ASSERT_TRUE(first.ok()) << first.error();
    int shown = 0;
    InstanceServer server(first->listener.release(), shows(shown), {300, 3});
    std::vector<FileDescriptor> clients;
    for (std::size_t i = 0; i < 3; ++i) {
        clients.push_back(silent_client(folder.path()));
        // Waiting after each connection fixes the order in which they are accepted, which makes
        // `clients[0]` the oldest.
        ASSERT_TRUE(serve_until([&] { return server.pending() == i + 1; }));
    }
    clients.push_back(silent_client(folder.path()));
    ASSERT_TRUE(serve_until([&] { return closed_by_server(clients[0]); }));
    EXPECT_EQ(server.pending(), 3u);
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(closed_by_server(clients[i])) << i;

    // Wrong words and a line that never ends are no requests.
    FileDescriptor chatty = silent_client(folder.path());
    ASSERT_EQ(::send(chatty.get(), "hello\n", 6, MSG_NOSIGNAL), 6);
    FileDescriptor endless = silent_client(folder.path());
    const std::string long_text(200, 'x');
    ASSERT_GT(::send(endless.get(), long_text.data(), long_text.size(), MSG_NOSIGNAL), 0);

    // The two talkers also go beyond the cap of 3, so some clients leave as the oldest and the
    // rest by the timeout. The checks below hold either way.
    ASSERT_TRUE(serve_until([&] { return server.pending() == 0; }));
    for (const auto& client : clients) EXPECT_TRUE(closed_by_server(client));
    EXPECT_TRUE(closed_by_server(chatty));
    EXPECT_TRUE(closed_by_server(endless));
    EXPECT_EQ(shown, 0);
}

}  // namespace

TEST(LaterStartRequest, ReadsBackWhatIsSentAndNothingElse)
{
    using Kind = LaterStartRequest::Kind;
    // Holds a line break, quotes and bytes beyond ASCII. Sent as it stands, the line break would
    // end the request early, hence the check that the text's one newline is its last character.
    const std::string awkward = "Work\nshow\n \"$(rm -rf ~)\" \xc3\xa9";
    for (const LaterStartRequest& request :
         {LaterStartRequest{}, LaterStartRequest{Kind::open_hub, "Work"}, LaterStartRequest{Kind::open_hub, awkward},
          LaterStartRequest{Kind::open_hub, std::string(nimbrel::platform::max_asked_hub_bytes, 'x')}}) {
        const std::string text = later_start_request_text(request);
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
        EXPECT_LE(text.size(), later_start_request_limit);
        EXPECT_EQ(read_later_start_request(text), request) << text;
    }
    // The near misses each break one rule of the hub's hex spelling: `4x` is not hex, `414` is
    // half a pair short, `41` lacks its newline and `4A` uses an upper-case digit.
    for (const char* junk : {"", "show", "shows\n", "open-hub \n", "open-hub 4x\n", "open-hub 414\n", "open-hub 41",
                             "open-hub 4A\n", "open-hub /etc/passwd\n"})
        EXPECT_FALSE(read_later_start_request(junk)) << junk;
    // One byte more than the longest name accepted above, so the limit is tested from both sides.
    EXPECT_FALSE(read_later_start_request(
        later_start_request_text({Kind::open_hub, std::string(nimbrel::platform::max_asked_hub_bytes + 1, 'x')})));
}

// The running copy's answer reaches the later start: granted, or refused with its kind,
// and a refused request is never acted on.
TEST(InstanceServer, AnswersAnOpenHubRequestAndActsOnlyOnWhatItGrants)
{
    TempFolder folder;
    auto first = claim_instance(folder.path());
    ASSERT_TRUE(first.ok()) << first.error();
    std::vector<std::string> opened;
    InstanceServer server(first->listener.release(),
                          [&](const LaterStartRequest& request) -> nimbrel::Result<InstanceServer::Granted> {
                              if (request.hub != "Work")
                                  return nimbrel::error(nimbrel::ErrorKind::not_found, "no such hub");
                              // Copies the name into the action, which may run after the request
                              // it came from is gone.
                              return InstanceServer::Granted([&opened, hub = request.hub] { opened.push_back(hub); });
                          });
    for (const auto& [hub, known] : {std::pair{std::string("Work"), true}, std::pair{std::string("Play"), false}}) {
        const auto later = claimed_while_serving(
            [&, hub = hub] { return claim_instance(folder.path(), {LaterStartRequest::Kind::open_hub, hub}, 5000); });
        ASSERT_TRUE(later) << hub;
        ASSERT_TRUE(later->ok()) << later->error();
        // True for the refused hub as well: a refusal is still an answer from the running copy,
        // and it travels in `answer`.
        EXPECT_TRUE((*later)->handed_over);
        EXPECT_EQ((*later)->answer.ok(), known) << hub;
        if (!known) {
            EXPECT_EQ((*later)->answer.kind(), nimbrel::ErrorKind::not_found);
        }
    }
    // "Play" was asked for after "Work" and left no trace, so the refused request ran no action.
    EXPECT_EQ(opened, std::vector<std::string>{"Work"});
}
