// A stand-in for the web view runtime, built twice: as WebView2Loader.dll with the
// loader's entry point and as EmbeddedBrowserWebView.dll with the runtime's own. It
// makes an environment, controllers and views that write what they are asked into a
// journal, and lets a test act as the page: send a message, navigate, open a window,
// ask for a file. It also does what the real runtime does wrong by a careless host: a
// view paints its first frame with the background it had when it was made, white
// unless the environment variable or the controller's options said otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/webview2/com_object.hpp"
#include "platform/win32/webview2/interfaces.hpp"

using namespace nimbrel::platform::win32::webview2;

namespace {

// Everything noted since the DLL was loaded, one line per event. fake_journal hands out a pointer
// into this string.
std::string journal;

// Passing -1 makes Windows count the terminator: "ab" gives a size of 3, the string is made 2 long
// and the third byte written is the zero that already ends it. Null reads "(null)" so the journal
// can tell it from an empty text.
std::string utf8(const wchar_t* text)
{
    if (!text) return "(null)";
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

// For a whole program under test, the journal also goes to the file named by
// NIMBREL_FAKE_JOURNAL, line by line, so that a test outside the process can read it.
std::wstring environment(const wchar_t* name)
{
    // A value that does not fit makes the call return the size it needs, which is at least
    // MAX_PATH, so it reads as empty. Unset, empty and too long are thus the same to the callers.
    wchar_t value[MAX_PATH] = L"";
    const DWORD size = ::GetEnvironmentVariableW(name, value, MAX_PATH);
    return size > 0 && size < MAX_PATH ? std::wstring(value) : std::wstring();
}

// Adds a line to the journal in memory first, so that one is complete even when the file cannot be
// opened.
void note(const std::string& line)
{
    journal += line;
    journal += '\n';
    // Read once, at the first note; the variable has to be set before that and later changes have
    // no effect.
    static const std::wstring file = environment(L"NIMBREL_FAKE_JOURNAL");
    if (file.empty()) return;
    // Append access puts each write at the end of the file. The file is opened and closed for each
    // line and shared for reading and writing, so a test can read it while the program runs.
    const HANDLE out = ::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    // Line and line break go out in a single write, so a line is not split between two calls.
    const std::string text = line + '\n';
    DWORD written = 0;
    ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(out);
}

// The reverse of utf8, with the same allowance for the terminator. It stops at the first zero
// character, as the length is not passed.
std::wstring wide(const std::string& text)
{
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1) ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), size);
    return out;
}

// What the pages of a whole program under test say, from the file named by
// NIMBREL_FAKE_PAGE: one line per message, "LABEL DELAY-MS TEXT", sent by the view
// whose document script is for LABEL, DELAY-MS after it loaded.
struct ScriptedMessage {
    std::string label;
    UINT delay_ms = 0;
    std::wstring text;
};

// Reads the file anew at each call. A missing variable or file gives no messages, which leaves the
// pages silent.
std::vector<ScriptedMessage> scripted_messages()
{
    std::vector<ScriptedMessage> messages;
    const std::wstring file = environment(L"NIMBREL_FAKE_PAGE");
    if (file.empty()) return messages;
    const HANDLE in = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return messages;
    std::string all;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(in, buffer, sizeof buffer, &read, nullptr) && read > 0) all.append(buffer, read);
    ::CloseHandle(in);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        // The last line may lack a line break; it then ends with the file, and start = end + 1
        // goes past the size and ends the loop.
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find(' ');
        // For "hub 200 hello there" the spaces are at 3 and 7: the label is "hub", the delay is
        // the 3 characters from 4, "200", and the text is all that follows 8, inclusive. Spaces
        // within the text are kept. A line with fewer than two spaces is skipped.
        const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos) continue;
        messages.push_back(
            {line.substr(0, first),
             static_cast<UINT>(std::strtoul(line.substr(first + 1, second - first - 1).c_str(), nullptr, 10)),
             wide(line.substr(second + 1))});
    }
    return messages;
}

// Strings handed out over COM belong to the receiver, who frees them with CoTaskMemFree, so they
// must come from this allocator. Null means out of memory, which the getters turn into
// E_OUTOFMEMORY.
LPWSTR co_copy(const std::wstring& text)
{
    auto* out = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out) ::wcscpy(out, text.c_str());
    return out;
}

