#pragma once

// Reading the files the user named in a process of its own. A read on a stalled mount
// (a FUSE server that never answers, a dead network share) can wait in the kernel for
// good, where no signal ends it; a thread of ours caught so would keep the program from
// ending, holding the display and its windows on screen. A reader process caught so
// holds nothing of ours: the thread that asked it waits on a socket, which any exit
// ends, and the reader goes by itself once the mount answers and it finds us gone.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/file_kind.hpp"

namespace nimbrel::platform {

// The reader is a program of its own (reader_main.cpp), which links GLib and GIO only:
// the program itself, started again, loaded GTK and WebKit for every reader.
inline constexpr std::string_view reader_program = "nimbrel-reader";

// Where the reader is for a program in `program_folder`: beside it, as in a build
// folder, or else at `installed`, a path from that folder (where the install puts it;
// an absolute path stands as it is). Fails with `not_found`, naming both places, when
// neither holds an executable file.
Result<std::filesystem::path> find_reader(const std::filesystem::path& program_folder,
                                          const std::filesystem::path& installed);

// Answers requests for file facts from `in` on `out`, one at a time, until `in` ends.
// Answers 0 then, 1 when the requests or the answers break off.
int serve_file_reads(int in, int out);

// A file's facts, read by this thread's reader process, which is started from `command`
// on first use, and again when it died. It inherits no descriptor of ours but the
// socket it answers on: not the display's connection, not the single-instance lock.
Result<gio::FileFacts> read_in_reader(const std::vector<std::string>& command, std::string_view path);

}  // namespace nimbrel::platform
