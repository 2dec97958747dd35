/*
 * Carries one promised answer to the page. Holding `m_outbox` means the answer is still owed;
 * `send` gives it up, and the destructor and move assignment reject whatever is still owed.
 */
#include "bridge/later_answer.hpp"

#include "bridge/later_outbox.hpp"
#include "bridge/page_messages.hpp"
#include "support/ignore.hpp"
#include "support/texts.hpp"

namespace nimbrel::bridge {

namespace {
constexpr const char* no_answer = tr_noop("The host gave no answer");
}

LaterAnswer::LaterAnswer(std::shared_ptr<Outbox> outbox, std::string label, std::uint64_t id)
    : m_outbox(std::move(outbox)), m_label(std::move(label)), m_id(id)
{
}

// The moved-from object is left with a null outbox, so its destructor sends nothing.
LaterAnswer::LaterAnswer(LaterAnswer&& other) noexcept
    : m_outbox(std::move(other.m_outbox)), m_label(std::move(other.m_label)), m_id(other.m_id)
{
}

LaterAnswer& LaterAnswer::operator=(LaterAnswer&& other) noexcept
{
    if (this != &other) {
        if (m_outbox) reject(tr(no_answer));
        m_outbox = std::move(other.m_outbox);
        m_label = std::move(other.m_label);
        m_id = other.m_id;
    }
    return *this;
}

LaterAnswer::~LaterAnswer()
{
    if (m_outbox) reject(tr(no_answer));
}

void LaterAnswer::resolve(const config::Json& value)
{
    if (m_outbox) send(later_value_answer(m_id, value));
}

void LaterAnswer::reject(std::string_view error_text)
{
    if (m_outbox) send(later_error_answer(m_id, error_text));
}

void LaterAnswer::send(const std::string& message)
{
    // Emptied before delivery, so a further `resolve`, `reject` or the destructor finds nothing
    // owed and can't answer twice.
    const auto outbox = std::move(m_outbox);
    if (!outbox->desktop) return;
    // The window may have closed meanwhile; then the answer has nowhere to go.
    ignore(outbox->desktop->deliver(m_label, message), "a closed window waits for no answer");
}

}  // namespace nimbrel::bridge
