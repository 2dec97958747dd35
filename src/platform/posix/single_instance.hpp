#pragma once

// One running copy per user. The first start holds an exclusive lock on a file in a
// private runtime folder and listens on a Unix socket beside it; a later start finds
// the lock taken, connects, asks the running copy to show itself (or to open a hub's
// pie, `--open-hub`), hears its answer and ends. The lock,
// not the socket, decides who runs: the kernel drops it when its holder dies, so a
// crashed copy never blocks the next start, and two starts racing cannot both win.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/file_descriptor.hpp"
#include "port/port.hpp"
#include "support/result.hpp"

namespace nimbrel::platform::gtk {

// $XDG_RUNTIME_DIR/nimbrel, or /tmp/nimbrel-<uid> without a usable XDG_RUNTIME_DIR:
// made with mode 0700 if absent; refused unless it is a real folder owned by the user.
Result<std::filesystem::path> instance_folder();
Result<std::filesystem::path> instance_folder_for(const char* runtime_dir, uid_t uid);

// What a later start asks of the running copy: to show itself, or to open the pie of
// the hub the user named (the text as given, which the running copy only compares).
struct LaterStartRequest {
    enum class Kind { show, open_hub } kind = Kind::show;
    std::string hub;
    bool operator==(const LaterStartRequest&) const = default;
};

struct InstanceClaim {
    bool handed_over = false;  // another copy runs and has answered this start's request
    Result<void> answer;       // that answer: a refusal carries its kind (the text is the core's)
    FileDescriptor lock;       // held for the life of the running copy
    FileDescriptor listener;   // where later starts connect (non-blocking)
};

// Becomes the running copy or hands `request` over to it, waiting up to `patience_ms`
// for a copy that holds the lock but does not listen yet.
Result<InstanceClaim> claim_instance(const std::filesystem::path& folder, const LaterStartRequest& request,
                                     int patience_ms = 5000);
inline Result<InstanceClaim> claim_instance(const std::filesystem::path& folder, int patience_ms = 5000)
{
    return claim_instance(folder, {}, patience_ms);
}

// The request's line on the socket, and back: none for text no later start sends.
// A hub's name travels as hexadecimal, so no byte of it can end the line early.
std::string later_start_request_text(const LaterStartRequest& request);
std::optional<LaterStartRequest> read_later_start_request(std::string_view received);
inline constexpr std::size_t later_start_request_limit = 64 + 2 * max_asked_hub_bytes;

// In the running copy, the pieces of one exchange with a later start, none of which
// waits: takes a connection waiting on the (non-blocking) listener, from a process of
// this user only (none when nothing waits); replies with the answer to its request.
FileDescriptor accept_later_start(int listener_fd);
void reply_to_later_start(int connection_fd, const Result<void>& answer);

// Takes one waiting connection and answers it, waiting up to a second for its request:
// for a copy that does nothing else (tests); the program serves without waiting
// (instance_server.hpp). Answers `answer(request)` to a later start's request and
// returns the request; none for a connection that asked nothing readable.
std::optional<LaterStartRequest> answer_later_start(
    int listener_fd, const std::function<Result<void>(const LaterStartRequest&)>& answer = {});

}  // namespace nimbrel::platform::gtk
