// The page's way to the host inside a web view: the host's injected script with this
// backend's channel, the page's messages to the host and the host's to the page, and
// files dragged over a window. What the bytes mean is the core's (HostEvents).
#include <cmath>
#include <utility>

#include "platform/win32/desktop/native.hpp"
#include "platform/win32/text.hpp"
#include "support/ignore.hpp"

namespace nimbrel::platform::win32 {

namespace {

// The web view's message channel carries text both ways; a request's answer comes back
// as a message like any other.
constexpr std::string_view channel = R"JS((deliver) => {
  chrome.webview.addEventListener('message', (e) => deliver(JSON.parse(e.data)));
  return (text) => chrome.webview.postMessage(text);
})JS";

}  // namespace

void Win32Desktop::Native::make_page_view(WindowEntry& entry)
{
    PageViewSetup setup;
    setup.address = std::wstring(page_start_address);
    // The script is the host's; a desktop that has none yet gives its pages no way to call.
    if (this->events)
        setup.document_start_script = this->events->page_script(entry.window_spec.label, channel, PageFacts{});
    setup.transparent = entry.window_spec.transparent;
    setup.file_drops = entry.window_spec.file_drops;

    // The window may be closed, and its label taken again, before the view arrives:
    // the callbacks find their window by its handle, never by a kept pointer.
    HWND window = entry.window.get();
    PageViewEvents events;
    events.on_message = [this, window](std::string_view text) {
        // The command may close this very window, and with it the view that holds this
        // function: nothing of the function is used once the host has answered.
        Native* self = this;
        const HWND sender = window;
        WindowEntry* found = self->find(sender);
        if (!found) return;
        const std::string label = found->window_spec.label;
        const std::string document = narrow(page_start_address);
        if (!self->events) return;
        const std::string answer = self->events->on_page_message({label, document, true, text});
        if (WindowEntry* still = self->find(sender)) self->windows.deliver(*still, answer);
    };
    events.on_drop = [this, window](DropPhase phase, const std::vector<std::string>& paths, POINT point) {
        WindowEntry* found = find(window);
        if (!found || !this->events) return;
        // The page measures in its own pixels.
        const double scale = window_scale(window);
        const bool with_paths = phase == DropPhase::enter || phase == DropPhase::drop;
        this->events->on_file_drop(found->window_spec.label, {phase, with_paths ? paths : std::vector<std::string>{},
                                                              point.x / scale, point.y / scale});
    };
    events.on_loaded = [this, window] {
        if (WindowEntry* found = find(window)) page_loaded(*found);
    };
    events.on_lost = [this, window](PageLoss loss) {
        // Heard inside the runtime's notice, where the view must stay whole.
        Win32Desktop::Native* self = this;
        std::function<void()> task = [self, window, loss] { self->page_lost(window, loss); };
        std::lock_guard lock(later_mutex);
        const UINT_PTR id = next_later++;
        later.emplace(id, std::make_pair(std::chrono::milliseconds(0), std::move(task)));
        ::PostMessageW(control.get(), later_message, id, 0);
    };
    views->create(window, std::move(setup), std::move(events), [this, window](Result<std::unique_ptr<PageView>> made) {
        WindowEntry* found = find(window);
        // A window without a view stays empty: hidden, if transparent, and taking no clicks.
        if (!found || !made) return;
        found->view = std::move(*made);
        if (found->tool_style) {
            const LONG_PTR extended = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
            ::SetWindowLongPtrW(window, GWL_EXSTYLE, (extended & ~WS_EX_NOACTIVATE) | tool_activation(*found));
        }
        RECT bounds{};
        ::GetClientRect(window, &bounds);
        found->view->set_bounds(bounds);
        windows.page_ready(*found);
    });
}

void Win32Desktop::Native::page_loaded(WindowEntry& entry)
{
    const bool was_waiting = !entry.page_loaded;
    entry.page_loaded = true;
    // A page that started over heard nothing meanwhile: what waited goes now.
    windows.page_ready(entry);
    WindowEntry* still = windows.find(entry.window_spec.label);
    if (still != &entry || !was_waiting) return;
    apply_shape(entry);
    if (std::exchange(entry.show_when_loaded, false)) ::ShowWindow(entry.window.get(), SW_SHOWNOACTIVATE);
}

void Win32Desktop::Native::page_lost(HWND window, PageLoss loss)
{
    WindowEntry* entry = find(window);
    if (!entry) return;
    windows.page_loading(*entry);
    if (entry->window_spec.transparent && entry->page_loaded) {
        // Shows nothing and catches nothing until the page is back, then shows again.
        entry->page_loaded = false;
        if (::IsWindowVisible(window)) {
            entry->show_when_loaded = true;
            ::ShowWindow(window, SW_HIDE);
        }
        apply_shape(*entry);
    }
    entry->page_loaded = false;
    if (loss == PageLoss::view_gone) {
        entry->view.reset();
        make_page_view(*entry);
    }
}

void post_to_view(WindowEntry& entry, const std::string& message)
{
    if (entry.view) ignore(entry.view->post(message), "a page that cannot take a message");
}

}  // namespace nimbrel::platform::win32
