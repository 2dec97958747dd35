#pragma once

#include <chrono>
#include <cstdint>

#include "state/app.hpp"

namespace nimbrel::desktop {

// The web engine keeps part of what every pie session costs for as long as the page
// lives (about 130 KB a session in the web process, measured over 3,000 openings), so
// the pie's page is made anew, hidden, after this many sessions. One page then holds
// at most about this many sessions' worth, whatever the program's uptime.
inline constexpr std::uint64_t pie_sessions_per_page = 100;
// How long after the pie is hidden the page is renewed: the close's own work, and any
// request the page was still making, are over by then; a pie opened meanwhile puts the
// renewal off to its own close.
inline constexpr std::chrono::milliseconds pie_renewal_after_close{1500};

// Counts a session shown by the pie's page.
void count_pie_session(state::App& app);

// Called as the pie hides: once the page has shown `pie_sessions_per_page` sessions,
// makes the pie window anew `pie_renewal_after_close` later if it stays hidden.
void renew_pie_page_when_due(state::App& app);

}  // namespace nimbrel::desktop
