/*
 * Plays a whole desktop in memory, so that a test can script it, drive it as a user would and read
 * what happened. Window operations log themselves through begin, then change plain fields of a
 * window in m_windows; queries go through measure and leave no log. Events and messages pass
 * through that table, which calls hand_to_page for each page that hears them. Time and key presses
 * are scripted too: delayed tasks wait for run_tasks, and a press reaches the host through
 * press_for, whose flags decide where the focus goes when a window is hidden.
 */
#include "platform/fake/fake_desktop.hpp"

#include "port/rescale.hpp"
#include "port/window_errors.hpp"
#include "support/ignore.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nimbrel::platform {
namespace {

bool contains(const MonitorBounds& m, PixelPoint p)
{
    // The right and bottom edges are outside: with 1920 wide screens side by side, x = 1920
    // belongs to the second alone. The sums are made in 64 bits so that they cannot overflow.
    return m.left <= p.x && p.x < m.left + static_cast<std::int64_t>(m.width) && m.top <= p.y &&
           p.y < m.top + static_cast<std::int64_t>(m.height);
}

// Rounded to the nearest pixel, as the real desktops do.
long to_physical(double logical, double scale)
{
    return std::lround(logical * scale);
}

std::uint32_t physical(double logical, double scale)
{
    return static_cast<std::uint32_t>(to_physical(logical, scale));
}

}  // namespace

FakeDesktop::FakeDesktop()
{
    set_monitors({Monitor{{0, 0, 1920, 1080}, 1.0}}, 0);
}

void FakeDesktop::set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary)
{
    m_monitors = std::move(monitors);
    // An index past the list counts as no primary; new windows and points off every screen then
    // use a scale of 1.0.
    m_primary = primary && *primary < m_monitors.size() ? primary : std::nullopt;
}

void FakeDesktop::change_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary, HostEvents& events)
{
    set_monitors(std::move(monitors), primary);
    for (const auto& label : m_windows.labels())
        if (auto* window = m_windows.find(label)) follow_scale(*window);
    events.on_monitors_changed();
}

// A window takes the scale of the monitor under its centre; off every screen, the primary's.
double FakeDesktop::scale_at(PixelPoint point) const
{
    // Where bounds overlap, the first monitor in the list wins.
    for (const auto& monitor : m_monitors)
        if (contains(monitor.bounds, point)) return monitor.scale;
    return m_primary ? m_monitors[*m_primary].scale : 1.0;
}

double FakeDesktop::scale_of(const Window& window) const
{
    // Under resizes the answer is the scale the current size was made for, so scale and size
    // agree. Under keeps_size it is looked up afresh from the centre, and a move can change it
    // while the size stays.
    if (m_scale_change == ScaleChange::resizes) return window.sized_for;
    return scale_at({window.position.x + static_cast<std::int32_t>(window.size.width / 2),
                     window.position.y + static_cast<std::int32_t>(window.size.height / 2)});
}

void FakeDesktop::follow_scale(Window& window)
{
    if (m_scale_change != ScaleChange::resizes) return;
    const double scale = scale_at({window.position.x + static_cast<std::int32_t>(window.size.width / 2),
                                   window.position.y + static_cast<std::int32_t>(window.size.height / 2)});
    // An exact comparison works because sized_for is itself a copy of a monitor's scale, or 1.0.
    if (scale == window.sized_for) return;
    // Computed from the logical size, not from the old pixels, so rounding does not build up over
    // repeated moves between monitors.
    const PixelSize resized{physical(window.logical_width, scale), physical(window.logical_height, scale)};
    // This can shift the position just asked for: a 200x100 window moved to (1920, 0) on a monitor
    // of scale 2 becomes 400x200, and holding its centre at (2020, 50) puts it at (1820, -50).
    window.position = keep_centre(window.position, window.size, resized);
    window.size = resized;
    window.sized_for = scale;
    rescaled.push_back(window.window_spec.label);
}

const FakeDesktop::Window* FakeDesktop::window(std::string_view label) const
{
    return m_windows.find(label);
}

Result<FakeDesktop::Window*> FakeDesktop::begin(const char* operation, std::string_view label)
{
    // Logged before anything can fail, so calls also holds attempts that failed or named an
    // unknown window. A scripted failure is answered ahead of the lookup's own error.
    calls.push_back(std::string(operation) + " " + std::string(label));
    if (failing(operation)) return error(std::string(operation) + " failed");
    return m_windows.get(label);
}

