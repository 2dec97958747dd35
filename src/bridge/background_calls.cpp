#include "bridge/background_calls.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "config/json_text.hpp"

namespace nimbrel::bridge {

// What the calls' threads share with the windows' thread. The desktop is used only
// while `open`, under the lock, so closing waits for no one after it.
struct BackgroundCalls::Shared {
    Shared(platform::Desktop* desktop, const Anywhere& where, Limits limits)
        : desktop(desktop), where(where), limits(limits)
    {
    }

    platform::Desktop* desktop = nullptr;
    Anywhere where;
    Limits limits;
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = 0;
    bool open = true;
};

// The answer of one call: whichever comes first, the result or the time limit, answers;
// both reach it on the windows' thread, so it needs no lock of its own.
struct BackgroundCalls::Pending {
    LaterAnswer answer;
    std::string late_text;

    void settle(const Answer& given)
    {
        if (answer.answered()) return;
        if (given.ok)
            answer.resolve(given.text);
        else
            answer.reject(given.text);
    }
};

// One call's thread. The services and the memo outlive every call still awaited (see
// the destructor).
void BackgroundCalls::work(std::shared_ptr<Shared> shared, const Command* command, std::string args,
                           std::shared_ptr<Pending> pending)
{
    Answer given = dispatch_anywhere(*command, shared->where, args);
    std::lock_guard lock(shared->mutex);
    --shared->running;
    if (shared->open) {
        shared->desktop->call_later(
            {}, [pending = std::move(pending), given = std::move(given)] { pending->settle(given); });
    } else {
        // The host is gone; nothing on this thread may speak to a page.
        pending->answer.forget();
        pending.reset();
    }
    shared->finished.notify_all();
}

std::string took_too_long(const Command& command, std::string_view args_json)
{
    std::string path;
    if (const auto args = config::read_json(args_json); args && args->is_object())
        if (const auto given = args->find("path"); given != args->end() && given->is_string())
            path = given->get<std::string>();
    // A launch fails with one text whatever the cause.
    if (std::string_view(command.name) == "launch_path") return "Could not launch " + path;
    return "Reading " + path + " took too long";
}

BackgroundCalls::BackgroundCalls(platform::Desktop& desktop, const Anywhere& where, Limits limits)
    : m_shared(std::make_shared<Shared>(&desktop, where, limits))
{
}

BackgroundCalls::~BackgroundCalls()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->finished.wait_for(lock, std::chrono::seconds(2), [&] { return m_shared->running == 0; });
    m_shared->open = false;
}

void BackgroundCalls::start(const Command& command, std::string args_json, LaterAnswer answer)
{
    auto pending = std::make_shared<Pending>(Pending{std::move(answer), took_too_long(command, args_json)});
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->running >= m_shared->limits.running) {
            pending->answer.reject(pending->late_text);
            return;
        }
        ++m_shared->running;
    }
    m_shared->desktop->call_later(m_shared->limits.time, [pending] { pending->settle({false, pending->late_text}); });

    try {
        std::thread(work, m_shared, &command, std::move(args_json), pending).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the call fails now rather than never.
        std::lock_guard lock(m_shared->mutex);
        --m_shared->running;
        pending->answer.reject(pending->late_text);
    }
}

}  // namespace nimbrel::bridge
