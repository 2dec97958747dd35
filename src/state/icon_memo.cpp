/*
 * A least-recently-used cache: a list holds the entries in order of use and a hash map finds the
 * list node for a text. Splicing a node to the front keeps its iterator and its text in place, so
 * the map needs no update.
 */
#include "state/icon_memo.hpp"

namespace nimbrel::state {

std::shared_ptr<const IconMemo::Entry> IconMemo::find(std::string_view text)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_by_text.find(text);
    if (found == m_by_text.end()) return nullptr;
    m_recent.splice(m_recent.begin(), m_recent, found->second);
    return found->second->entry;
}

void IconMemo::keep(std::string_view text, Entry entry)
{
    auto kept = std::make_shared<const Entry>(std::move(entry));
    std::lock_guard lock(m_mutex);
    if (const auto found = m_by_text.find(text); found != m_by_text.end()) {
        found->second->entry = std::move(kept);
        m_recent.splice(m_recent.begin(), m_recent, found->second);
        return;
    }
    if (m_capacity == 0) return;
    m_recent.push_front(Node{std::string(text), std::move(kept)});
    // The key must view the node's own text; the caller's may be gone after this call.
    m_by_text.emplace(m_recent.front().text, m_recent.begin());
    if (m_recent.size() > m_capacity) {
        // Erased from the map first, because the key views text that pop_back destroys.
        m_by_text.erase(m_recent.back().text);
        m_recent.pop_back();
    }
}

void IconMemo::forget(std::string_view text)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_by_text.find(text);
    if (found == m_by_text.end()) return;
    const auto node = found->second;
    m_by_text.erase(found);
    m_recent.erase(node);
}

std::size_t IconMemo::size() const
{
    std::lock_guard lock(m_mutex);
    return m_recent.size();
}

}  // namespace nimbrel::state
