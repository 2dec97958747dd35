#pragma once

// The page protocol (docs/transport.md): how a page's request reads, how each kind is
// answered, and every message the host sends a page. Backends only carry the bytes
// between their web views and this module.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/commands.hpp"
#include "config/json_text.hpp"
#include "port/port.hpp"

namespace nimbrel::bridge {

// The script every backend injects before the page's own: it defines window.__nimbrel.
// `channel` is the backend's JavaScript function `(deliver) => post`: it gets the
// script's entry point for the host's messages and gives back `post(text)`, which sends
// one request; a promise it returns settles once the host has taken the request, and
// may carry the host's answer text.
struct PageFacts {
    // Whether animations that run while nothing happens (the orbs' glow) may run; a
    // renderer that smears or overworks them says no, and the page holds them still.
    bool idle_animations = true;
};
std::string injected_script(std::string_view label, std::string_view channel, const PageFacts& facts = {});

// The largest request a page may send. The whole configuration is a few kilobytes; a
// request far past that is refused unread, since reading it would hold every window
// for seconds and take many times its size in memory.
inline constexpr std::size_t max_request_bytes = std::size_t{4} << 20;

// The answer to a request that is refused before it is read (the host is not there).
std::string error_answer(std::string_view request_text, std::string_view error_text);

// Messages to pages.
std::string event_message(std::string_view name, std::string_view payload_json);
struct Drop {
    std::string_view phase;                           // "enter", "over", "drop", "leave"
    const std::vector<std::string>* paths = nullptr;  // on enter and drop
    double x = 0, y = 0;                              // CSS pixels of the window
};
std::string drop_message(const Drop& drop);

class PageProtocol;
class BackgroundCalls;

// A request the host answers after its reply, on the thread that owns the windows.
// Exactly one answer goes out: complete it once, or let it go and the page is told the
// host gave none. Outlives the protocol harmlessly (the answer then goes nowhere).
class LaterAnswer {
public:
    LaterAnswer(LaterAnswer&& other) noexcept;
    LaterAnswer& operator=(LaterAnswer&& other) noexcept;
    LaterAnswer(const LaterAnswer&) = delete;
    LaterAnswer& operator=(const LaterAnswer&) = delete;
    ~LaterAnswer();

    // The answer's JSON text, or the error text the page's promise rejects with.
    void resolve(std::string_view value_json);
    void reject(std::string_view error_text);
    bool answered() const { return !m_outbox; }
    // Lets the call go without a word, for when the host itself is going away.
    void forget() { m_outbox.reset(); }

private:
    friend class PageProtocol;
    struct Outbox;
    LaterAnswer(std::shared_ptr<Outbox> outbox, std::string label, std::uint64_t id);
    void send(bool ok, std::string_view text);

    std::shared_ptr<Outbox> m_outbox;  // null once answered
    std::string m_label;
    std::uint64_t m_id = 0;
};

class PageProtocol {
public:
    // Runs one command by name with its arguments as the JSON text that arrived.
    using Invoke = std::function<Answer(std::string_view name, std::string_view args_json)>;
    PageProtocol(platform::Desktop& desktop, Invoke invoke);
    ~PageProtocol();
    PageProtocol(const PageProtocol&) = delete;
    PageProtocol& operator=(const PageProtocol&) = delete;

    // One request from a page: the reply text for the backend to hand back to it. Every
    // request gets exactly one answer, now or (answer "later") through deliver().
    std::string handle(const platform::PageMessage& message);

    // An answer the host gives later to the request `request_id` of the window `label`;
    // `reply` becomes the reply that tells the page to wait for it.
    LaterAnswer answer_later(std::string_view label, std::optional<std::uint64_t> request_id, std::string& reply);

    // From now on, commands that may run anywhere run in `calls` and answer later;
    // without it every command runs before its reply.
    void run_in_background(BackgroundCalls* calls) { m_background = calls; }

private:
    std::string answer_dialog(std::string_view label, std::optional<std::uint64_t> id, const config::Json& body);
    std::string answer_autostart(std::optional<std::uint64_t> id, const config::Json& body);

    platform::Desktop& m_desktop;
    Invoke m_invoke;
    std::shared_ptr<LaterAnswer::Outbox> m_outbox;
    BackgroundCalls* m_background = nullptr;
    // Where the files of the last dialog were; shared with answers that come later.
    std::shared_ptr<std::filesystem::path> m_last_dialog_folder = std::make_shared<std::filesystem::path>();
};

// The whole member `key` of the JSON object `object_text` as it was written, or none.
// The text must already have been read as valid JSON.
std::optional<std::string_view> member_text(std::string_view object_text, std::string_view key);

}  // namespace nimbrel::bridge