Result<const FakeDesktop::Window*> FakeDesktop::measure(const char* operation, std::string_view label) const
{
    if (failing(operation)) return error(std::string(operation) + " failed");
    NIMBREL_TRY(found, m_windows.get(label));
    return static_cast<const Window*>(found);
}

bool FakeDesktop::has_window(std::string_view label) const
{
    return m_windows.find(label) != nullptr;
}

std::vector<std::string> FakeDesktop::window_labels() const
{
    return m_windows.labels();
}

Result<void> FakeDesktop::create_window(const WindowSpec& window_spec)
{
    calls.push_back("create_window " + window_spec.label);
    if (failing("create_window")) return error("create_window failed");
    // Checked before the window is built, so a refused specification leaves no trace but its log
    // entry.
    NIMBREL_CHECK(m_windows.can_add(window_spec));
    auto made = std::make_unique<Window>();
    // Stays usable after made is moved into the table, because the move hands over the pointer and
    // leaves the object where it is.
    Window& created = *made;
    created.window_spec = window_spec;
    // The primary's scale is used wherever the window lands: at 1.25, a 400x300 specification
    // gives 500x375 pixels.
    const double scale = m_primary ? m_monitors[*m_primary].scale : 1.0;
    if (window_spec.logical_position)
        created.position = {static_cast<std::int32_t>(to_physical(window_spec.logical_position->x, scale)),
                            static_cast<std::int32_t>(to_physical(window_spec.logical_position->y, scale))};
    created.size = {physical(window_spec.inner_width, scale), physical(window_spec.inner_height, scale)};
    created.sized_for = scale;
    created.logical_width = window_spec.inner_width;
    created.logical_height = window_spec.inner_height;
    created.visible = window_spec.visible;
    created.topmost = window_spec.always_on_top;
    // A window created hidden does not start with the focus, even when it asks for it.
    created.focused = window_spec.take_focus && window_spec.visible;
    // The other program loses the focus only if this window really took it.
    m_focused_elsewhere = m_focused_elsewhere && !created.focused;
    created.input_shape = window_spec.input_shape;
    m_windows.add(window_spec.label, std::move(made));
    // Comes after the window is in the table and fully filled in; with when_told, load_pages does
    // this step later.
    if (m_page_loading == PageLoading::at_once) m_windows.page_ready(created);
    return success();
}

Result<void> FakeDesktop::show_window(std::string_view label)
{
    NIMBREL_TRY(found, begin("show_window", label));
    found->visible = true;
    return success();
}

Result<void> FakeDesktop::hide_window(std::string_view label)
{
    NIMBREL_TRY(found, begin("hide_window", label));
    // Opened by a key combination over another program: that program gets its focus back.
    if (std::exchange(found->returns_focus, false) && found->focused && m_elsewhere_at_press) {
        m_focused_elsewhere = true;
        m_elsewhere_at_press = false;
    }
    found->visible = false;
    found->focused = false;
    return success();
}

Result<void> FakeDesktop::focus_window(std::string_view label)
{
    NIMBREL_TRY(found, begin("focus_window", label));
    // Cleared on every window first, so that at most the one named below holds the focus
    // afterwards.
    m_windows.for_each([](Window& other) { other.focused = false; });
    m_focused_elsewhere = false;
    // True only while press_for is telling the host of a press. Focusing the window at any other
    // time erases an earlier mark, and hiding it then returns nothing.
    found->returns_focus = m_pressing && found->window_spec.focus_return == FocusReturn::after_key_press;
    // Focusing a hidden window shows it, as on every real desktop.
    found->visible = true;
    found->focused = true;
    return success();
}

Result<void> FakeDesktop::close_window(std::string_view label)
{
    NIMBREL_CHECK(begin("close_window", label));
    return m_windows.close(label);
}

