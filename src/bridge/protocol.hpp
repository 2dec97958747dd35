#pragma once

// The page protocol (docs/transport.md): each request is read once, here, and answered
// by kind. Backends only carry the bytes between their web views and this module.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/commands.hpp"
#include "bridge/later_answer.hpp"
#include "bridge/page_messages.hpp"
#include "config/json_text.hpp"
#include "port/port.hpp"

namespace nimbrel::bridge {

// The largest request a page may send. The whole configuration is a few kilobytes; a
// request far past that is refused unread, since reading it would hold every window
// for seconds and take many times its size in memory.
inline constexpr std::size_t max_request_bytes = std::size_t{4} << 20;

class BackgroundCalls;

class PageProtocol {
public:
    // Runs one command by name with the arguments the request carried.
    using Invoke = std::function<Result<config::Json>(std::string_view name, const config::Json& args)>;
    PageProtocol(platform::Desktop& desktop, Invoke invoke);
    ~PageProtocol();
    PageProtocol(const PageProtocol&) = delete;
    PageProtocol& operator=(const PageProtocol&) = delete;

    // One request from a page: the reply text for the backend to hand back to it. Every
    // request gets exactly one answer, now or (answer "later") through deliver().
    std::string handle(const platform::PageMessage& message);

    // An answer the host gives later to the request `request_id` of the window `label`;
    // `reply` becomes the reply that tells the page to wait for it.
    LaterAnswer answer_later(std::string_view label, RequestId request_id, std::string& reply);

    // From now on, commands that may run anywhere run in `calls` and answer later;
    // without it every command runs before its reply.
    void run_in_background(BackgroundCalls* calls) { m_background = calls; }

private:
    std::string answer_invoke(std::string_view label, RequestId id, const config::Json& body);
    std::string answer_dialog(std::string_view label, RequestId id, const config::Json& body);
    std::string answer_save_dialog(std::string_view label, RequestId id, const config::Json& body);
    std::string answer_autostart(RequestId id, const config::Json& body);

    platform::Desktop& m_desktop;
    Invoke m_invoke;
    std::shared_ptr<LaterAnswer::Outbox> m_outbox;
    BackgroundCalls* m_background = nullptr;
    // Where the files of the last dialog were; shared with answers that come later.
    std::shared_ptr<std::filesystem::path> m_last_dialog_folder = std::make_shared<std::filesystem::path>();
};

}  // namespace nimbrel::bridge
