#pragma once

// One running copy per user. The first start holds an exclusive lock on a file in a
// private runtime folder and listens on a Unix socket beside it; a later start finds
// the lock taken, connects, asks the running copy to show itself and ends. The lock,
// not the socket, decides who runs: the kernel drops it when its holder dies, so a
// crashed copy never blocks the next start, and two starts racing cannot both win.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "platform/posix/file_descriptor.hpp"
#include "support/result.hpp"

namespace nimbrel::platform::gtk {

// $XDG_RUNTIME_DIR/nimbrel, or /tmp/nimbrel-<uid> without a usable XDG_RUNTIME_DIR:
// made with mode 0700 if absent; refused unless it is a real folder owned by the user.
Result<std::filesystem::path> instance_folder();
Result<std::filesystem::path> instance_folder_for(const char* runtime_dir, uid_t uid);

struct InstanceClaim {
    bool handed_over = false;  // another copy runs and has been asked to show itself
    FileDescriptor lock;       // held for the life of the running copy
    FileDescriptor listener;   // where later starts connect (non-blocking)
};

// Becomes the running copy or hands over to it, waiting up to `patience_ms` for a
// copy that holds the lock but does not listen yet.
Result<InstanceClaim> claim_instance(const std::filesystem::path& folder, int patience_ms = 5000);

// In the running copy, the pieces of one exchange with a later start, none of which
// waits: takes a connection waiting on the (non-blocking) listener, from a process of
// this user only (none when nothing waits); tells whether the text received is the
// request to be shown; replies to it.
FileDescriptor accept_later_start(int listener_fd);
inline constexpr std::size_t later_start_request_limit = 64;
bool is_later_start_request(std::string_view received);
void reply_to_later_start(int connection_fd);

// Takes one waiting connection and answers it, waiting up to a second for its request:
// for a copy that does nothing else (tests); the program serves without waiting
// (instance_server.hpp). True when it was a later start asking to be shown.
bool answer_later_start(int listener_fd);

}  // namespace nimbrel::platform::gtk
