#pragma once

#include <mutex>
#include <optional>

#include "config/config_file.hpp"
#include "config/model.hpp"
#include "state/icon_memo.hpp"
#include "state/pie_session.hpp"

namespace nimbrel::state {

// The host's one shared state: the configuration, the last pie session and the icons
// answered so far, each behind a lock of its own. No operation holds two locks at once.
class AppState {
public:
    explicit AppState(config::AppConfig config, std::optional<config::SetAsideFile> set_aside = std::nullopt)
        : m_config(std::move(config)), m_set_aside(std::move(set_aside))
    {
    }

    // The configuration file this start could not use, if any; fixed from the start on.
    const std::optional<config::SetAsideFile>& set_aside() const { return m_set_aside; }

    // A complete copy, taken under the configuration lock.
    config::AppConfig snapshot_config() const
    {
        std::lock_guard lock(m_config_mutex);
        return m_config;
    }

    // Runs `change` on a copy of the configuration with the lock held; the copy takes the
    // configuration's place only when `change` succeeds, which for every command means
    // its save succeeded. A refused or unsaved change leaves nothing behind in memory.
    template <typename Change>
    auto change_config(Change&& change)
    {
        std::lock_guard lock(m_config_mutex);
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
    }

    // Used by the commands' threads as well as the windows' thread.
    IconMemo& icon_memo() { return m_icon_memo; }

private:
    mutable std::mutex m_config_mutex;
    config::AppConfig m_config;
    const std::optional<config::SetAsideFile> m_set_aside;
    mutable std::mutex m_session_mutex;
    std::optional<state::PieSession> m_pie_session;
    IconMemo m_icon_memo;
};

}  // namespace nimbrel::state
