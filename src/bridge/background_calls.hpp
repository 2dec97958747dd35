#pragma once

// Commands that read files or call the shell (icons, desktop entries, launching) can
// stall for as long as a slow disk or a hung network mount takes. They wait in a queue
// for one of a few workers, and their answers come back on the windows' thread through
// the desktop's call_later, so that no file can freeze a window. A call that takes
// longer than the limit is answered with an error at once; what it gives later is
// dropped, and an action it would take (a launch) is not taken.
//
// A worker whose call ran past the limit is counted as hung, apart from the others,
// and a new worker takes its place, so slow calls never hold up healthy ones. Only a
// call on a path that already has a hung call is refused at once: a stalled path costs
// calls on that path alone.

#include <chrono>
#include <memory>
#include <string>

#include "bridge/commands.hpp"
#include "bridge/later_answer.hpp"

namespace nimbrel::bridge {

class BackgroundCalls {
public:
    struct Limits {
        std::chrono::milliseconds time{10'000};
        // Workers that take calls from the queue; a hung one is replaced. Two: on Linux
        // each has a reader process of its own (about 19 MB PSS, docs/performance.md),
        // and icons are drawn on the windows' thread anyway.
        std::size_t workers = 2;
        // Hung workers replaced at most; past it a hung worker is lost, and the queue
        // goes on with those that are left.
        std::size_t hung = 16;
    };

    BackgroundCalls(platform::Desktop& desktop, const Anywhere& where, Limits limits);
    // Lets the workers go. Waits a little for calls still running, never for a hung one:
    // its answer then goes nowhere.
    ~BackgroundCalls();
    BackgroundCalls(const BackgroundCalls&) = delete;
    BackgroundCalls& operator=(const BackgroundCalls&) = delete;

    // Queues `command` (one with `run_anywhere`) and answers through `answer`.
    void start(const Command& command, config::Json args, LaterAnswer answer);

private:
    struct Shared;
    struct Job;
    static void work(std::shared_ptr<Shared> shared);
    static void run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Job>& job);
    static void on_time_limit(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Job>& job);
    std::shared_ptr<Shared> m_shared;
};

// What the page hears when a call ran out of time or could not start.
std::string took_too_long(const Command& command, const config::Json& args);

}  // namespace nimbrel::bridge