// Answers come later, from the message loop, as the runtime's do.
std::map<UINT_PTR, std::function<void()>> later_calls;
// Windows timers repeat, so this one is stopped before its function runs; each queued call runs
// once.
void CALLBACK run_later(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    // The entry is taken out of the map before the call, so the function can queue further calls
    // without disturbing the one running. What it captured is released when the node goes.
    auto node = later_calls.extract(id);
    if (!node.empty()) node.mapped()();
}
// Queues a function for the message loop of the calling thread. A thread that does not pump
// messages gets no answers.
void call_later(std::function<void()> function, UINT delay_ms = 0)
{
    // Without a window, Windows ignores the id passed and returns a new one, which is the key
    // run_later is given. Even a delay of 0 waits for the loop, so the caller has its return value
    // before the answer arrives.
    later_calls[::SetTimer(nullptr, 0, delay_ms, &run_later)] = std::move(function);
}

template <typename Main, typename... Also>
using Object = ComObject<Main, Also...>;

// A reference kept on an object of the other side.
template <typename I>
struct Ref {
    // May be null; both the constructor and the destructor allow for it.
    I* object = nullptr;
    Ref() = default;
    // Adds a reference of its own and leaves the caller's untouched, so a raw pointer passed in
    // still has to be released by whoever owned it.
    explicit Ref(I* o) : object(o)
    {
        if (object) object->AddRef();
    }
    // Copies are needed because std::function copies what a lambda captures and a growing vector
    // copies its elements. Each copy counts as one more reference.
    Ref(const Ref& other) : Ref(other.object) {}
    Ref& operator=(const Ref&) = delete;
    ~Ref()
    {
        if (object) object->Release();
    }
};

// Holds no values: a setter only journals its name and state, and get_Settings makes a new object
// at each call. A test checks the settings in the journal, not by reading them back.
class FakeSettings final : public Object<ICoreWebView2Settings5, ICoreWebView2Settings4, ICoreWebView2Settings3,
                                         ICoreWebView2Settings2, ICoreWebView2Settings> {
public:
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL on) override
    {
        return set("accelerator-keys", on);
    }
    HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL on) override { return set("pinch-zoom", on); }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL on) override { return set("web-messages", on); }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL on) override { return set("status-bar", on); }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) override { return set("dev-tools", on); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL on) override { return set("context-menus", on); }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL on) override { return set("zoom", on); }

private:
    // Any non-zero BOOL is written as 1, so "setting zoom 0" and "setting zoom 1" are the two
    // lines possible for a name.
    static HRESULT set(const char* name, BOOL on)
    {
        note(std::string("setting ") + name + " " + (on ? "1" : "0"));
        return S_OK;
    }
};

// Filled in by CreateWebResourceResponse and read directly by Navigate and fake_request, without
// going through COM.
class FakeResponse final : public Object<ICoreWebView2WebResourceResponse> {
public:
    int status = 0;
    std::wstring headers;
    std::string body;
};

// Describes a request by its address alone; the method is GET for all of them.
class FakeRequest final : public Object<ICoreWebView2WebResourceRequest> {
public:
    explicit FakeRequest(std::wstring uri) : m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return (*uri = co_copy(m_uri)) ? S_OK : E_OUTOFMEMORY; }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override
    {
        return (*method = co_copy(L"GET")) ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::wstring m_uri;
};

// Carries one request to the host's handlers and their response back. It owns a reference on each
// and drops both when it goes.
class FakeResourceArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit FakeResourceArgs(std::wstring uri) : m_request(new FakeRequest(std::move(uri))) {}
    ~FakeResourceArgs() override
    {
        m_request->Release();
        if (response) response->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override
    {
        // The receiver gets a reference of its own to release, while this object keeps the one it
        // was made with.
        m_request->AddRef();
        *request = m_request;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* given) override
    {
        // The new response is referenced before the old one is released, so setting the same
        // object twice does not destroy it in between. Null takes the answer back.
        if (given) given->AddRef();
        if (response) response->Release();
        // The cast relies on the response having been made by this DLL's environment, whose
        // responses are all FakeResponse objects.
        response = static_cast<FakeResponse*>(given);
        return S_OK;
    }
    // Stays null until a handler answers, which request's callers read as nothing having been
    // served.
    FakeResponse* response = nullptr;

private:
    FakeRequest* m_request;
};

// Handlers write their decision into `cancelled`, which starting reads once all have run; with
// several handlers the last one to write decides.
class FakeNavigationArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit FakeNavigationArgs(std::wstring uri) : m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return (*uri = co_copy(m_uri)) ? S_OK : E_OUTOFMEMORY; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override
    {
        cancelled = value;
        return S_OK;
    }
    BOOL cancelled = FALSE;

private:
    std::wstring m_uri;
};

