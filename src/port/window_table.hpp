#pragma once

// The windows of a desktop by label, and the messages waiting for each window's page.
// Every backend keeps its windows in one of these, so that finding a window, the
// answers about a missing or taken label, closing, listing and tearing down, and what
// happens to a message sent before a page can hear it are the same on every desktop.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "port/port.hpp"
#include "port/window_errors.hpp"

namespace nimbrel::platform {

// Whether a window's page can hear messages now. One that cannot yet (its view is still
// being made, or its document is loading) has them kept, in order, until it can.
enum class PageState { loading, ready };

// A page that never becomes ready (one that never speaks to the host, where that is
// the backend's sign) keeps only this many of the latest messages, so a long session
// cannot pile them up.
inline constexpr std::size_t max_waiting_messages = 256;

// `Entry` is what the backend keeps of a window, `Message` what it hands a page (the
// text of a message, or a test's record of one).
template <typename Entry, typename Message = std::string>
class WindowTable {
public:
    // Hands one message to the page of a window whose page is ready.
    using SendToPage = std::function<void(Entry& entry, const Message& message)>;

    explicit WindowTable(SendToPage send_to_page) : m_send_to_page(std::move(send_to_page)) {}
    WindowTable(const WindowTable&) = delete;
    WindowTable& operator=(const WindowTable&) = delete;
    ~WindowTable() { clear(); }

    Entry* find(std::string_view label) const
    {
        const auto it = m_slots.find(label);
        return it == m_slots.end() ? nullptr : it->second.entry.get();
    }

    // The window, or the answer every desktop gives for a label it does not know.
    Result<Entry*> get(std::string_view label) const
    {
        if (Entry* entry = find(label)) return entry;
        return missing_window(label);
    }

    // The first window `matches` accepts, in label order.
    template <typename Matches>
    Entry* find_if(Matches matches) const
    {
        for (const auto& [label, slot] : m_slots)
            if (matches(*slot.entry)) return slot.entry.get();
        return nullptr;
    }

    bool empty() const { return m_slots.empty(); }

    // In label order.
    std::vector<std::string> labels() const
    {
        std::vector<std::string> labels;
        for (const auto& [label, slot] : m_slots) labels.push_back(label);
        return labels;
    }

    template <typename Visit>
    void for_each(Visit visit) const
    {
        for (const auto& [label, slot] : m_slots) visit(*slot.entry);
    }

    // Whether a window could be made from `window_spec`: it needs a label no window has.
    Result<void> can_add(const WindowSpec& window_spec) const
    {
        if (window_spec.label.empty()) return unlabelled_window();
        if (find(window_spec.label)) return taken_window_label(window_spec.label);
        return success();
    }

    // Keeps a window under `label`, which can_add has accepted; its page is loading.
    Entry& add(std::string label, std::unique_ptr<Entry> entry)
    {
        Entry& added = *entry;
        m_slots.insert_or_assign(std::move(label), Slot{std::move(entry), PageState::loading, {}});
        return added;
    }

    // Ends a window for good. The entry leaves the table before it is destroyed, so what
    // its destruction sets off (a system's destroy notice) no longer finds it.
    Result<void> close(std::string_view label)
    {
        const auto it = m_slots.find(label);
        if (it == m_slots.end()) return missing_window(label);
        std::unique_ptr<Entry> closing = std::move(it->second.entry);
        m_slots.erase(it);
        closing.reset();
        return success();
    }

    // Lets go of a window the system has destroyed by itself, if the table still holds
    // that very entry (its label may have been taken again since).
    void forget(const Entry& gone)
    {
        for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
            if (it->second.entry.get() != &gone) continue;
            std::unique_ptr<Entry> closing = std::move(it->second.entry);
            m_slots.erase(it);
            closing.reset();
            return;
        }
    }

    // Ends every window, one at a time, each as close() would.
    void clear()
    {
        while (!m_slots.empty()) {
            std::unique_ptr<Entry> closing = std::move(m_slots.begin()->second.entry);
            m_slots.erase(m_slots.begin());
            closing.reset();
        }
    }

    // Hands a message to one window's page, or keeps it until that page is ready.
    Result<void> deliver(std::string_view label, Message message)
    {
        const auto it = m_slots.find(label);
        if (it == m_slots.end()) return missing_window(label);
        deliver_to(it->second, std::move(message));
        return success();
    }

    // The same for a window the backend already holds.
    void deliver(const Entry& entry, Message message)
    {
        if (Slot* slot = slot_of(entry)) deliver_to(*slot, std::move(message));
    }

    // The same message to every window's page.
    void broadcast(const Message& message)
    {
        for (const auto& label : labels())
            if (const auto it = m_slots.find(label); it != m_slots.end()) deliver_to(it->second, message);
    }

    // The window's page can hear from now on: what it was sent meanwhile goes first.
    void page_ready(const Entry& entry)
    {
        Slot* slot = slot_of(entry);
        if (!slot) return;
        slot->page = PageState::ready;
        // A message may close the window or send more; each is taken out before it goes.
        while (slot && slot->page == PageState::ready && !slot->waiting.empty()) {
            Message message = std::move(slot->waiting.front());
            slot->waiting.erase(slot->waiting.begin());
            Entry& receiver = *slot->entry;
            m_send_to_page(receiver, message);
            slot = slot_of(receiver);
        }
    }

    // The window's page is starting over (its web process died): messages wait again.
    void page_loading(const Entry& entry)
    {
        if (Slot* slot = slot_of(entry)) slot->page = PageState::loading;
    }

private:
    struct Slot {
        std::unique_ptr<Entry> entry;
        PageState page = PageState::loading;
        std::vector<Message> waiting;
    };

    Slot* slot_of(const Entry& entry)
    {
        for (auto& [label, slot] : m_slots)
            if (slot.entry.get() == &entry) return &slot;
        return nullptr;
    }

    void deliver_to(Slot& slot, Message message)
    {
        if (slot.page == PageState::ready) {
            m_send_to_page(*slot.entry, message);
            return;
        }
        if (slot.waiting.size() == max_waiting_messages) slot.waiting.erase(slot.waiting.begin());
        slot.waiting.push_back(std::move(message));
    }

    std::map<std::string, Slot, std::less<>> m_slots;
    SendToPage m_send_to_page;
};

}  // namespace nimbrel::platform
