#pragma once

// Page views without a web view: each records what the desktop hands it and can send
// messages and drops as a page would. Views are made when the test says so, since a
// real runtime makes them later, never inside create().

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/page_view.hpp"

namespace nimbrel::platform::win32::testing {

struct ViewRecord {
    HWND parent = nullptr;
    PageViewSetup setup;
    PageViewEvents events;
    std::vector<std::string> posted;
    RECT bounds{};
    int focused = 0;
    bool alive = false;
    bool input_to_host = true;  // as a runtime that allows host input processing
};

class FakePageView final : public PageView {
public:
    explicit FakePageView(std::shared_ptr<ViewRecord> record) : m_record(std::move(record)) { m_record->alive = true; }
    ~FakePageView() override { m_record->alive = false; }
    void set_bounds(RECT bounds) override { m_record->bounds = bounds; }
    Result<void> post(std::string_view json) override
    {
        m_record->posted.emplace_back(json);
        return success();
    }
    void focus() override { ++m_record->focused; }
    bool input_reaches_host() const override { return m_record->input_to_host; }

private:
    std::shared_ptr<ViewRecord> m_record;
};

class FakePageViews final : public PageViewFactory {
public:
    void create(HWND parent, PageViewSetup setup, PageViewEvents events, Made done) override
    {
        auto record = std::make_shared<ViewRecord>();
        record->parent = parent;
        record->setup = std::move(setup);
        record->events = std::move(events);
        m_pending.push_back({record, std::move(done)});
    }
    // Makes every view asked for so far.
    void make_pending()
    {
        auto pending = std::move(m_pending);
        m_pending.clear();
        for (auto& [record, done] : pending) {
            m_views[record->parent] = record;
            done(std::unique_ptr<PageView>(std::make_unique<FakePageView>(record)));
            // Its page loads at once.
            if (record->alive && record->events.on_loaded) record->events.on_loaded();
        }
    }
    // The newest view asked for inside `parent`, made or not.
    std::shared_ptr<ViewRecord> view(HWND parent) const
    {
        for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it)
            if (it->first->parent == parent) return it->first;
        auto it = m_views.find(parent);
        return it == m_views.end() ? nullptr : it->second;
    }
    std::size_t pending() const { return m_pending.size(); }

private:
    std::vector<std::pair<std::shared_ptr<ViewRecord>, Made>> m_pending;
    std::map<HWND, std::shared_ptr<ViewRecord>> m_views;
};

}  // namespace nimbrel::platform::win32::testing