// Follows the window's close rule without logging a call: host_decides only notes the request and
// leaves the window open, hide keeps it in the table, and any other rule removes it. An unknown
// label is ignored.
void FakeDesktop::user_close(std::string_view label)
{
    Window* found = m_windows.find(label);
    if (!found) return;
    if (found->window_spec.close_rule == CloseRule::host_decides) {
        close_requests.emplace_back(label);
    } else if (found->window_spec.close_rule == CloseRule::hide) {
        found->visible = false;
        found->focused = false;
    } else {
        ignore(m_windows.close(label), "the window was found just now");
    }
}

void FakeDesktop::load_pages()
{
    m_windows.for_each([&](Window& window) { m_windows.page_ready(window); });
}

// Run by the window table, not by the senders, so these lists show what a page received rather
// than what was sent. A private message is stored twice: with its window, and in deliveries, which
// keeps the order across windows.
void FakeDesktop::hand_to_page(Window& window, const ToPage& message)
{
    if (message.event) {
        window.heard.push_back(*message.event);
        return;
    }
    window.delivered.push_back(message.message_json);
    deliveries.push_back({window.window_spec.label, message.message_json});
}

Result<void> FakeDesktop::set_always_on_top(std::string_view label, bool on_top)
{
    NIMBREL_TRY(found, begin("set_always_on_top", label));
    found->topmost = on_top;
    return success();
}

Result<void> FakeDesktop::set_outer_position(std::string_view label, PixelPoint position)
{
    NIMBREL_TRY(found, begin("set_outer_position", label));
    // Set before follow_scale, which finds the monitor from the window's new centre.
    found->position = position;
    follow_scale(*found);
    return success();
}

Result<void> FakeDesktop::set_logical_inner_size(std::string_view label, double width, double height)
{
    NIMBREL_TRY(found, begin("set_logical_inner_size", label));
    const double scale = scale_of(*found);
    const long w = to_physical(width, scale), h = to_physical(height, scale);
    // Tested while still signed, since a negative number cast to unsigned would become a huge
    // size. Rounding counts too: 0.4 at scale 1 gives 0 and is refused.
    if (w <= 0 || h <= 0) return unusable_window_size(w, h);
    found->size = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    // Kept for follow_scale, which builds the pixel size anew from these on another monitor.
    found->logical_width = width;
    found->logical_height = height;
    return success();
}

Result<double> FakeDesktop::scale_factor(std::string_view label) const
{
    NIMBREL_TRY(found, measure("scale_factor", label));
    return scale_of(*found);
}

Result<PixelPoint> FakeDesktop::outer_position(std::string_view label) const
{
    NIMBREL_TRY(found, measure("outer_position", label));
    return found->position;
}

Result<PixelSize> FakeDesktop::outer_size(std::string_view label) const
{
    NIMBREL_TRY(found, measure("outer_size", label));
    return found->size;
}

Result<PixelSize> FakeDesktop::inner_size(std::string_view label) const
{
    NIMBREL_TRY(found, measure("inner_size", label));
    return found->size;
}

Result<void> FakeDesktop::raise_and_move(std::string_view label, PixelPoint position)
{
    NIMBREL_TRY(found, begin("raise_and_move", label));
    found->position = position;
    // Shows the window without touching any focus mark, unlike focus_window.
    found->visible = true;
    follow_scale(*found);
    return success();
}

void FakeDesktop::apply_tool_window_style(std::string_view label)
{
    // There is no result to return, so a failure shows only as a logged call with tool_window left
    // unset.
    if (auto found = begin("apply_tool_window_style", label)) (*found)->tool_window = true;
}

Result<std::vector<MonitorBounds>> FakeDesktop::monitors() const
{
    if (failing("monitors")) return error("monitors failed");
    std::vector<MonitorBounds> bounds;
    for (const auto& monitor : m_monitors) bounds.push_back(monitor.bounds);
    return bounds;
}

Result<std::vector<MonitorBounds>> FakeDesktop::work_areas() const
{
    if (failing("work_areas")) return error("work_areas failed");
    std::vector<MonitorBounds> areas;
    for (const auto& monitor : m_monitors) areas.push_back(monitor.work_area.value_or(monitor.bounds));
    return areas;
}

Result<std::optional<MonitorBounds>> FakeDesktop::primary_monitor() const
{
    if (failing("primary_monitor")) return error("primary_monitor failed");
    // Having no primary is a successful, empty answer, distinct from a failed query.
    if (!m_primary) return std::optional<MonitorBounds>{};
    return std::optional<MonitorBounds>(m_monitors[*m_primary].bounds);
}

