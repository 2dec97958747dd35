#pragma once

// Where the Win32 desktop meets the web view: one page view inside one top-level
// window. The desktop makes the windows and carries the host's bytes; the web view
// side (webview2/) finds the runtime, makes the views and checks who sends what.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "port/port.hpp"
#include "support/result.hpp"

namespace nimbrel::platform::win32 {

struct PageViewSetup {
    std::wstring address;               // the page to show, under the program's origin
    std::string document_start_script;  // UTF-8, runs before the page's own scripts
    bool transparent = false;           // background alpha 0: the desktop shows through
    bool file_drops = false;            // report files dragged onto the view
};

// How a view lost its page to a failed process of the runtime.
enum class PageLoss {
    reloading,  // its renderer ended or hung: the view loads the page again, on_loaded follows
    view_gone,  // the browser ended: the view is dead, and its window needs a new one
};

struct PageViewEvents {
    // A message from the view's top document at the program's origin, its text as sent.
    // Messages from anywhere else never reach this.
    std::function<void(std::string_view text)> on_message;
    // Files dragged over the view: paths on enter and drop, the point in the view's
    // physical pixels.
    std::function<void(DropPhase phase, const std::vector<std::string>& paths, POINT point)> on_drop;
    // The page has loaded (again): it can be seen and it hears what it is sent.
    std::function<void()> on_loaded;
    // The page is gone; called from the runtime's notice, so the view must not be
    // destroyed from inside it.
    std::function<void(PageLoss loss)> on_lost;
};

class PageView {
public:
    virtual ~PageView() = default;
    // Fills the parent's client area (physical pixels).
    virtual void set_bounds(RECT bounds) = 0;
    // Hands the page one message (JSON text) through its channel.
    virtual Result<void> post(std::string_view json) = 0;
    virtual void focus() = 0;
    // Whether clicks and keys on the page reach this process (the runtime allows host
    // input processing) or stay with the runtime's own, which then has the last input and
    // with it the right to the foreground.
    virtual bool input_reaches_host() const = 0;
};

class PageViewFactory {
public:
    virtual ~PageViewFactory() = default;
    // Makes a view inside `parent`. `done` is called once, later, on this thread.
    using Made = std::function<void(Result<std::unique_ptr<PageView>>)>;
    virtual void create(HWND parent, PageViewSetup setup, PageViewEvents events, Made done) = 0;
};

// Finds the web view runtime (a loader beside the program, else the installed runtime)
// and makes the one environment every view shares, with its user data in
// `user_data_folder`. An error when there is no usable runtime: its text says what is
// missing and where to get it.
Result<std::unique_ptr<PageViewFactory>> open_page_views(const std::filesystem::path& program_folder,
                                                         const std::filesystem::path& user_data_folder);

// Tells the user, in a message box, why there are no page views (the text of
// open_page_views's error); returns when the box is closed.
void show_page_view_failure(const std::string& text);

}  // namespace nimbrel::platform::win32
