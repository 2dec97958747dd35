#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/json_text.hpp"

namespace nimbrel::bridge {

class PageProtocol;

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

    // The answer's value, or the error text the page's promise rejects with.
    void resolve(const config::Json& value);
    void reject(std::string_view error_text);
    bool answered() const { return !m_outbox; }
    // Lets the call go without a word, for when the host itself is going away.
    void forget() { m_outbox.reset(); }

private:
    friend class PageProtocol;
    struct Outbox;  // bridge/later_outbox.hpp
    LaterAnswer(std::shared_ptr<Outbox> outbox, std::string label, std::uint64_t id);
    void send(const std::string& message);

    std::shared_ptr<Outbox> m_outbox;  // null once answered
    std::string m_label;
    std::uint64_t m_id = 0;
};

}  // namespace nimbrel::bridge