// Answers the smallest rectangle around all monitors. With 1920x1080 at (0, 0) and 1280x1024 at
// (-1280, 0), that is left -1280, top 0, width 3200 and height 1080.
VirtualScreen FakeDesktop::virtual_screen() const
{
    if (m_monitors.empty()) return {};
    // Each edge starts at the far extreme so that the first monitor replaces it; the empty list
    // has to return before this.
    std::int64_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const auto& m : m_monitors) {
        left = std::min<std::int64_t>(left, m.bounds.left);
        top = std::min<std::int64_t>(top, m.bounds.top);
        right = std::max<std::int64_t>(right, m.bounds.left + static_cast<std::int64_t>(m.bounds.width));
        bottom = std::max<std::int64_t>(bottom, m.bounds.top + static_cast<std::int64_t>(m.bounds.height));
    }
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
            static_cast<std::int32_t>(bottom - top)};
}

Result<PixelPoint> FakeDesktop::cursor_position() const
{
    if (failing("cursor_position")) return error("cursor_position failed");
    return m_cursor;
}

Result<void> FakeDesktop::broadcast(std::string_view event, std::string_view payload_json)
{
    if (failing("broadcast")) return error("broadcast failed");
    // Pages are told null when there is nothing to tell.
    const Broadcast sent{std::string(event), payload_json.empty() ? "null" : std::string(payload_json)};
    // Recorded even when no window exists; what each page heard is in its own list.
    broadcasts.push_back(sent);
    m_windows.broadcast(ToPage{sent, {}});
    return success();
}

Result<void> FakeDesktop::set_input_shape(std::string_view label, const InputShape& shape)
{
    if (failing("set_input_shape")) return error("set_input_shape failed");
    NIMBREL_TRY(found, m_windows.get(label));
    found->input_shape = shape;
    return success();
}

Result<void> FakeDesktop::set_title(std::string_view label, std::string_view title)
{
    NIMBREL_TRY(found, m_windows.get(label));
    found->window_spec.title = title;
    return success();
}

Result<void> FakeDesktop::set_drawn_shape(std::string_view label, std::optional<InputShape> drawn)
{
    NIMBREL_TRY(found, m_windows.get(label));
    found->drawn_shape = std::move(drawn);
    return success();
}

Result<void> FakeDesktop::deliver(std::string_view label, std::string_view message_json)
{
    if (failing("deliver")) return error("deliver failed");
    // The missing event is what makes hand_to_page treat this as a message for one page.
    return m_windows.deliver(label, ToPage{std::nullopt, std::string(message_json)});
}

// Failures go through the callback too, and at once, before this returns. Otherwise done waits in
// dialogs until the test calls it, so the caller must be ready for both timings.
void FakeDesktop::choose_files(std::string_view label, const FileDialogOptions& options, FilesChosen done)
{
    calls.push_back("choose_files " + std::string(label));
    if (failing("choose_files")) return done(error("choose_files failed"));
    if (auto found = m_windows.get(label); !found) return done(std::move(found).take_error());
    dialogs.push_back({std::string(label), options, std::move(done)});
}

void FakeDesktop::choose_save_path(std::string_view label, const SaveDialogOptions& options, FilesChosen done)
{
    calls.push_back("choose_save_path " + std::string(label));
    if (failing("choose_save_path")) return done(error("choose_save_path failed"));
    if (auto found = m_windows.get(label); !found) return done(std::move(found).take_error());
    save_dialogs.push_back({std::string(label), options, std::move(done)});
}

Result<bool> FakeDesktop::starts_at_sign_in() const
{
    if (failing("autostart")) return error("autostart failed");
    return sign_in;
}

Result<void> FakeDesktop::set_start_at_sign_in(bool on)
{
    if (failing("autostart")) return error("autostart failed");
    sign_in = on;
    return success();
}

void FakeDesktop::call_later(std::chrono::milliseconds delay, std::function<void()> task)
{
    {
        std::lock_guard lock(m_tasks_mutex);
        // The delay counts from the desktop's clock, not real time. The queue number settles the
        // order of tasks due at the same moment.
        m_tasks.push_back({m_clock + delay, m_tasks_queued++, std::move(task)});
    }
    // Notified after the lock is released, so a thread woken in wait_for_task can take it straight
    // away.
    m_task_queued.notify_all();
}