// Works as the navigation arguments do: new_window reads `handled` after the handlers, and it
// stays FALSE when none claims the window.
class FakeNewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit FakeNewWindowArgs(std::wstring uri) : m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return (*uri = co_copy(m_uri)) ? S_OK : E_OUTOFMEMORY; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override
    {
        handled = value;
        return S_OK;
    }
    BOOL handled = FALSE;

private:
    std::wstring m_uri;
};

class FakeCompletedArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs> {
public:
    explicit FakeCompletedArgs(BOOL success) : m_success(success) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override
    {
        *success = m_success;
        return S_OK;
    }

private:
    BOOL m_success;
};

class FakeFile final : public Object<ICoreWebView2File> {
public:
    explicit FakeFile(std::wstring path) : m_path(std::move(path)) {}
    HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* path) override
    {
        return (*path = co_copy(m_path)) ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::wstring m_path;
};

// Stands for the files attached to a message. The paths are copied in, so the collection does not
// depend on the test's array.
class FakeFiles final : public Object<ICoreWebView2ObjectCollectionView> {
public:
    explicit FakeFiles(std::vector<std::wstring> paths) : m_paths(std::move(paths)) {}
    HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override
    {
        *count = static_cast<UINT32>(m_paths.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** value) override
    {
        // Index 2 of 2 files is already out of range and leaves the output untouched. A valid
        // index makes a new file object, whose only reference goes to the caller.
        if (index >= m_paths.size()) return E_INVALIDARG;
        *value = new FakeFile(m_paths[index]);
        return S_OK;
    }

private:
    std::vector<std::wstring> m_paths;
};

// A message is either a string or another JSON value, told apart by whether `text` is null. An
// empty string is still a string message, which is why m_is_text is kept beside m_text.
class FakeMessageArgs final
    : public Object<ICoreWebView2WebMessageReceivedEventArgs2, ICoreWebView2WebMessageReceivedEventArgs> {
public:
    FakeMessageArgs(std::wstring source, const wchar_t* text, std::wstring json, std::vector<std::wstring> files)
        : m_source(std::move(source)),
          m_is_text(text != nullptr),
          m_text(text ? text : L""),
          m_json(std::move(json)),
          m_files(std::move(files))
    {
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override
    {
        return (*source = co_copy(m_source)) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override
    {
        return (*json = co_copy(m_json)) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override
    {
        *text = nullptr;
        // Fails for a message that is not a string, as the real call does; the host then has to
        // read the JSON instead. The output was set to null before.
        if (!m_is_text) return E_INVALIDARG;
        return (*text = co_copy(m_text)) ? S_OK : E_OUTOFMEMORY;
    }
    // Gives a collection even when no files came along; its count is then 0.
    HRESULT STDMETHODCALLTYPE get_AdditionalObjects(ICoreWebView2ObjectCollectionView** objects) override
    {
        *objects = new FakeFiles(m_files);
        return S_OK;
    }

private:
    std::wstring m_source;
    bool m_is_text;
    std::wstring m_text;
    std::wstring m_json;
    std::vector<std::wstring> m_files;
};

class FakeFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit FakeFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : m_kind(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override
    {
        *kind = m_kind;
        return S_OK;
    }

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND m_kind;
};

class FakeView;
// The view that the exported fake_ functions act on as the page. A plain pointer without a
// reference, cleared by the view's own destructor.
FakeView* latest_view = nullptr;
// Never destroyed: a view may go after the DLL's statics, released by an answer that
// was still waiting when the test let go of the DLL.
std::vector<FakeView*>& live_views()
{
    static auto* views = new std::vector<FakeView*>();
    return *views;
}
// Whether the browser of the present environment has ended: its views and it answer
// nothing from then on.
bool browser_ended = false;
// What calls on a view or environment answer once the browser behind it has ended.
constexpr HRESULT browser_gone = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// Plays both sides of a page: the COM methods take what the host asks, and the plain ones below do
// what a page would and call the host's handlers. Handlers are kept by reference until
// drop_handlers or the end of the view.
class FakeView final : public Object<ICoreWebView2> {
public:
    FakeView()
    {
        // The newest view takes over as the page under test. Neither entry holds a reference, so
        // being listed does not keep a view alive.
        latest_view = this;
        live_views().push_back(this);
    }
    ~FakeView() override
    {
        // When the newest view goes, an older one does not step in; page actions find no view
        // until another is made.
        if (latest_view == this) latest_view = nullptr;
        auto& views = live_views();
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override
    {
        return keep(m_failed, handler, token);
    }
    HRESULT STDMETHODCALLTYPE Reload() override
    {
        if (m_dead) return browser_gone;
        note("reload");
        // Copied because Navigate assigns m_address from the pointer it is given, which would
        // otherwise point into that same string. A view that has not navigated yet has nothing to
        // reload and still succeeds.
        const std::wstring address = m_address;
        return address.empty() ? S_OK : Navigate(address.c_str());
    }
    // A process of the runtime ends under this view: every handler hears it.
    void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
    {
        // Only the end of the browser is final. After a renderer has ended or hung the view still
        // accepts Reload and Navigate, which is how a host recovers.
        if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) m_dead = true;
        auto* args = new FakeFailedArgs(kind);
        // A handler may drop the host's last reference to this view; this one keeps it until the
        // loop is done.
        Ref<FakeView> kept(this);
        // The handlers are copied since one of them may close the controller, and that empties
        // m_failed while the loop runs.
        const auto handlers = m_failed;
        for (const auto& handler : handlers) handler.object->Invoke(this, args);
        args->Release();
    }
    bool dead() const { return m_dead; }
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override
    {
        *settings = new FakeSettings();
        return S_OK;
    }
    // Runs a navigation in the runtime's order: the handlers may cancel it, the page is requested
    // through the host's own resource handler, scripted messages are queued, and completion is
    // reported later. S_OK says only that the navigation was accepted.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override
    {
        if (m_dead) return browser_gone;
        // Stored before the handlers are asked, so Reload goes to this address even when it was
        // cancelled.
        m_address = uri;
        note("navigate " + utf8(uri));
        // A cancelled navigation ends here: no request is made and no completion is reported.
        if (starting(uri)) {
            note("navigation cancelled");
            return S_OK;
        }
        FakeResourceArgs* args = request(uri);
        // Only status 200 counts as loaded. A 404 is journalled as "loaded 404" but completes with
        // success 0, while an address without a filter or an answer is journalled as "not loaded".
        const bool loaded = args && args->response && args->response->status == 200;
        note(args && args->response ? "loaded " + std::to_string(args->response->status) : std::string("not loaded"));
        if (args) args->Release();
        if (loaded) act_as_page(uri);
        // The page is ready some time after the navigation was asked for.
        Ref<FakeView> kept(this);
        // The captured reference keeps the view until the timer fires. If the controller was
        // closed meanwhile, the handler list is empty and only the journal line remains.
        call_later([kept, loaded] {
            note(std::string("navigation completed ") + (loaded ? "1" : "0"));
            auto* completed = new FakeCompletedArgs(loaded);
            for (auto& handler : kept.object->m_completed) handler.object->Invoke(kept.object, completed);
            completed->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) override
    {
        return keep(m_completed, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override
    {
        return keep(m_navigation, handler, token);
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override
    {
        note("script " + utf8(script));
        // Scripts are joined into one text that act_as_page searches for the window's label, so
        // the host has to add its script before it navigates.
        m_scripts += utf8(script);
        Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> kept(handler);
        // The host hears of success from the message loop, not inside this call. The id is the
        // same for every script.
        call_later([kept] { kept.object->Invoke(S_OK, L"script"); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override
    {
        if (m_dead) return browser_gone;
        note("post " + utf8(text));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override
    {
        return keep(m_messages, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override
    {
        return keep(m_new_windows, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override
    {
        return keep(m_resources, handler, token);
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override
    {
        // The context is journalled but plays no part in matching; request compares addresses
        // alone.
        note("filter " + utf8(uri) + " context " + std::to_string(context));
        m_filters.emplace_back(uri);
        return S_OK;
    }

    // What the page does.
    bool starting(const wchar_t* uri)
    {
        // The arguments start with one reference, held here. The decision is copied out before
        // Release, which may destroy them.
        auto* args = new FakeNavigationArgs(uri);
        for (auto& handler : m_navigation) handler.object->Invoke(this, args);
        const bool cancelled = args->cancelled;
        args->Release();
        return cancelled;
    }
    bool new_window(const wchar_t* uri)
    {
        // Same order as in starting: run the handlers, copy the result, then release.
        auto* args = new FakeNewWindowArgs(uri);
        for (auto& handler : m_new_windows) handler.object->Invoke(this, args);
        const bool handled = args->handled;
        args->Release();
        return handled;
    }
    // Null when no filter covers the address, as the runtime then asks the network.
    FakeResourceArgs* request(const wchar_t* uri)
    {
        const std::wstring address(uri);
        bool filtered = false;
        for (const auto& filter : m_filters) {
            const std::wstring prefix = filter.substr(0, filter.find(L'*'));
            filtered = filtered || (filter.back() == L'*' ? address.rfind(prefix, 0) == 0 : address == filter);
        }
        // Null differs from arguments with a null response: here the host was not asked at all,
        // there it was asked and gave nothing.
        if (!filtered) return nullptr;
        auto* args = new FakeResourceArgs(address);
        // Runs in the call itself, so the response has to be set before the handler returns. The
        // caller owns the returned arguments and releases them.
        for (auto& handler : m_resources) handler.object->Invoke(this, args);
        return args;
    }
    HRESULT message(FakeMessageArgs* args)
    {
        HRESULT result = S_OK;
        // With several handlers the last one's result is returned; with none it is S_OK.
        for (auto& handler : m_messages) result = handler.object->Invoke(this, args);
        return result;
    }
    // Sends the scripted messages meant for this view's window, as its page would, the
    // first time a page of that window loads (not again when it is reloaded or remade).
    void act_as_page(const wchar_t* uri)
    {
        // Shared by all views of the process, so a view made again for the same window finds its
        // label here and stays quiet.
        static std::vector<std::string> acted;
        // The check uses the labels as they were before this load. With two lines for "hub", the
        // first adds "hub" to `acted`, and the second must still be sent.
        const std::vector<std::string> before = acted;
        for (const auto& scripted : scripted_messages()) {
            // A view is recognised by its document script, which has to contain the label as a
            // first string argument: for "hub" the text searched is ("hub", with bracket, quotes
            // and comma.
            if (m_scripts.find("(\"" + scripted.label + "\",") == std::string::npos) continue;
            if (std::find(before.begin(), before.end(), scripted.label) != before.end()) continue;
            if (std::find(acted.begin(), acted.end(), scripted.label) == acted.end()) acted.push_back(scripted.label);
            Ref<FakeView> kept(this);
            call_later(
                [kept, source = std::wstring(uri), text = scripted.text] {
                    auto* args = new FakeMessageArgs(source, text.c_str(), L"", {});
                    kept.object->message(args);
                    args->Release();
                },
                scripted.delay_ms);
        }
    }
    // Releases the host's handlers, which may themselves hold on to host objects. Filters, scripts
    // and the address stay, but events no longer reach anyone.
    void drop_handlers()
    {
        m_failed.clear();
        m_navigation.clear();
        m_completed.clear();
        m_messages.clear();
        m_new_windows.clear();
        m_resources.clear();
    }

private:
    template <typename H>
    static HRESULT keep(std::vector<Ref<H>>& list, H* handler, EventRegistrationToken* token)
    {
        // Both are required; nothing is stored when either is null.
        if (!handler || !token) return E_POINTER;
        list.emplace_back(handler);
        // The token is the position counted from 1, so the first handler of each event gets 1 and
        // tokens of different events can be equal.
        token->value = static_cast<INT64>(list.size());
        return S_OK;
    }
    std::vector<Ref<ICoreWebView2ProcessFailedEventHandler>> m_failed;
    std::wstring m_address;
    // Set when the browser ends and not reset; the host has to make a new environment and view.
    bool m_dead = false;
    std::vector<Ref<ICoreWebView2NavigationStartingEventHandler>> m_navigation;
    std::vector<Ref<ICoreWebView2NavigationCompletedEventHandler>> m_completed;
    std::vector<Ref<ICoreWebView2WebMessageReceivedEventHandler>> m_messages;
    std::vector<Ref<ICoreWebView2NewWindowRequestedEventHandler>> m_new_windows;
    std::vector<Ref<ICoreWebView2WebResourceRequestedEventHandler>> m_resources;
    std::vector<std::wstring> m_filters;
    std::string m_scripts;
};

// Alpha comes first, then red, green and blue: opaque white is "255 255 255 255", opaque black
// "255 0 0 0".
std::string color_text(COREWEBVIEW2_COLOR c)
{
    return std::to_string(c.A) + " " + std::to_string(c.R) + " " + std::to_string(c.G) + " " + std::to_string(c.B);
}

// Owns one view and journals what the host does with it. Sizes, visibility and focus are not
// stored, so the journal is the one place to check them.
class FakeController final : public Object<ICoreWebView2Controller2, ICoreWebView2Controller> {
public:
    // A controller is visible from the start and paints at once.
    explicit FakeController(COREWEBVIEW2_COLOR background) : m_view(new FakeView())
    {
        // Written while the controller is being made, before the host receives it. A colour set
        // afterwards appears as a later "background" line and cannot change this one.
        note("first paint " + color_text(background));
    }
    // Drops only the controller's own reference; a host that kept the view from get_CoreWebView2
    // still has it.
    ~FakeController() override { m_view->Release(); }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override
    {
        note(std::string("visible ") + (visible ? "1" : "0"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override
    {
        // Left, top, right and bottom, so the last two are edges and not a width and height.
        note("bounds " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
             std::to_string(r.bottom));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override
    {
        note("focus " + std::to_string(reason));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        note("close");
        // As the runtime does: a closed view lets go of the host's handlers.
        m_view->drop_handlers();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override
    {
        m_view->AddRef();
        *view = m_view;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) override
    {
        note("background " + color_text(c));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override
    {
        note("parent moved");
        return S_OK;
    }

private:
    FakeView* m_view;
};

constexpr COREWEBVIEW2_COLOR white{255, 255, 255, 255};

// Options that have a background colour and host input only where the runtime is new
// enough (NIMBREL_FAKE_CONTROLLER_OPTIONS=old leaves both out).
class FakeOptions final : public Object<ICoreWebView2ControllerOptions4, ICoreWebView2ControllerOptions3,
                                        ICoreWebView2ControllerOptions2, ICoreWebView2ControllerOptions> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // An old runtime is imitated by refusing the two newer interfaces, with the output set to
        // null as COM requires. The variable is read at each query, so a test can change it
        // between controllers.
        if ((iid == ICoreWebView2ControllerOptions3::iid || iid == ICoreWebView2ControllerOptions4::iid) &&
            environment(L"NIMBREL_FAKE_CONTROLLER_OPTIONS") == L"old") {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) override
    {
        // Only stored here; the environment uses it when a controller is made with these options.
        background = c;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowHostInputProcessing(BOOL allow) override
    {
        host_input = allow != FALSE;
        return S_OK;
    }
    // Empty means that the host set no colour and the environment's background applies. A
    // transparent colour that was set is not the same as none.
    std::optional<COREWEBVIEW2_COLOR> background;
    bool host_input = false;
};

class FakeEnvironment;
// The environment end_browser acts on: the one made last. It holds no reference, and an
// environment clears it in its destructor only if a newer one has not taken its place.
FakeEnvironment* present_environment = nullptr;

class FakeEnvironment final
    : public Object<ICoreWebView2Environment10, ICoreWebView2Environment9, ICoreWebView2Environment8,
                    ICoreWebView2Environment7, ICoreWebView2Environment6, ICoreWebView2Environment5,
                    ICoreWebView2Environment4, ICoreWebView2Environment3, ICoreWebView2Environment2,
                    ICoreWebView2Environment> {
public:
    // The browser reads the variable once, when it starts.
    FakeEnvironment()
        : m_background(environment(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR") == L"0" ? COREWEBVIEW2_COLOR{0, 0, 0, 0}
                                                                                 : white)
    {
    }
    ~FakeEnvironment() override
    {
        if (present_environment == this) present_environment = nullptr;
    }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override
    {
        // A refused call returns its error at once and the handler is not called; only an accepted
        // one is answered from the message loop.
        if (!::IsWindow(parent)) return E_INVALIDARG;
        if (m_dead) return browser_gone;
        // Input goes to the runtime's process: the program never receives the last
        // input, so Windows refuses it the foreground.
        note("controller");
        // Journalled because controllers made without options have no way to let the host process
        // input.
        note("input to the runtime: foreground refused");
        return make_controller(handler, m_background);
    }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override
    {
        *options = new FakeOptions();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2ControllerWithOptions(HWND parent, ICoreWebView2ControllerOptions* options,
                                            ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override
    {
        if (!::IsWindow(parent) || !options) return E_INVALIDARG;
        if (m_dead) return browser_gone;
        // The cast relies on options made by CreateCoreWebView2ControllerOptions of this DLL.
        const auto& given = static_cast<FakeOptions&>(*options);
        // The parts appear only when set: opaque black with host input gives "controller with
        // options background 255 0 0 0 host-input 1".
        note("controller with options" + (given.background ? " background " + color_text(*given.background) : "") +
             (given.host_input ? " host-input 1" : ""));
        if (!given.host_input) note("input to the runtime: foreground refused");
        // A colour in the options wins over the one the environment read at its start, so the
        // first paint can be right without the variable.
        return make_controller(handler, given.background.value_or(m_background));
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override
    {
        // Lets a test pretend to be another runtime version; without the variable a fixed one is
        // given.
        const std::wstring asked = environment(L"NIMBREL_FAKE_VERSION");
        return (*version = co_copy(asked.empty() ? L"131.0.2903.99" : asked)) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override
    {
        auto* made = new FakeResponse();
        made->status = status;
        made->headers = headers ? headers : L"";
        // The stream is read to its end from where it stands, in pieces of up to 4096 bytes, so
        // the body no longer depends on it. No stream gives an empty body.
        if (content) {
            char buffer[4096];
            ULONG read = 0;
            while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0) made->body.append(buffer, read);
        }
        (void)reason;
        *response = made;
        return S_OK;
    }

private:
public:
    // Its browser ended: nothing more is made here.
    void end() { m_dead = true; }

private:
    static HRESULT make_controller(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler,
                                   COREWEBVIEW2_COLOR background)
    {
        // NIMBREL_FAKE_CONTROLLER=fail-once: the first controller fails, as one asked for
        // while a previous browser still holds the data folder does.
        static int made = 0;
        // The counter rises only in this mode, as && stops before it otherwise. It is shared by
        // all environments: the first attempt sees 0 and fails, the next sees 1 and succeeds.
        const bool fail = environment(L"NIMBREL_FAKE_CONTROLLER") == L"fail-once" && made++ == 0;
        // The host may release its handler as soon as the call returns; this reference keeps it
        // for the later answer.
        Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> kept(handler);
        call_later([kept, background, fail] {
            if (fail) {
                note("controller failed");
                kept.object->Invoke(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), nullptr);
                return;
            }
            // Made only when the answer is delivered, so "first paint" follows the "controller"
            // line by a turn of the message loop.
            auto* controller = new FakeController(background);
            kept.object->Invoke(S_OK, controller);
            // The host must have taken its own reference during Invoke; otherwise the controller
            // and its view end here.
            controller->Release();
        });
        return S_OK;
    }
    COREWEBVIEW2_COLOR m_background;
    bool m_dead = false;
};

// Ends the browser: every view hears it, and the environment answers nothing more.
void end_browser()
{
    note("browser ended");
    // The flag and the environment are changed before any view hears of it, since a handler may
    // ask for a new environment at once and must meet the held data folder.
    browser_ended = true;
    if (present_environment) present_environment->end();
    // A copy, because handlers may make or release views and so change the list during the loop.
    const auto views = live_views();
    for (FakeView* view : views) {
        view->AddRef();
        view->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
        view->Release();
    }
}

// Ends the renderer of every live view (one process serves them all), or has it hang.
void end_renderers(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
{
    note(kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ? "renderer ended" : "renderer hung");
    const auto views = live_views();
    for (FakeView* view : views) {
        // Views whose browser has ended were told so already and have no renderer left to lose.
        if (view->dead()) continue;
        view->AddRef();
        view->process_failed(kind);
        view->Release();
    }
}

// For a whole program under test: NIMBREL_FAKE_KILL names a file that, once written with
// "browser", "renderer" or "hang", ends that process; the file is then removed.
void CALLBACK watch_kill_file(HWND, UINT, UINT_PTR, DWORD)
{
    // Polled by a timer that make_environment starts. The name is read once.
    static const std::wstring file = environment(L"NIMBREL_FAKE_KILL");
    // Writing is not shared, so while the test still has the file open for writing this fails and
    // the next tick tries again. A missing file ends the tick the same way.
    const HANDLE in = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return;
    // One byte is spared for a terminator, so at most 31 are read; the length used below is the
    // count actually read.
    char text[32] = "";
    DWORD read = 0;
    ::ReadFile(in, text, sizeof text - 1, &read, nullptr);
    ::CloseHandle(in);
    ::DeleteFileW(file.c_str());
    const std::string what(text, read);
    // Only the beginning is compared, so a line break after the word does no harm. The file was
    // deleted before this, so one request acts once.
    if (what.rfind("browser", 0) == 0) end_browser();
    if (what.rfind("renderer", 0) == 0) end_renderers(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    if (what.rfind("hang", 0) == 0) end_renderers(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
}

// Both entry points end here, told apart by `how` in the journal. It decides at once whether the
// start will fail and delivers the result later through the handler.
HRESULT make_environment(const std::string& how, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    note("environment " + how);
    // NIMBREL_FAKE_ENVIRONMENT: "none" answers at once as the loader does when it finds
    // no runtime; "fail" fails every start later, "fail-once" only the first.
    const std::wstring mode = environment(L"NIMBREL_FAKE_ENVIRONMENT");
    // The one failure given as a return value: the handler is not called, and a held data folder
    // stays held for the next start.
    if (mode == L"none") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    static int starts = 0;
    // The first start after a browser ended fails, as the ended browser's data folder
    // is still held for a moment.
    const bool held = std::exchange(browser_ended, false);
    // The order matters: a start that fails because the folder is held does not reach starts++, so
    // "fail-once" still has its own failure to give. Otherwise its first start sees 0 and fails,
    // its second sees 1 and succeeds.
    const bool fail = held || mode == L"fail" || (mode == L"fail-once" && starts++ == 0);
    // Being static, this sets the timer once per process, at the first start that gets this far,
    // and on the thread that asked.
    static const bool watching =
        !environment(L"NIMBREL_FAKE_KILL").empty() && ::SetTimer(nullptr, 0, 100, &watch_kill_file) != 0;
    (void)watching;
    Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> kept(handler);
    call_later([kept, fail, held] {
        if (fail) {
            note(held ? "environment failed: the data folder is held" : "environment failed");
            // The two codes let the host tell a folder that is briefly held, a sharing violation,
            // from a plain failure, access denied.
            kept.object->Invoke(HRESULT_FROM_WIN32(held ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED), nullptr);
            return;
        }
        // Made inside the delayed call, so the background variable is read at this point and not
        // when the environment was asked for.
        auto* environment = new FakeEnvironment();
        present_environment = environment;
        kept.object->Invoke(S_OK, environment);
        // Leaves the host as the only owner; if it took no reference during Invoke, the
        // environment is destroyed here.
        environment->Release();
    });
    return S_OK;
}

}  // namespace

extern "C" {

#ifdef NIMBREL_FAKE_LOADER
// The loader's arguments are only journalled; of the options just their presence is noted, as 1 or
// 0.
__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(LPCWSTR browser_folder, LPCWSTR user_data, IUnknown* options,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    return make_environment("loader browser-folder=" + utf8(browser_folder) + " user-data=" + utf8(user_data) +
                                " options=" + (options ? "1" : "0"),
                            handler);
}
#else
// The runtime's own entry point takes different arguments, which are journalled under "runtime" so
// that a test can see which way the host came in.
__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running, int kind, LPCWSTR user_data, IUnknown* options,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    return make_environment(std::string("runtime check-running=") + (check_running ? "1" : "0") +
                                " kind=" + std::to_string(kind) + " user-data=" + utf8(user_data) +
                                " options=" + (options ? "1" : "0"),
                            handler);
}
#endif

// What a test reads and does.
__declspec(dllexport) const char* fake_journal()
{
    // The pointer is good until the next line is noted, which may move the string; a test should
    // copy the text before it does anything else.
    return journal.c_str();
}

// Ends the browser process, or the renderers (`hang`: they stop answering instead).
__declspec(dllexport) void fake_end_browser()
{
    // Runs the handlers in this call, so the host has heard by the time it returns.
    end_browser();
}

__declspec(dllexport) void fake_end_renderers(int hang)
{
    end_renderers(hang ? COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE
                       : COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
}

__declspec(dllexport) int fake_navigation(const wchar_t* uri)
{
    // Asks the handlers only and loads nothing. 1 means cancelled; 0 means allowed, or that there
    // is no view.
    return latest_view && latest_view->starting(uri) ? 1 : 0;
}

__declspec(dllexport) int fake_new_window(const wchar_t* uri)
{
    // 1 when the host took the window on itself, 0 when it did not or there is no view.
    return latest_view && latest_view->new_window(uri) ? 1 : 0;
}

// Returns the status (0 when nothing answered) and fills in the headers and body.
__declspec(dllexport) int fake_request(const wchar_t* uri, wchar_t* headers, int headers_size, char* body,
                                       int* body_size)
{
    // -1 means that the host was not asked, for want of a view or a matching filter; 0 means that
    // it was asked and gave no response. In both cases the buffers stay as they were.
    if (!latest_view) return -1;
    FakeResourceArgs* args = latest_view->request(uri);
    if (!args) return -1;
    int status = 0;
    if (args->response) {
        status = args->response->status;
        ::lstrcpynW(headers, args->response->headers.c_str(), headers_size);
        // body_size is the buffer's capacity on the way in and the bytes copied on the way out: a
        // body of 5000 with room for 4096 is cut to 4096. No terminator is added, as a body may
        // hold any bytes.
        const int size = static_cast<int>(std::min<std::size_t>(args->response->body.size(), *body_size));
        std::copy_n(args->response->body.data(), size, body);
        *body_size = size;
    }
    args->Release();
    return status;
}

// A message from a document at `source`: a string when `text` is given, else the JSON
// of any other value, with files attached.
__declspec(dllexport) HRESULT fake_message(const wchar_t* source, const wchar_t* text, const wchar_t* json,
                                           const wchar_t* const* files, int file_count)
{
    if (!latest_view) return E_UNEXPECTED;
    // A count of 0 gives no paths, whatever the array holds.
    std::vector<std::wstring> paths(files, files + file_count);
    auto* args = new FakeMessageArgs(source, text, json ? json : L"", std::move(paths));
    // Delivered within this call, unlike the scripted messages, so the test can check the host's
    // reaction as soon as it returns.
    const HRESULT result = latest_view->message(args);
    args->Release();
    return result;
}

}  // extern "C"
