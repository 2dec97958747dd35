#pragma once

#include <mutex>
#include <optional>

#include "config/model.hpp"
#include "desktop/pie_session.hpp"

namespace nimbrel::host {

// The host's one shared state: the configuration and the last pie session, each
// behind a lock of its own. No operation holds both locks at once.
class AppState {
public:
    explicit AppState(config::AppConfig config) : m_config(std::move(config)) {}

    // A complete copy, taken under the configuration lock.
    config::AppConfig snapshot_config() const
    {
        std::lock_guard lock(m_config_mutex);
        return m_config;
    }

    // Runs `change` on the configuration with the lock held, for changes that are saved
    // before the lock is released.
    template <typename Change>
    auto with_config(Change&& change)
    {
        std::lock_guard lock(m_config_mutex);
        return change(m_config);
    }

    std::optional<desktop::PieSession> pie_session() const
    {
        std::lock_guard lock(m_session_mutex);
        return m_pie_session;
    }

    void set_pie_session(desktop::PieSession session)
    {
        std::lock_guard lock(m_session_mutex);
        m_pie_session = std::move(session);
    }

private:
    mutable std::mutex m_config_mutex;
    config::AppConfig m_config;
    mutable std::mutex m_session_mutex;
    std::optional<desktop::PieSession> m_pie_session;
};

}  // namespace nimbrel::host
