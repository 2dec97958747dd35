#pragma once

// Commands that read files or call the shell (icons, desktop entries, launching) can
// stall for as long as a slow disk or a hung network mount takes. They run on threads
// of their own, and their answers come back on the windows' thread through the
// desktop's call_later, so that no file can freeze a window. A call that takes longer
// than the limit is answered with an error at once; what it gives later is dropped.

#include <chrono>
#include <memory>
#include <string>

#include "bridge/commands.hpp"
#include "bridge/protocol.hpp"

namespace nimbrel::bridge {

class BackgroundCalls {
public:
    struct Limits {
        std::chrono::milliseconds time{10'000};
        // Calls still running at once; past it a call is refused rather than start one
        // more thread that may hang like the others.
        std::size_t running = 16;
    };

    BackgroundCalls(platform::Desktop& desktop, const Anywhere& where, Limits limits);
    // Waits a little for calls still running; one stuck past that is left to itself and
    // its answer goes nowhere.
    ~BackgroundCalls();
    BackgroundCalls(const BackgroundCalls&) = delete;
    BackgroundCalls& operator=(const BackgroundCalls&) = delete;

    // Runs `command` (one with `run_anywhere`) and answers through `answer`.
    void start(const Command& command, std::string args_json, LaterAnswer answer);

private:
    struct Shared;
    struct Pending;
    static void work(std::shared_ptr<Shared> shared, const Command* command, std::string args,
                     std::shared_ptr<Pending> pending);
    std::shared_ptr<Shared> m_shared;
};

// What the page hears when a call ran out of time or could not start.
std::string took_too_long(const Command& command, std::string_view args_json);

}  // namespace nimbrel::bridge