std::size_t FakeDesktop::run_tasks(std::chrono::milliseconds elapse)
{
    std::size_t ran = 0;
    std::unique_lock lock(m_tasks_mutex);
    // Fixed before any task runs. With elapse 25, a task due at 10 that queues itself again with a
    // delay of 10 runs at 10 and 20, and the clock ends at 25.
    const auto until = m_clock + elapse;
    for (;;) {
        // Tasks may queue more; each round takes the earliest one due.
        const auto next = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_tasks.end() || next->due > until) break;
        // The clock stands at the task's due time while it runs, so delays it asks for count from
        // there; max keeps an overdue task from turning the clock back.
        m_clock = std::max(m_clock, next->due);
        auto run = std::move(next->run);
        m_tasks.erase(next);
        // Released while the task runs, because the task may use call_later, which takes the same
        // mutex. The task was moved out and erased first, as the vector may change meanwhile.
        lock.unlock();
        run();
        ++ran;
        lock.lock();
    }
    m_clock = until;
    return ran;
}

bool FakeDesktop::wait_for_task(std::chrono::milliseconds patience)
{
    std::unique_lock lock(m_tasks_mutex);
    return m_task_queued.wait_for(lock, patience, [&] {
        // The clock does not move here, so a task queued with a delay does not count until
        // run_tasks has reached its time. One already due ends the wait at once.
        return std::any_of(m_tasks.begin(), m_tasks.end(), [&](const Task& task) { return task.due <= m_clock; });
    });
}

Result<void> FakeDesktop::install_tray(const TrayMenu& menu)
{
    calls.push_back("install_tray");
    if (failing("install_tray")) return error("install_tray failed");
    tray = menu;
    return success();
}

bool FakeDesktop::tray_shown() const
{
    return tray.has_value() && tray_visible;
}

void FakeDesktop::request_exit(int code)
{
    calls.push_back("request_exit");
    // Only recorded: nothing stops, and a later request replaces the code.
    exit_code = code;
}

std::vector<Result<void>> FakeDesktop::bind_shortcuts(std::span<const KeyBinding> bindings)
{
    ++bind_calls;
    // Each call replaces the whole earlier set. The results follow the order of bindings, one for
    // each, and a refused combination does not hinder the others.
    key_bindings.clear();
    std::vector<Result<void>> results;
    for (const KeyBinding& binding : bindings) {
        if (std::find(refused_combinations.begin(), refused_combinations.end(), binding.combination) !=
            refused_combinations.end()) {
            results.push_back(error(ErrorKind::already_exists, "another program holds it"));
        } else {
            key_bindings.push_back(binding);
            results.push_back(success());
        }
    }
    return results;
}

bool FakeDesktop::press(const KeyCombination& combination, HostEvents& events)
{
    for (const KeyBinding& binding : key_bindings) {
        if (binding.combination != combination) continue;
        press_for(binding.hub_id, events);  // a copy: the host may rebind from here
        // Returns without looking at the loop again, since a rebinding by the host clears the list
        // being walked.
        return true;
    }
    return false;
}

void FakeDesktop::press_for(std::string hub_id, HostEvents& events)
{
    // A second press while a window of ours has the focus keeps what the first found.
    if (m_focused_elsewhere) m_elsewhere_at_press = true;
    // Holds only during the host's direct handling of the press; a window focused later, from a
    // queued task, is not marked to return the focus.
    m_pressing = true;
    events.on_shortcut_pressed(hub_id);
    m_pressing = false;
}

Result<void> FakeDesktop::later_start_asks_for(std::string_view name_or_id, HostEvents& events)
{
    // An error from the host ends here, and no press is made.
    NIMBREL_TRY(hub_id, events.hub_asked_by_later_start(name_or_id));
    press_for(std::move(hub_id), events);
    return success();
}

void FakeDesktop::focus_elsewhere()
{
    // Marks in returns_focus stay, but hide_window also requires the focus, so hiding such a
    // window now hands nothing back.
    m_windows.for_each([](Window& window) { window.focused = false; });
    m_focused_elsewhere = true;
}

}  // namespace nimbrel::platform
