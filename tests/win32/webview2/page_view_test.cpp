// The web view backend against stand-in runtimes built by the tests: found beside the
// program or through the registry, making views that show the program's page, pass
// messages only from its origin, refuse to go elsewhere and report dropped files; and
// the message for a machine with no runtime.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/handle.hpp"
#include "platform/win32/page_view.hpp"
#include "platform/win32/text.hpp"
#include "port/assets.hpp"

namespace nimbrel::platform::win32 {
namespace {

namespace fs = std::filesystem;

// RegisteredRuntime appends this to each EdgeUpdate parent path to name the registry key, so those
// parent strings must end in a backslash.
constexpr const wchar_t* runtime_id = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// The page each view is created with. Tests also pass it as the source of a message that should be
// accepted, because it carries the program's own origin.
constexpr const wchar_t* address = L"https://nimbrel.invalid/index.html";
constexpr const char* download = "https://developer.microsoft.com/microsoft-edge/webview2/";

// Runs this thread's message loop until done returns true, for results that arrive only while
// messages are dispatched. It gives false once the time is up. The condition is checked before the
// clock, so one that already holds returns true without dispatching anything, and one met in the
// last round still counts.
bool pump_until(const std::function<bool()>& done, ULONGLONG milliseconds = 5000)
{
    const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
    while (!done()) {
        if (::GetTickCount64() > deadline) return false;
        MSG message;
        // The whole queue is emptied before waiting again. The wait that follows ends on new input
        // or after 10 ms, so a condition that changes without any message is still noticed.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// A plain function whose address can be a template argument of Handle. DestroyWindow works only on
// the thread that made the window, so a Window must be released on the thread that created it.
void destroy_window(HWND window)
{
    ::DestroyWindow(window);
}
using Window = Handle<HWND, &destroy_window>;

// The runtime registered for this user, as its installer does; gone again afterwards.
class RegisteredRuntime {
public:
    // The version is written under Clients and the folder, if given, under ClientState. Without a
    // folder no ClientState value is made, which is how a test leaves the backend with only the
    // default per-user location to try.
    RegisteredRuntime(const std::wstring& version, const std::optional<fs::path>& folder)
    {
        set(L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\", L"pv", version);
        if (folder) set(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\", L"EBWebView", folder->native());
    }
    // Both keys are deleted whether or not a folder was written; deleting a key that does not
    // exist only returns an error, which is ignored.
    ~RegisteredRuntime()
    {
        for (const wchar_t* key :
             {L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\", L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\"})
            ::RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(key) + runtime_id).c_str());
    }
    // A copy's destructor would delete the keys while the other object still stood for them.
    RegisteredRuntime(const RegisteredRuntime&) = delete;
    RegisteredRuntime& operator=(const RegisteredRuntime&) = delete;

private:
    // A void function of its own because the ASSERT macros return from the function they stand in,
    // which a constructor does not allow. A failure here therefore ends only this call, and the
    // test is marked as failed.
    static void set(const wchar_t* parent, const wchar_t* name, const std::wstring& value)
    {
        OwnedKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(parent) + runtime_id).c_str(), 0, nullptr, 0,
                                    KEY_SET_VALUE, nullptr, key.out(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
};

// Sets an environment variable for the test's length.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : m_name(name)
    {
        wchar_t old[MAX_PATH];
        const DWORD length = ::GetEnvironmentVariableW(name, old, MAX_PATH);
        // A result of MAX_PATH or more is the size the buffer would need, not a count of
        // characters copied, so only a smaller non-zero length is read as a value.
        if (length > 0 && length < MAX_PATH) m_old = std::wstring(old, length);
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    // A null value deletes the variable, so one that was not set before is unset again rather than
    // left empty.
    ~ScopedVariable() { ::SetEnvironmentVariableW(m_name, m_old ? m_old->c_str() : nullptr); }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const wchar_t* m_name;
    std::optional<std::wstring> m_old;
};

// One on_drop call as it was received. The paths are copied, so a test can check them after the
// callback has returned.
struct Drop {
    DropPhase phase;
    std::vector<std::string> paths;
    POINT point;
};

class PageViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        // A parameterised test has slashes in its name, which would turn one folder name into
        // nested folders.
        for (char& c : name)
            if (c == '/') c = '-';
        // The process id and the test's name keep the folders of tests running side by side apart.
        // Leftovers under the same name are removed next, so every test starts from an empty
        // folder.
        root = fs::temp_directory_path() / ("nimbrel-webview2-" + std::to_string(::GetCurrentProcessId()) + "-" + name);
        fs::remove_all(root);
        program = root / L"program";
        // Left uncreated on purpose: tests check that opening a usable runtime makes this folder
        // and that a missing runtime does not.
        data = root / L"local" / L"Nimbrel" / L"WebView2";
        fs::create_directories(program);
        // Message-only: Wine without a display makes no top-level windows, and the runtime
        // stand-in needs only a window to belong to.
        parent.reset(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 300, 200, HWND_MESSAGE, nullptr, nullptr, nullptr));
        ASSERT_TRUE(parent);
        RECT client{};
        ::GetClientRect(parent.get(), &client);
        // Built from the measured client area rather than the 300 by 200 asked for, since a
        // window's frame may take part of that size.
        client_bounds = "bounds 0 0 " + std::to_string(client.right) + " " + std::to_string(client.bottom);
    }
    void TearDown() override
    {
        // The DLL copies lie under root, and Windows does not delete a DLL that is still loaded,
        // so each reference goes before the folder does. The error code overload keeps a failed
        // deletion from throwing out of the teardown.
        unload();
        if (held) ::FreeLibrary(held);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The program keeps a runtime loaded for good; a test lets go of its copy so that
    // the copy can be deleted.
    void unload()
    {
        // The view and the factory go first, because releasing them still calls code inside the
        // DLL that is about to be freed.
        view.reset();
        factory.reset();
        // GetModuleHandleW adds no reference of its own, so this FreeLibrary gives up the one the
        // backend took. If the copy is no longer loaded the handle is null and nothing happens, so
        // a test may call unload itself before TearDown does.
        if (HMODULE module = loaded.empty() ? nullptr : ::GetModuleHandleW(loaded.c_str())) ::FreeLibrary(module);
    }

    // Puts a built stand-in where the backend looks for it.
    static void place(const char* built, const fs::path& where)
    {
        fs::create_directories(where.parent_path());
        fs::copy_file(to_path(built), where, fs::copy_options::overwrite_existing);
    }

    // A failed ASSERT here returns only from this helper. The test carries on unless the call is
    // wrapped in ASSERT_NO_FATAL_FAILURE; the same goes for make_view.
    void open()
    {
        auto opened = open_page_views(program, data);
        ASSERT_TRUE(opened) << opened.error();
        factory = std::move(*opened);
    }

    void make_view(bool transparent, bool file_drops)
    {
        PageViewSetup setup{address, "window.__host = 'ready';", transparent, file_drops};
        PageViewEvents events;
        events.on_message = [this](std::string_view text) { messages.emplace_back(text); };
        events.on_drop = [this](DropPhase phase, const std::vector<std::string>& paths, POINT point) {
            drops.push_back({phase, paths, point});
        };
        events.on_loaded = [this] { page_news.emplace_back("loaded"); };
        events.on_lost = [this](PageLoss loss) {
            page_news.emplace_back(loss == PageLoss::reloading ? "reloading" : "view gone");
        };
        std::optional<Result<std::unique_ptr<PageView>>> made;
        factory->create(parent.get(), setup, events,
                        [&made](Result<std::unique_ptr<PageView>> result) { made.emplace(std::move(result)); });
        ASSERT_FALSE(made) << "a view is handed over later, never from inside create";
        ASSERT_TRUE(pump_until([&made] { return made.has_value(); }));
        ASSERT_TRUE(*made) << made->error();
        view = std::move(**made);
    }

    // The stand-in's own controls, from the copy the backend loaded.
    template <typename Function>
    Function* fake(const char* name) const
    {
        // Looked up by full path, so the functions come from the very copy the test placed, even
        // if another DLL of the same name is loaded. If the backend loaded a different file, the
        // handle is null and the expectation fails.
        HMODULE module = ::GetModuleHandleW(loaded.c_str());
        EXPECT_NE(module, nullptr) << path_text(loaded);
        return module ? reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
    }
    // Each call copies the journal as it stands, so a kept result does not grow with later events.
    std::string journal() const { return fake<const char*()>("fake_journal")(); }
    // Acts as a page at source sending a message. For a text message only text is given; for any
    // other value text is null and json holds it, with files as the objects sent along.
    HRESULT message(const wchar_t* source, const wchar_t* text, const wchar_t* json = nullptr,
                    const std::vector<const wchar_t*>& files = {}) const
    {
        return fake<HRESULT(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t* const*, int)>(
            "fake_message")(source, text, json, files.data(), static_cast<int>(files.size()));
    }

    // Must come before open, which is when the backend looks for the DLL.
    void use_loader()
    {
        loaded = program / L"WebView2Loader.dll";
        place(NIMBREL_FAKE_LOADER, loaded);
    }

    // Keeps the stand-in loaded, with its journal, past a failed start that lets go of it.
    void hold_loaded() { held = ::LoadLibraryW(loaded.c_str()); }

    fs::path root;
    fs::path program;
    fs::path data;
    fs::path loaded;
    HMODULE held = nullptr;
    Window parent;
    std::string client_bounds;  // the journal's line for the parent's client area
    std::unique_ptr<PageViewFactory> factory;
    std::unique_ptr<PageView> view;
    std::vector<std::string> messages;
    std::vector<Drop> drops;
    std::vector<std::string> page_news;  // what the views said of their pages, in order
};

// Lines of the journal must come in this order (other lines may come between).
void expect_in_order(const std::string& journal, const std::vector<std::string>& lines)
{
    std::size_t from = 0;
    for (const std::string& line : lines) {
        // The added newline makes a match run to the end of its line, so "controller" does not
        // match "controller with options background 0 0 0 0". The start is not tied down: the end
        // of a longer line also matches.
        const auto at = journal.find(line + "\n", from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\nin:\n" << journal;
        // The search goes on after the match, so a line listed twice must also appear twice in the
        // journal.
        from = at + line.size();
    }
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Moving on by one character counts overlapping matches too: "aa" is found twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(PageViews, LoaderBesideTheProgramMakesOneEnvironmentOnTheGivenDataFolder)
{
    use_loader();
    open();
    // The whole journal is compared, so a second environment, or a view nobody asked for, would
    // fail here.
    EXPECT_EQ(journal(), "environment loader browser-folder=(null) user-data=" + path_text(data) + " options=0\n");
    EXPECT_TRUE(fs::is_directory(data));
}

// A view is set up whole before the page is asked for: the guards, the transparency
// and the host's script come first, and the page then loads from the program's files.
TEST_F(PageViews, ViewShowsThePageOnlyOnceItsScriptsAndGuardsAreInPlace)
{
    use_loader();
    open();
    for (const bool transparent : {true, false}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        const std::size_t before = journal().size();
        ASSERT_NO_FATAL_FAILURE(make_view(transparent, false));
        const std::string made = journal().substr(before);
        // Every controller lets input through to the program, so that it may take the
        // foreground and hand it to what it starts.
        std::vector<std::string> expected{transparent ? "controller with options background 0 0 0 0 host-input 1"
                                                      : "controller with options host-input 1",
                                          "first paint 0 0 0 0"};
        if (transparent) expected.emplace_back("background 0 0 0 0");
        expected.insert(expected.end(), {"setting web-messages 1", "filter https://nimbrel.invalid/* context 0",
                                         "visible 0", client_bounds, "script window.__host = 'ready';",
                                         "navigate https://nimbrel.invalid/index.html", "loaded 200"});
        expect_in_order(made, expected);
        EXPECT_EQ(made.find("background 0") != std::string::npos, transparent) << made;
        EXPECT_EQ(made.find("navigation cancelled"), std::string::npos) << made;
        EXPECT_EQ(made.find("foreground refused"), std::string::npos) << made;
        EXPECT_TRUE(view->input_reaches_host());
        // The browser's own keys and pinch zoom are off in every build.
        expect_in_order(made, {"setting accelerator-keys 0", "setting pinch-zoom 0"});
#ifdef NDEBUG
        expect_in_order(made, {"setting dev-tools 0", "setting context-menus 0"});
#endif
        // The view shows once its page is ready, never before.
        EXPECT_EQ(made.find("visible 1"), std::string::npos) << made;
        ASSERT_TRUE(pump_until([&] { return journal().find("visible 1", before) != std::string::npos; }));
        expect_in_order(journal().substr(before), {"navigation completed 1", "visible 1"});
    }
}

// A runtime whose controller options have no background colour still paints no white
// frame: the environment variable, set before the environment started, does it.
TEST_F(PageViews, NoViewPaintsWhiteEvenWhereTheOptionsHaveNoBackground)
{
    ScopedVariable old_options(L"NIMBREL_FAKE_CONTROLLER_OPTIONS", L"old");
    use_loader();
    open();
    ASSERT_NO_FATAL_FAILURE(make_view(true, false));
    EXPECT_FALSE(view->input_reaches_host());
    ASSERT_NO_FATAL_FAILURE(make_view(false, false));
    const std::string made = journal();
    EXPECT_EQ(made.find("controller with options"), std::string::npos) << made;
    EXPECT_EQ(made.find("first paint 255"), std::string::npos) << made;
    EXPECT_NE(made.find("first paint 0 0 0 0"), std::string::npos) << made;
    // Such a runtime keeps the input to itself, and Windows the foreground from us.
    EXPECT_NE(made.find("input to the runtime: foreground refused"), std::string::npos) << made;
}

// A renderer that ends or hangs is replaced by loading the page again, its scripts in
// place; the window hears that the page went and came back.
TEST_F(PageViews, APageWhoseRendererEndsOrHangsIsLoadedAgain)
{
    use_loader();
    open();
    ASSERT_NO_FATAL_FAILURE(make_view(true, false));
    ASSERT_TRUE(pump_until([&] { return page_news == std::vector<std::string>{"loaded"}; }));
    const auto end_renderers = fake<void(int)>("fake_end_renderers");
    for (const int hang : {0, 1}) {
        SCOPED_TRACE(hang ? "hung" : "ended");
        page_news.clear();
        const std::size_t before = journal().size();
        end_renderers(hang);
        ASSERT_TRUE(pump_until([&] { return page_news.size() == 2; })) << journal().substr(before);
        EXPECT_EQ(page_news, (std::vector<std::string>{"reloading", "loaded"}));
        expect_in_order(journal().substr(before),
                        {hang ? "renderer hung" : "renderer ended", "reload",
                         "navigate https://nimbrel.invalid/index.html", "loaded 200", "navigation completed 1"});
    }
    // The page still talks to the host.
    messages.clear();
    message(address, L"ping");
    EXPECT_EQ(messages, std::vector<std::string>{"ping"});
}

// A browser that ends takes every view with it: each is told, the environment is started
// again (its first start fails while the old browser holds the data folder, and is tried
// again), and views asked for meanwhile are made on the new one.
TEST_F(PageViews, ABrowserThatEndsIsStartedAgainForNewViews)
{
    use_loader();
    open();
    ASSERT_NO_FATAL_FAILURE(make_view(true, false));
    ASSERT_TRUE(pump_until([&] { return !page_news.empty(); }));
    page_news.clear();
    const std::size_t before = journal().size();
    fake<void()>("fake_end_browser")();
    EXPECT_EQ(page_news, std::vector<std::string>{"view gone"});
    EXPECT_FALSE(view->post("{}")) << "the dead view says so";
    view.reset();
    // The window asks for a new view at once, before the environment is back.
    ASSERT_NO_FATAL_FAILURE(make_view(true, false));
    const std::string after = journal().substr(before);
    expect_in_order(after, {"browser ended", "environment failed: the data folder is held",
                            "controller with options background 0 0 0 0 host-input 1",
                            "navigate https://nimbrel.invalid/index.html", "loaded 200"});
    EXPECT_EQ(count_of(after, "environment loader"), 2u) << after;
    messages.clear();
    message(address, L"ping");
    EXPECT_EQ(messages, std::vector<std::string>{"ping"});
    ASSERT_TRUE(view->post("pong"));
    EXPECT_NE(journal().find("post pong"), std::string::npos);
}

// A controller that fails once (a busy data folder) is asked for again.
TEST_F(PageViews, AControllerThatFailsOnceIsAskedForAgain)
{
    ScopedVariable failing(L"NIMBREL_FAKE_CONTROLLER", L"fail-once");
    use_loader();
    open();
    ASSERT_NO_FATAL_FAILURE(make_view(false, false));
    expect_in_order(journal(), {"controller with options host-input 1", "controller failed",
                                "controller with options host-input 1", "loaded 200"});
}

// The runtime must hear of every move of the parent, and of nothing else.
TEST_F(PageViews, TheRuntimeIsToldOfEveryMoveOfTheWindow)
{
    use_loader();
    open();
    make_view(true, false);
    const auto moves = [this] { return count_of(journal(), "parent moved\n"); };
    const std::size_t before = moves();
    // Leaves stacking order and activation alone, so that position and size are all that changes.
    // SetWindowPos notifies a window of the same thread before it returns, so the counts can be
    // read without pumping messages.
    constexpr UINT quiet = SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(parent.get(), nullptr, 40, 30, 0, 0, SWP_NOSIZE | quiet);
    EXPECT_EQ(moves(), before + 1);
    ::SetWindowPos(parent.get(), nullptr, 0, 0, 320, 240, SWP_NOMOVE | quiet);
    EXPECT_EQ(moves(), before + 1) << "a resize alone is no move";
    ::SetWindowPos(parent.get(), nullptr, -2000, 10, 300, 200, quiet);
    // A move and a resize in one call count as a single move.
    EXPECT_EQ(moves(), before + 2);
    // A view that is gone no longer follows its window.
    view.reset();
    ::SetWindowPos(parent.get(), nullptr, 5, 5, 0, 0, SWP_NOSIZE | quiet);
    EXPECT_EQ(moves(), before + 2);
}

TEST_F(PageViews, MessagesAreTakenOnlyFromTheProgramsOrigin)
{
    use_loader();
    open();
    make_view(true, false);
    // The refused sources each differ in one way: a longer host that merely begins with ours,
    // another port, another scheme, another host, and a page with no host. Comparing only the
    // start of the address would let the longer host through.
    const struct {
        const wchar_t* source;
        bool taken;
    } cases[] = {
        {L"https://nimbrel.invalid/index.html", true},
        {L"https://nimbrel.invalid/", true},
        {L"https://nimbrel.invalid.example/index.html", false},
        {L"https://nimbrel.invalid:8443/index.html", false},
        {L"http://nimbrel.invalid/index.html", false},
        {L"https://other.example/index.html", false},
        {L"about:blank", false},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so a refused message shows as an empty list and not as the
        // previous case's text.
        messages.clear();
        EXPECT_EQ(message(c.source, L"{\"kind\":\"invoke\",\"cmd\":\"hubs\"}"), S_OK);
        EXPECT_EQ(messages, c.taken ? std::vector<std::string>{"{\"kind\":\"invoke\",\"cmd\":\"hubs\"}"}
                                    : std::vector<std::string>{})
            << narrow(c.source);
    }
    // Text beyond ASCII arrives as the UTF-8 it was.
    messages.clear();
    message(address, L"{\"label\":\"Caf\u00e9 \u2615\"}");
    // The page's UTF-16 text comes out as UTF-8: U+00E9 becomes the bytes C3 A9 and U+2615 becomes
    // E2 98 95.
    EXPECT_EQ(messages, std::vector<std::string>{"{\"label\":\"Caf\xc3\xa9 \xe2\x98\x95\"}"});
    // A value that is not text is not a message of the channel.
    messages.clear();
    message(address, nullptr, L"{\"kind\":\"invoke\"}");
    EXPECT_TRUE(messages.empty());
}

TEST_F(PageViews, AnswersAndEventsGoOutAsTextAndTheViewFollowsItsWindow)
{
    use_loader();
    open();
    make_view(true, false);
    ASSERT_TRUE(view->post("{\"type\":\"event\",\"name\":\"hubs-changed\",\"payload\":{\"label\":\"Caf\xc3\xa9\"}}"));
    view->set_bounds(RECT{0, 0, 640, 480});
    view->focus();
    view.reset();
    // The close line is last because resetting the view is what closes the runtime's side.
    expect_in_order(journal(),
                    {"post {\"type\":\"event\",\"name\":\"hubs-changed\",\"payload\":{\"label\":\"Caf\xc3\xa9\"}}",
                     "bounds 0 0 640 480", "focus 0", "close"});
}

TEST_F(PageViews, NavigationElsewhereAndNewWindowsAreRefused)
{
    use_loader();
    open();
    make_view(false, false);
    const auto navigation = fake<int(const wchar_t*)>("fake_navigation");
    const auto new_window = fake<int(const wchar_t*)>("fake_new_window");
    // The address with #settings is still the program's own page, so moving within the page must
    // go on working.
    const struct {
        const wchar_t* uri;
        bool cancelled;
    } cases[] = {
        {L"https://nimbrel.invalid/index.html", false},
        {L"https://nimbrel.invalid/index.html#settings", false},
        {L"https://nimbrel.invalid.example/", true},
        {L"https://example.com/", true},
        {L"file:///C:/Users/someone/notes.txt", true},
        {L"about:blank", true},
        {L"javascript:alert(1)", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(navigation(c.uri), c.cancelled ? 1 : 0) << narrow(c.uri);
        // A new window is refused for every address, the program's own page included.
        EXPECT_EQ(new_window(c.uri), 1) << narrow(c.uri);
    }
}

TEST_F(PageViews, PageFilesAreServedFromTheProgramWithTheirTypeAndPolicy)
{
    use_loader();
    open();
    make_view(false, false);
    const auto request = fake<int(const wchar_t*, wchar_t*, int, char*, int*)>("fake_request");
    // The root address gives index.html, and a query such as ?v=2 plays no part in finding the
    // file. A path that climbs with dots gets the same 404 as a file that does not exist.
    const struct {
        const wchar_t* uri;
        const char* asset;  // null: no such file
        const wchar_t* type;
    } cases[] = {
        {L"https://nimbrel.invalid/index.html", "index.html", L"Content-Type: text/html; charset=utf-8"},
        {L"https://nimbrel.invalid/", "index.html", L"Content-Type: text/html; charset=utf-8"},
        {L"https://nimbrel.invalid/main.js?v=2", "main.js", L"Content-Type: text/javascript; charset=utf-8"},
        {L"https://nimbrel.invalid/missing.js", nullptr, L"Content-Type: text/plain; charset=utf-8"},
        {L"https://nimbrel.invalid/../../secret.txt", nullptr, L"Content-Type: text/plain; charset=utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.uri));
        std::wstring headers(4096, L'\0');
        std::string body(1 << 20, '\0');
        // Goes in as the room in the body buffer, here 1 << 20 = 1048576 bytes, and comes back as
        // the number of bytes written.
        int size = static_cast<int>(body.size());
        const int status = request(c.uri, headers.data(), static_cast<int>(headers.size()), body.data(), &size);
        // Cuts the buffer at the terminating null, so that the searches and the failure text see
        // only the headers.
        headers.resize(::wcslen(headers.c_str()));
        EXPECT_NE(headers.find(c.type), std::wstring::npos) << narrow(headers);
        if (!c.asset) {
            EXPECT_EQ(status, 404);
            continue;
        }
        const Asset* asset = find_asset(c.asset);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(status, 200);
        // Compared by length and not as C strings, so a null byte within a file would not end the
        // comparison early.
        EXPECT_EQ(body.substr(0, size), std::string(asset->bytes.begin(), asset->bytes.end()));
        // The leading line break shows that the policy is a header line of its own and not the
        // tail of another header's value.
        EXPECT_NE(headers.find(L"\r\nContent-Security-Policy: default-src 'self';"), std::wstring::npos)
            << narrow(headers);
        EXPECT_NE(headers.find(L"frame-src 'none'"), std::wstring::npos);
    }
    // Another host is not ours to answer: the filter does not cover it.
    std::wstring headers(64, L'\0');
    char body[16];
    int size = sizeof body;
    EXPECT_EQ(request(L"https://example.com/index.html", headers.data(), 64, body, &size), -1);
}

TEST_F(PageViews, DroppedFilesReachTheHostWithTheirPaths)
{
    use_loader();
    open();
    make_view(true, true);
    const std::string made = journal();
    EXPECT_NE(made.find("postMessageWithAdditionalObjects"), std::string::npos) << "the drop script is injected";
    message(address, nullptr, L"{\"drop\":\"enter\",\"x\":10,\"y\":20}");
    message(address, nullptr, L"{\"drop\":\"over\",\"x\":12,\"y\":24}");
    message(address, nullptr, L"{\"drop\":\"drop\",\"x\":15,\"y\":30}",
            {L"C:\\Users\\me\\Caf\u00e9 notes.txt", L"D:\\tools\\app.exe"});
    message(address, nullptr, L"{\"drop\":\"leave\",\"x\":0,\"y\":0}");
    // Refused: an unknown phase, a note that is not one, and the same note from elsewhere.
    message(address, nullptr, L"{\"drop\":\"fling\",\"x\":1,\"y\":1}");
    message(address, nullptr, L"[\"drop\",\"enter\"]");
    message(L"https://other.example/", nullptr, L"{\"drop\":\"drop\",\"x\":1,\"y\":1}", {L"C:\\evil.txt"});
    // Seven notes were sent and four are valid. This is an ASSERT because the lines below index
    // into the list.
    ASSERT_EQ(drops.size(), 4u);
    EXPECT_EQ(drops[0].phase, DropPhase::enter);
    EXPECT_EQ(drops[0].point.x, 10);
    EXPECT_EQ(drops[0].point.y, 20);
    EXPECT_EQ(drops[1].phase, DropPhase::over);
    EXPECT_EQ(drops[2].phase, DropPhase::drop);
    EXPECT_EQ(drops[2].paths, (std::vector<std::string>{"C:\\Users\\me\\Caf\xc3\xa9 notes.txt", "D:\\tools\\app.exe"}));
    EXPECT_EQ(drops[2].point.y, 30);
    EXPECT_EQ(drops[3].phase, DropPhase::leave);
    // Drop notes, valid or refused, must not turn up as messages of the page's channel too.
    EXPECT_TRUE(messages.empty());
}

TEST_F(PageViews, ViewWithoutDropsNeitherInjectsNorReportsThem)
{
    use_loader();
    open();
    make_view(true, false);
    EXPECT_EQ(journal().find("postMessageWithAdditionalObjects"), std::string::npos);
    // Even if such a note arrives from the right origin, a view made without file drops ignores
    // it.
    message(address, nullptr, L"{\"drop\":\"drop\",\"x\":1,\"y\":1}", {L"C:\\a.txt"});
    EXPECT_TRUE(drops.empty());
}

// The installed runtime, registered for this user only (no administrator needed): at
// the folder its client state names, or at the default per-user folder of its version.
TEST_F(PageViews, InstalledRuntimeIsFoundThroughTheRegistry)
{
    for (const bool named_folder : {true, false}) {
        SCOPED_TRACE(named_folder ? "folder in the client state" : "default per-user folder");
        const fs::path local = root / (named_folder ? L"named" : L"appdata");
        // Moves the default per-user location under the test's folder. In the named case nothing
        // is placed there, so the runtime can be found only through the client state.
        ScopedVariable appdata(L"LOCALAPPDATA", local.native());
        const fs::path folder = named_folder ? root / L"Runtime" / L"131.0.2903.99"
                                             : local / L"Microsoft\\EdgeWebView\\Application\\131.0.2903.99";
        loaded = folder / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
        place(NIMBREL_FAKE_RUNTIME, loaded);
        RegisteredRuntime registered(L"131.0.2903.99", named_folder ? std::optional(folder) : std::nullopt);
        open();
        make_view(true, false);
        messages.clear();
        message(address, L"ping");
        ASSERT_TRUE(view->post("pong"));
        expect_in_order(journal(),
                        {"environment runtime check-running=1 kind=0 user-data=" + path_text(data) + " options=0",
                         "navigate https://nimbrel.invalid/index.html", "loaded 200", "post pong"});
        EXPECT_EQ(messages, std::vector<std::string>{"ping"});
        // Must run before the next round gives loaded a new path; after that the first copy could
        // no longer be found and released.
        unload();
    }
}

// A fixed-version runtime named by the documented variable comes before the registered
// one, and is started as a fixed runtime.
TEST_F(PageViews, FixedRuntimeFolderFromTheEnvironmentIsHonoured)
{
    const fs::path registered_folder = root / L"Runtime" / L"131.0.2903.99";
    place(NIMBREL_FAKE_RUNTIME, registered_folder / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll");
    RegisteredRuntime registered(L"131.0.2903.99", registered_folder);
    const fs::path fixed = root / L"Fixed runtime";
    // loaded names the fixed copy, so reading the journal fails if the backend loaded the
    // registered one instead.
    loaded = fixed / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
    place(NIMBREL_FAKE_RUNTIME, loaded);
    {
        ScopedVariable variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", fixed.native());
        open();
        // An rfind that may match only at position 0 is a test of how the text begins. Here kind=1
        // marks the fixed runtime, where the registered one is started with kind=0.
        EXPECT_EQ(journal().rfind("environment runtime check-running=1 kind=1 user-data=", 0), 0u) << journal();
        unload();
    }
    // A folder without a runtime is an error of its own, not a reason to take another.
    ScopedVariable variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", (root / L"empty").native());
    // The registered runtime is still in place, so this failure shows that the backend does not
    // fall back on it.
    const auto opened = open_page_views(program, data);
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().find("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names " + path_text(root / L"empty")),
              std::string::npos)
        << opened.error();
}

TEST_F(PageViews, LoaderBesideTheProgramComesBeforeTheInstalledRuntime)
{
    const fs::path folder = root / L"Runtime" / L"131.0.2903.99";
    place(NIMBREL_FAKE_RUNTIME, folder / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll");
    RegisteredRuntime registered(L"131.0.2903.99", folder);
    // With both in place, loaded names the loader's copy, and the journal's first line shows which
    // of the two was started.
    use_loader();
    open();
    EXPECT_EQ(journal().rfind("environment loader ", 0), 0u) << journal();
}

// Without a usable runtime the user is told what is missing and where to get it.
TEST_F(PageViews, NoUsableRuntimeIsExplained)
{
    const fs::path folder = root / L"Runtime" / L"131.0.2903.99";
    const fs::path client = folder / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
    const struct {
        const char* name;
        // A function, so that files are placed after the loop has emptied the folders. The object
        // it returns keeps the registration for the length of the case; null means none was made.
        std::function<std::unique_ptr<RegisteredRuntime>()> arrange;
        std::vector<std::string> says;
    } cases[] = {
        {"nothing at all",
         [] { return std::unique_ptr<RegisteredRuntime>(); },
         {"no WebView2Loader.dll beside the program", "no runtime registered for this user or this computer"}},
        {"registered but not there",
         [&] { return std::make_unique<RegisteredRuntime>(L"131.0.2903.99", folder); },
         {"the runtime 131.0.2903.99 is registered, but " + path_text(client) + " is missing"}},
        {"a version of none",
         [&] { return std::make_unique<RegisteredRuntime>(L"0.0.0.0", folder); },
         {"no runtime registered for this user or this computer"}},
        {"a loader without its entry point",
         [&] {
             place(NIMBREL_FAKE_RUNTIME, program / L"WebView2Loader.dll");
             return std::unique_ptr<RegisteredRuntime>();
         },
         {"WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions"}},
        {"a runtime DLL of another kind",
         [&] {
             place(NIMBREL_FAKE_LOADER, client);
             return std::make_unique<RegisteredRuntime>(L"131.0.2903.99", folder);
         },
         {"is not a runtime this program knows how to start"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These calls throw if a file cannot be deleted, so the backend must have let go of a DLL
        // it refused in the case before.
        fs::remove_all(program);
        fs::remove_all(folder);
        fs::create_directories(program);
        const auto registered = c.arrange();
        const auto opened = open_page_views(program, data);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.kind(), ErrorKind::unsupported);
        EXPECT_NE(opened.error().find("Nimbrel needs the Microsoft Edge WebView2 Runtime"), std::string::npos);
        EXPECT_NE(opened.error().find(download), std::string::npos) << opened.error();
        for (const std::string& part : c.says)
            EXPECT_NE(opened.error().find(part), std::string::npos) << opened.error();
        EXPECT_FALSE(fs::exists(data)) << "nothing is made for a runtime that is not there";
    }
}

// A runtime that is there but will not start is told apart from none at all, and is
// given a second try.
TEST_F(PageViews, RuntimeThatFailsToStartIsTriedTwiceAndExplained)
{
    use_loader();
    // Taken before the backend starts, so that the journal outlives the failed attempts and both
    // can be counted.
    hold_loaded();
    {
        ScopedVariable failing(L"NIMBREL_FAKE_ENVIRONMENT", L"fail");
        const auto opened = open_page_views(program, data);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.kind(), ErrorKind::os);
        EXPECT_NE(opened.error().find("did not start, twice: "), std::string::npos) << opened.error();
        EXPECT_NE(opened.error().find("WebView2Loader.dll: the runtime could not start: "), std::string::npos);
        EXPECT_NE(opened.error().find("(os error 5)"), std::string::npos) << opened.error();
        EXPECT_NE(opened.error().find(download), std::string::npos);
        // A runtime that is present but broken must not bring the advice to install one.
        EXPECT_EQ(opened.error().find("Install the Evergreen"), std::string::npos) << "it is installed";
        EXPECT_EQ(count_of(journal(), "environment loader"), 2u) << journal();
    }
    {
        ScopedVariable failing(L"NIMBREL_FAKE_ENVIRONMENT", L"fail-once");
        const std::size_t before = count_of(journal(), "environment loader");
        open();
        // One attempt fails and the second succeeds, so two more lines are added to those of the
        // first block.
        EXPECT_EQ(count_of(journal(), "environment loader"), before + 2) << journal();
    }
}

// The loader's answer when nothing is installed is not a failure to start: no second
// try, and the text says to install the runtime.
TEST_F(PageViews, LoaderThatFindsNoRuntimeIsExplainedAsNoneInstalled)
{
    use_loader();
    hold_loaded();
    ScopedVariable none(L"NIMBREL_FAKE_ENVIRONMENT", L"none");
    const auto opened = open_page_views(program, data);
    ASSERT_FALSE(opened);
    // The kind is unsupported, where a runtime that fails to start gives os, so a caller can tell
    // the two apart.
    EXPECT_EQ(opened.kind(), ErrorKind::unsupported);
    EXPECT_NE(opened.error().find("Nimbrel needs the Microsoft Edge WebView2 Runtime"), std::string::npos);
    EXPECT_NE(opened.error().find("found no runtime installed"), std::string::npos) << opened.error();
    EXPECT_NE(opened.error().find("Install the Evergreen WebView2 Runtime from " + std::string(download)),
              std::string::npos);
    EXPECT_EQ(count_of(journal(), "environment loader"), 1u) << journal();
}

TEST_F(PageViews, RuntimesOlderThanTheFloorAreRefused)
{
    use_loader();
    const struct {
        const wchar_t* version;
        bool taken;
    } cases[] = {
        {L"113.0.1774.30", true},   {L"113.0.1774.31", true},  {L"131.0.2903.99", true},
        {L"114.0.0.0 beta", true},  {L"113.0.1774.29", false}, {L"113.0.1773.99", false},
        {L"112.0.9999.999", false}, {L"86.0.616.0", false},    {L"unknown", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.version));
        {
            // The inner block ends before unload, so the opened factory is destroyed while its DLL
            // is still loaded.
            ScopedVariable version(L"NIMBREL_FAKE_VERSION", c.version);
            auto opened = open_page_views(program, data);
            EXPECT_EQ(static_cast<bool>(opened), c.taken) << (opened ? "" : opened.error());
            if (!opened) {
                EXPECT_EQ(opened.kind(), ErrorKind::unsupported);
                EXPECT_NE(opened.error().find("needs the Microsoft Edge WebView2 Runtime 113.0.1774.30 or later, "
                                              "and the one here is " +
                                              narrow(c.version)),
                          std::string::npos)
                    << opened.error();
                EXPECT_NE(opened.error().find(download), std::string::npos);
            }
        }
        // A runtime once started stays loaded, refused or not; the test lets go of it.
        unload();
    }
}

// The real message box, closed from another thread once its text has been read.
TEST(PageViewFailure, MessageBoxShowsTheTextAndCloses)
{
    // What a machine with no runtime at all says.
    const fs::path nowhere = fs::temp_directory_path() / "nimbrel-webview2-nowhere";
    // Neither folder exists, so there is no loader to find; the test needs a machine on which no
    // runtime is registered either.
    const auto opened = open_page_views(nowhere / "program", nowhere / "data");
    ASSERT_FALSE(opened);
    const std::string text = opened.error();
    std::wstring shown;
    std::atomic<bool> found{false};
    // show_page_view_failure does not return until its box is closed, so the closing has to come
    // from another thread.
    std::thread closer([&] {
        // At most 500 tries with 20 ms between them, so about 10 seconds.
        for (int i = 0; i < 500 && !found; ++i) {
            // #32770 is the window class of Windows dialogs, message boxes included; the title
            // picks out the program's own.
            HWND box = ::FindWindowW(L"#32770", L"Nimbrel");
            if (box) {
                wchar_t buffer[1024] = L"";
                ::GetDlgItemTextW(box, 0xFFFF, buffer, 1024);
                // Written before found is set and read only after the join, so the string itself
                // needs no lock.
                shown = buffer;
                found = true;
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            ::Sleep(20);
        }
    });
    show_page_view_failure(text);
    // Must come before shown is read, and before the thread object is destroyed, since destroying
    // a thread that has not been joined ends the process.
    closer.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(narrow(shown), text);
}

}  // namespace
}  // namespace nimbrel::platform::win32
