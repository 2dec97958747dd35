#include "bridge/background_calls.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "support/texts.hpp"
#include "support/utf8.hpp"

namespace nimbrel::bridge {

namespace {

// The path a call reads; every command that runs anywhere takes one.
std::string path_argument(const config::Json& args)
{
    if (args.is_object())
        if (const auto given = args.find("path"); given != args.end() && given->is_string())
            return given->get<std::string>();
    return {};
}

// Whether the page still waits for what the worker gives.
enum class Awaited {
    yes,      // the worker's result or the time limit answers, whichever comes first
    claimed,  // the worker is acting on the call: only its result answers
    no,       // answered at the time limit: the result is dropped, and nothing is done
};

enum class Stage { queued, running, finished };

}  // namespace

// One call. `answer` is used on the windows' thread only; the rest under Shared::mutex.
struct BackgroundCalls::Job {
    explicit Job(LaterAnswer given) : answer(std::move(given)) {}

    const Command* command = nullptr;
    config::Json args;
    std::string path;
    std::string late_text;
    LaterAnswer answer;
    Awaited awaited = Awaited::yes;
    Stage stage = Stage::queued;
    bool hung = false;
};

// What the workers share with the windows' thread. The desktop is used only while
// `open`, under the lock, so closing waits for no one after it.
struct BackgroundCalls::Shared {
    Shared(platform::Desktop* desktop, const Anywhere& where, Limits limits)
        : desktop(desktop), where(where), limits(limits)
    {
    }

    platform::Desktop* desktop = nullptr;
    Anywhere where;
    Limits limits;
    std::mutex mutex;
    std::condition_variable wake;      // a job was queued, or the workers may go
    std::condition_variable finished;  // a call ended
    std::deque<std::shared_ptr<Job>> queue;
    std::size_t workers = 0;  // threads serving calls, hung ones included
    std::size_t waiting = 0;  // of them, those waiting for a job
    std::size_t running = 0;  // of them, those running a call, hung ones included
    std::size_t hung = 0;     // of them, those whose call ran past its limit
    std::multiset<std::string> hung_paths;
    bool open = true;

    std::size_t healthy() const { return workers - hung; }

    // Under the lock.
    void add_worker(const std::shared_ptr<Shared>& self)
    {
        try {
            std::thread(work, self).detach();
            ++workers;
        } catch (const std::system_error&) {
            // No thread to be had now: the calls wait for a worker that has one.
        }
    }
};

void BackgroundCalls::run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Job>& job)
{
    Anywhere where = shared->where;
    where.claim_answer = [&shared, &job] {
        std::lock_guard lock(shared->mutex);
        if (job->awaited != Awaited::yes) return false;
        job->awaited = Awaited::claimed;
        return true;
    };
    Result<config::Json> given = dispatch_anywhere(*job->command, where, job->args);

    std::lock_guard lock(shared->mutex);
    --shared->running;
    job->stage = Stage::finished;
    if (job->hung) {
        --shared->hung;
        shared->hung_paths.erase(shared->hung_paths.find(job->path));
    }
    if (shared->open) {
        shared->desktop->call_later({}, [job, given = std::move(given)] {
            if (job->answer.answered()) return;
            if (given)
                job->answer.resolve(*given);
            else
                job->answer.reject(given.error());
        });
    }
    shared->finished.notify_all();
}

// One worker: takes calls from the queue until the host goes, or until there are more
// healthy workers than wanted (a hung one came back).
void BackgroundCalls::work(std::shared_ptr<Shared> shared)
{
    std::unique_lock lock(shared->mutex);
    for (;;) {
        ++shared->waiting;
        shared->wake.wait(lock, [&] {
            return !shared->open || !shared->queue.empty() || shared->healthy() > shared->limits.workers;
        });
        --shared->waiting;
        if (!shared->open || shared->healthy() > shared->limits.workers) break;
        auto job = std::move(shared->queue.front());
        shared->queue.pop_front();
        if (job->awaited == Awaited::no) continue;  // answered at its limit while it waited
        job->stage = Stage::running;
        ++shared->running;
        lock.unlock();
        run(shared, job);
        lock.lock();
    }
    --shared->workers;
    // A call may have been queued for the worker that woke to leave.
    if (!shared->queue.empty()) shared->wake.notify_one();
    shared->finished.notify_all();
}

void BackgroundCalls::on_time_limit(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Job>& job)
{
    {
        std::lock_guard lock(shared->mutex);
        if (!shared->open || job->stage == Stage::finished) return;
        if (job->stage == Stage::running && !job->hung) {
            // Its worker is stuck: count it apart, and let another take its place.
            job->hung = true;
            ++shared->hung;
            shared->hung_paths.insert(job->path);
            if (shared->hung <= shared->limits.hung) shared->add_worker(shared);
        }
        if (job->awaited != Awaited::yes) return;  // a launch under way answers for itself
        job->awaited = Awaited::no;
    }
    job->answer.reject(job->late_text);
}

std::string took_too_long(const Command& command, const config::Json& args)
{
    const std::string path = excerpt(path_argument(args));
    // A launch fails with one text whatever the cause.
    if (std::string_view(command.name) == "launch_path") return filled(tr("Could not launch %s"), {path});
    return filled(tr("Reading %s took too long"), {path});
}

BackgroundCalls::BackgroundCalls(platform::Desktop& desktop, const Anywhere& where, Limits limits)
    : m_shared(std::make_shared<Shared>(&desktop, where, limits))
{
}

BackgroundCalls::~BackgroundCalls()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->finished.wait_for(lock, std::chrono::seconds(2),
                                [&] { return m_shared->running == m_shared->hung; });
    m_shared->open = false;
    // The host is gone: nothing may speak to a page any more.
    for (auto& job : m_shared->queue) job->answer.forget();
    m_shared->queue.clear();
    m_shared->wake.notify_all();
}

void BackgroundCalls::start(const Command& command, config::Json args, LaterAnswer answer)
{
    auto job = std::make_shared<Job>(std::move(answer));
    job->command = &command;
    job->path = path_argument(args);
    job->late_text = took_too_long(command, args);
    job->args = std::move(args);
    {
        std::lock_guard lock(m_shared->mutex);
        // A path whose last call hangs would only hang again.
        if (m_shared->hung_paths.count(job->path)) {
            job->answer.reject(job->late_text);
            return;
        }
        m_shared->queue.push_back(job);
        if (m_shared->waiting < m_shared->queue.size() && m_shared->healthy() < m_shared->limits.workers)
            m_shared->add_worker(m_shared);
        if (m_shared->workers == 0) {
            // Not one thread to be had: the call fails now rather than never.
            m_shared->queue.pop_back();
            job->answer.reject(job->late_text);
            return;
        }
        m_shared->wake.notify_one();
    }
    m_shared->desktop->call_later(m_shared->limits.time, [shared = m_shared, job] { on_time_limit(shared, job); });
}

}  // namespace nimbrel::bridge
