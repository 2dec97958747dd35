#pragma once

#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "config/config_file.hpp"
#include "config/model.hpp"
#include "state/icon_memo.hpp"
#include "state/pie_session.hpp"

namespace nimbrel::state {

// Where a dragged orb was let go, under a pointer that has not moved since.
struct DragEnd {
    std::string hub_id;
    platform::PixelPoint cursor;
};

// The host's one shared state: the configuration, the last pie session and the icons
// answered so far, each behind a lock of its own. No operation holds two locks at once.
class AppState {
public:
    explicit AppState(config::AppConfig config, std::optional<config::SetAsideFile> set_aside = std::nullopt)
        : m_config(std::move(config)), m_set_aside(std::move(set_aside))
    {
    }

    // The configuration file this start could not use, if any, and where it stands now.
    std::optional<config::SetAsideFile> set_aside() const
    {
        std::lock_guard lock(m_config_mutex);
        return m_set_aside;
    }

    // A complete copy, taken under the configuration lock.
    config::AppConfig snapshot_config() const
    {
        std::lock_guard lock(m_config_mutex);
        return m_config;
    }

    // Runs `change` on a copy of the configuration with the lock held; the copy takes the
    // configuration's place only when `change` succeeds, which for every command means
    // its save succeeded. A refused or unsaved change leaves nothing behind in memory.
    // While an unusable file this start could not keep aside still stands in the
    // configuration's place, no change is made: its save would overwrite the user's file.
    template <typename Change>
    auto change_config(Change&& change)
    {
        using Answer = std::invoke_result_t<Change&, config::AppConfig&>;
        std::lock_guard lock(m_config_mutex);
        if (m_set_aside)
            if (auto kept = config::keep_aside_before_saving(*m_set_aside); !kept)
                return Answer(std::move(kept).take_error());
        config::AppConfig draft = m_config;
        auto result = change(draft);
        if (result) m_config = std::move(draft);
        return result;
    }

    std::optional<state::PieSession> pie_session() const
    {
        std::lock_guard lock(m_session_mutex);
        return m_pie_session;
    }

    void set_pie_session(state::PieSession session)
    {
        std::lock_guard lock(m_session_mutex);
        m_pie_session = std::move(session);
        m_pie_drawn = false;
    }

    // Answers true once per session, at the first shape the pie's page reports for it:
    // the moment its page is known to be showing it.
    bool take_first_pie_drawing()
    {
        std::lock_guard lock(m_session_mutex);
        return !std::exchange(m_pie_drawn, true);
    }

    std::optional<DragEnd> drag_end() const
    {
        std::lock_guard lock(m_session_mutex);
        return m_drag_end;
    }

    void set_drag_end(std::optional<DragEnd> end)
    {
        std::lock_guard lock(m_session_mutex);
        m_drag_end = std::move(end);
    }

    // Used by the commands' threads as well as the windows' thread.
    IconMemo& icon_memo() { return m_icon_memo; }

private:
    mutable std::mutex m_config_mutex;
    config::AppConfig m_config;
    std::optional<config::SetAsideFile> m_set_aside;  // under the configuration lock
    mutable std::mutex m_session_mutex;
    std::optional<state::PieSession> m_pie_session;
    bool m_pie_drawn = false;
    std::optional<DragEnd> m_drag_end;
    IconMemo m_icon_memo;
};

}  // namespace nimbrel::state
