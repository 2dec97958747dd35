#include "desktop/pie_renewal.hpp"

#include "desktop/pie_window.hpp"
#include "support/ignore.hpp"

namespace nimbrel::desktop {
namespace {

bool due(const state::PiePageCount& count)
{
    return count.opened - count.opened_at_page_start >= pie_sessions_per_page;
}

}  // namespace

void count_pie_session(state::App& app)
{
    app.state.count_pie_opening();
}

void renew_pie_page_when_due(state::App& app)
{
    const auto count = app.state.pie_page_count();
    if (!due(count)) return;
    app.desktop.call_later(pie_renewal_after_close, [app, closed_at = count.opened]() mutable {  // references only
        const auto now = app.state.pie_page_count();
        // Opened since, the pie may be showing: its next close tries again. Renewed
        // already, by another close's task: nothing is due.
        if (now.opened != closed_at || !due(now)) return;
        if (!app.desktop.has_window(pie_label)) return;
        if (!app.desktop.close_window(pie_label)) return;
        app.state.note_pie_page_start();
        // The new page asks for the last session at start, so it draws it while hidden
        // and the next session only changes what changed.
        ignore(ensure_pie_window(app), "opening a pie makes the window again");
    });
}

}  // namespace nimbrel::desktop
