// Page views on the WebView2 runtime: one environment for the program, one controller
// per window, the page served from the program's own files under its origin.
#include "platform/win32/page_view.hpp"

#include <commctrl.h>
#include <shlwapi.h>

#include <array>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/win32/com.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/webview2/callback.hpp"
#include "platform/win32/webview2/runtime.hpp"
#include "port/assets.hpp"
#include "support/texts.hpp"

namespace nimbrel::platform::win32 {

using namespace webview2;

namespace {

// The same policy as the Linux page: no frames, forms, plugins or base address, so
// nothing that is not ours can run beside the page.
constexpr const wchar_t* content_security_policy =
    L"default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; frame-src 'none'; "
    L"form-action 'none'; base-uri 'none'; object-src 'none'";

// Reports files dragged over the page with their paths. The browser keeps a dragged
// file's path from the page and hands it to the host only as a File posted with
// postMessageWithAdditionalObjects, which it allows on drop, so enter carries no paths.
constexpr const wchar_t* drop_script =
    LR"js((() => {
  const send = (phase, e, files) => {
    const ratio = window.devicePixelRatio || 1;
    const note = { drop: phase, x: Math.round(e.clientX * ratio), y: Math.round(e.clientY * ratio) };
    if (files) window.chrome.webview.postMessageWithAdditionalObjects(note, files);
    else window.chrome.webview.postMessage(note);
  };
  const carriesFiles = (e) => !!e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
  let depth = 0;
  addEventListener('dragenter', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    if (depth++ === 0) send('enter', e, []);
  }, true);
  addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    send('over', e);
  }, true);
  addEventListener('dragleave', (e) => {
    if (!carriesFiles(e) || depth === 0) return;
    if (--depth === 0) send('leave', e);
  }, true);
  addEventListener('drop', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    depth = 0;
    send('drop', e, Array.from(e.dataTransfer.files));
  }, true);
})();)js";

// Runs `function` from the thread's message loop, so an answer promised for later is
// never given from inside the call that asked for it.
thread_local std::map<UINT_PTR, std::function<void()>> later_calls;

void CALLBACK run_later(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    auto node = later_calls.extract(id);
    if (!node.empty()) node.mapped()();
}

void call_later(std::function<void()> function, UINT delay_ms = 0)
{
    const UINT_PTR id = ::SetTimer(nullptr, 0, delay_ms, &run_later);
    later_calls[id] = std::move(function);
}

// A quick restart of the runtime often fails once while the previous browser still
// holds the data folder; a controller asked for meanwhile fails the same way.
constexpr int creation_attempts = 5;
constexpr UINT first_retry_ms = 100;  // doubled after every failure: 0.1 s to 1.6 s, 3 s in all

std::wstring take_string(CoTaskString& text)
{
    return text ? std::wstring(text.get()) : std::wstring();
}

// "https://host/" of "https://host/index.html".
std::wstring origin_of(const std::wstring& address)
{
    const auto scheme_end = address.find(L"://");
    if (scheme_end == std::wstring::npos) return address;
    const auto path_start = address.find(L'/', scheme_end + 3);
    return path_start == std::wstring::npos ? address + L'/' : address.substr(0, path_start + 1);
}

bool under(const std::wstring& uri, const std::wstring& origin)
{
    return !origin.empty() && uri.compare(0, origin.size(), origin) == 0;
}

std::string hresult_error(const char* what, HRESULT result)
{
    return std::string(what) + ": " + hresult_text(result);
}

// What every view shares: the environment, and what starts it again when its browser
// process ends (a crash, an update, a user ending it), with the views asked for meanwhile.
struct Shared {
    ComPtr<ICoreWebView2Environment> environment;
    std::function<HRESULT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*)> restart;
    // Counts the environments: a browser's end is acted on once, by the first view told.
    int generation = 0;
    bool restarting = false;
    std::vector<std::function<void()>> waiting;  // creations that wait for the new environment
    std::string failure;                         // why there is none, once given up
};

// What the handlers of one view need; they outlive nothing but the controller.
struct ViewState {
    std::shared_ptr<Shared> shared;
    std::wstring origin;
    bool file_drops = false;
    PageViewEvents events;
    // Starts the environment again once, for the environment of that generation.
    std::function<void(int generation)> on_browser_exited;
    bool host_input = false;  // whether the controller was made with host input processing
};

std::optional<DropPhase> drop_phase_of(std::string_view name)
{
    if (name == "enter") return DropPhase::enter;
    if (name == "over") return DropPhase::over;
    if (name == "drop") return DropPhase::drop;
    if (name == "leave") return DropPhase::leave;
    return std::nullopt;
}

std::vector<std::string> dropped_paths(ICoreWebView2WebMessageReceivedEventArgs* args)
{
    std::vector<std::string> paths;
    const auto args2 = query<ICoreWebView2WebMessageReceivedEventArgs2>(args);
    if (!args2) return paths;
    ComPtr<ICoreWebView2ObjectCollectionView> objects;
    if (FAILED(args2->get_AdditionalObjects(objects.out())) || !objects) return paths;
    UINT32 count = 0;
    if (FAILED(objects->get_Count(&count))) return paths;
    for (UINT32 i = 0; i < count; ++i) {
        ComPtr<IUnknown> object;
        if (FAILED(objects->GetValueAtIndex(i, object.out()))) continue;
        const auto file = query<ICoreWebView2File>(object.get());
        CoTaskString path;
        if (file && SUCCEEDED(file->get_Path(path.out())) && path) paths.push_back(narrow(path.get()));
    }
    return paths;
}

HRESULT on_web_message(const ViewState& state, ICoreWebView2WebMessageReceivedEventArgs* args)
{
    CoTaskString source;
    if (FAILED(args->get_Source(source.out())) || !under(take_string(source), state.origin)) return S_OK;
    CoTaskString text;
    if (SUCCEEDED(args->TryGetWebMessageAsString(text.out()))) {
        if (state.events.on_message) state.events.on_message(narrow(take_string(text)));
        return S_OK;
    }
    // Not a string: the drop script's note, or nothing this program sends.
    if (!state.file_drops || !state.events.on_drop) return S_OK;
    CoTaskString json;
    if (FAILED(args->get_WebMessageAsJson(json.out()))) return S_OK;
    const auto note = nlohmann::json::parse(narrow(take_string(json)), nullptr, false);
    if (!note.is_object() || !note.contains("drop") || !note["drop"].is_string()) return S_OK;
    const auto phase = drop_phase_of(note["drop"].get<std::string>());
    if (!phase) return S_OK;
    POINT point{note.value("x", 0), note.value("y", 0)};
    std::vector<std::string> paths;
    if (*phase == DropPhase::drop) paths = dropped_paths(args);
    state.events.on_drop(*phase, paths, point);
    return S_OK;
}

HRESULT on_resource(const ViewState& state, ICoreWebView2WebResourceRequestedEventArgs* args)
{
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.out())) || !request) return S_OK;
    CoTaskString uri_text;
    if (FAILED(request->get_Uri(uri_text.out()))) return S_OK;
    const std::wstring uri = take_string(uri_text);
    if (!under(uri, state.origin)) return S_OK;
    std::wstring path = uri.substr(state.origin.size());
    path = path.substr(0, path.find_first_of(L"?#"));
    if (path.empty()) path = L"index.html";
    const Asset* asset = find_asset(narrow(path));
    ComPtr<IStream> content;
    std::wstring headers;
    int status = 404;
    const wchar_t* reason = L"Not Found";
    if (asset) {
        content.reset(::SHCreateMemStream(asset->bytes.data(), static_cast<UINT>(asset->bytes.size())));
        if (!content) return E_OUTOFMEMORY;
        headers = L"Content-Type: " + widen(asset->mime) + L"\r\nContent-Security-Policy: " + content_security_policy +
                  L"\r\nCache-Control: no-store";
        status = 200;
        reason = L"OK";
    } else {
        headers = L"Content-Type: text/plain; charset=utf-8";
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT made = state.shared->environment->CreateWebResourceResponse(content.get(), status, reason,
                                                                              headers.c_str(), response.out());
    if (FAILED(made)) return made;
    return args->put_Response(response.get());
}

class WebView2PageView final : public PageView {
public:
    WebView2PageView(std::shared_ptr<Shared> shared, HWND parent, ComPtr<ICoreWebView2Controller> controller,
                     ComPtr<ICoreWebView2> view, bool host_input)
        : m_shared(std::move(shared)),
          m_parent(parent),
          m_controller(std::move(controller)),
          m_view(std::move(view)),
          m_host_input(host_input)
    {
        ::SetWindowSubclass(m_parent, &follow_parent, subclass_id, reinterpret_cast<DWORD_PTR>(this));
    }
    ~WebView2PageView() override
    {
        ::RemoveWindowSubclass(m_parent, &follow_parent, subclass_id);
        // Closing drops the runtime's references to our handlers.
        m_controller->Close();
        m_view.reset();
        m_controller.reset();
    }

    void set_bounds(RECT bounds) override { m_controller->put_Bounds(bounds); }

    Result<void> post(std::string_view json) override
    {
        const HRESULT result = m_view->PostWebMessageAsString(widen(json).c_str());
        if (FAILED(result)) return error(ErrorKind::os, hresult_error("The page could not be sent a message", result));
        return success();
    }

    void focus() override { m_controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC); }
    bool input_reaches_host() const override { return m_host_input; }

private:
    static constexpr UINT_PTR subclass_id = 0x4e57;  // ours among the parent's subclasses

    // The runtime places its popups (a select's list, tooltips) and answers screen
    // readers from where it last heard the parent was: every move must be told.
    static LRESULT CALLBACK follow_parent(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                          DWORD_PTR self)
    {
        if (message == WM_WINDOWPOSCHANGED && !(reinterpret_cast<const WINDOWPOS*>(lparam)->flags & SWP_NOMOVE))
            reinterpret_cast<WebView2PageView*>(self)->m_controller->NotifyParentWindowPositionChanged();
        return ::DefSubclassProc(window, message, wparam, lparam);
    }

    std::shared_ptr<Shared> m_shared;
    HWND m_parent;
    ComPtr<ICoreWebView2Controller> m_controller;
    ComPtr<ICoreWebView2> m_view;
    bool m_host_input;
};

// Sets up a fresh controller's view: transparency, settings, the guards and the page's
// files; then shows it over the parent's client area.
Result<void> prepare(ICoreWebView2Controller* controller, ICoreWebView2* view, HWND parent,
                     const std::shared_ptr<ViewState>& state, const PageViewSetup& setup)
{
    if (setup.transparent) {
        const auto controller2 = query<ICoreWebView2Controller2>(controller);
        if (!controller2) return error(ErrorKind::unsupported, "This WebView2 Runtime cannot draw a transparent page");
        const HRESULT result = controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
        if (FAILED(result))
            return error(ErrorKind::os, hresult_error("The page could not be made transparent", result));
    }
    ComPtr<ICoreWebView2Settings> settings;
    HRESULT result = view->get_Settings(settings.out());
    if (FAILED(result) || !settings)
        return error(ErrorKind::os, hresult_error("The page's settings are out of reach", result));
    // Every runtime past the version floor has these.
    const auto settings3 = query<ICoreWebView2Settings3>(settings.get());
    const auto settings5 = query<ICoreWebView2Settings5>(settings.get());
    if (!settings3 || !settings5)
        return error(ErrorKind::unsupported, "This WebView2 Runtime cannot keep the browser's keys from the page");
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    // F5 and Ctrl+R would reload a page with unsaved edits, Ctrl+P and Ctrl+F open the
    // browser's print and find over it; a pinch would zoom a window sized for the page.
    settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    settings5->put_IsPinchZoomEnabled(FALSE);
#ifdef NDEBUG
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
#endif

    EventRegistrationToken token{};
    const auto navigation = callback<ICoreWebView2NavigationStartingEventHandler>(
        [state](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            CoTaskString uri;
            if (FAILED(args->get_Uri(uri.out())) || !under(take_string(uri), state->origin)) args->put_Cancel(TRUE);
            return S_OK;
        });
    const auto new_window = callback<ICoreWebView2NewWindowRequestedEventHandler>(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            // Handled with no window given: no window opens.
            args->put_Handled(TRUE);
            return S_OK;
        });
    const auto message = callback<ICoreWebView2WebMessageReceivedEventHandler>(
        [state](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            return on_web_message(*state, args);
        });
    const auto resource = callback<ICoreWebView2WebResourceRequestedEventHandler>(
        [state](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            return on_resource(*state, args);
        });
    // Hidden until its page is ready, so a window never shows a page half drawn.
    const auto completed = callback<ICoreWebView2NavigationCompletedEventHandler>(
        [state, shown = std::make_shared<ComPtr<ICoreWebView2Controller>>(query<ICoreWebView2Controller>(controller))](
            ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
            (*shown)->put_IsVisible(TRUE);
            if (state->events.on_loaded) state->events.on_loaded();
            return S_OK;
        });
    // The runtime's processes can end under the view: a renderer that ended or hangs is
    // replaced by loading the page again; a browser that ended takes every view with it,
    // and the factory starts another for every window.
    const auto failed = callback<ICoreWebView2ProcessFailedEventHandler>(
        [state, generation = state->shared->generation](ICoreWebView2* sender,
                                                        ICoreWebView2ProcessFailedEventArgs* args) {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            if (!args || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
            if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
                if (state->events.on_lost) state->events.on_lost(PageLoss::view_gone);
                if (state->on_browser_exited) state->on_browser_exited(generation);
            } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                       kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
                if (state->events.on_lost) state->events.on_lost(PageLoss::reloading);
                if (sender) sender->Reload();
            }
            return S_OK;
        });
    const std::wstring filter = state->origin + L"*";
    if (FAILED(result = view->add_NavigationStarting(navigation.get(), &token)) ||
        FAILED(result = view->add_NavigationCompleted(completed.get(), &token)) ||
        FAILED(result = view->add_ProcessFailed(failed.get(), &token)) ||
        FAILED(result = view->add_NewWindowRequested(new_window.get(), &token)) ||
        FAILED(result = view->add_WebMessageReceived(message.get(), &token)) ||
        FAILED(result = view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL)) ||
        FAILED(result = view->add_WebResourceRequested(resource.get(), &token)))
        return error(ErrorKind::os, hresult_error("The page's guards could not be set", result));

    RECT bounds{};
    ::GetClientRect(parent, &bounds);
    controller->put_IsVisible(FALSE);
    controller->put_Bounds(bounds);
    return success();
}

class WebView2Factory final : public PageViewFactory {
public:
    explicit WebView2Factory(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    void create(HWND parent, PageViewSetup setup, PageViewEvents events, Made done) override
    {
        auto state = std::make_shared<ViewState>();
        state->shared = m_shared;
        state->origin = origin_of(setup.address);
        state->file_drops = setup.file_drops;
        state->events = std::move(events);
        std::weak_ptr<Shared> weak = m_shared;
        state->on_browser_exited = [weak](int generation) {
            if (auto shared = weak.lock()) restart_environment(shared, generation);
        };
        attempt(std::move(state), parent, std::make_shared<const PageViewSetup>(std::move(setup)),
                std::make_shared<Made>(std::move(done)), 0);
    }

private:
    // Asks for a controller; a failure is tried again after a pause that doubles, and a
    // view asked for while the environment starts again waits for it.
    static void attempt(std::shared_ptr<ViewState> state, HWND parent, std::shared_ptr<const PageViewSetup> setup,
                        std::shared_ptr<Made> finish, int tries)
    {
        Shared& shared = *state->shared;
        if (shared.restarting) {
            shared.waiting.push_back(
                [state, parent, setup, finish, tries] { attempt(state, parent, setup, finish, tries); });
            return;
        }
        if (!shared.environment) {
            call_later([finish, text = shared.failure] { (*finish)(error(ErrorKind::os, text)); });
            return;
        }
        if (!::IsWindow(parent)) {
            call_later([finish] { (*finish)(error(ErrorKind::not_found, "The page view's window is gone")); });
            return;
        }
        const auto retry_or_fail = [state, parent, setup, finish, tries](std::string text) {
            if (tries + 1 < creation_attempts) {
                call_later([state, parent, setup, finish, tries] { attempt(state, parent, setup, finish, tries + 1); },
                           first_retry_ms << tries);
                return;
            }
            call_later([finish, text = std::move(text)] { (*finish)(error(ErrorKind::os, text)); });
        };
        const auto made = callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
            [state, finish, parent, setup, retry_or_fail](HRESULT result, ICoreWebView2Controller* raw) {
                if (FAILED(result) || !raw) {
                    retry_or_fail(hresult_error("The page view could not be made", result));
                    return S_OK;
                }
                raw->AddRef();
                ComPtr<ICoreWebView2Controller> controller(raw);
                ComPtr<ICoreWebView2> view;
                result = controller->get_CoreWebView2(view.out());
                if (FAILED(result) || !view) {
                    controller->Close();
                    (*finish)(error(ErrorKind::os, hresult_error("The page view has no page", result)));
                    return S_OK;
                }
                if (auto prepared = prepare(controller.get(), view.get(), parent, state, *setup); !prepared) {
                    controller->Close();
                    (*finish)(std::move(prepared).take_error());
                    return S_OK;
                }
                add_scripts_then_navigate(parent, std::move(controller), std::move(view), state, *setup, finish);
                return S_OK;
            });
        const HRESULT started =
            start_controller(shared.environment.get(), parent, setup->transparent, made.get(), state->host_input);
        if (FAILED(started)) retry_or_fail(hresult_error("The page view could not be made", started));
    }

    // Starts the environment again after its browser ended (try 1 to creation_attempts,
    // 0 asks for it), trying again after a pause that doubles; the views that wait are
    // then made, or told it failed.
    static void restart_environment(const std::shared_ptr<Shared>& shared, int generation, int tries = 0)
    {
        std::weak_ptr<Shared> weak = shared;
        if (tries == 0) {
            if (generation != shared->generation || shared->restarting) return;  // already under way
            shared->restarting = true;
            shared->environment.reset();
            // Started from the loop, once the windows have let go of their dead views
            // (their notices came first): the dead browser's data folder stays in use
            // while anything of it is held.
            call_later([weak, generation] {
                if (auto held = weak.lock()) restart_environment(held, generation, 1);
            });
            return;
        }
        const auto again = [weak, generation, tries](HRESULT result) {
            auto held = weak.lock();
            if (!held) return;
            if (tries < creation_attempts) {
                call_later(
                    [weak, generation, tries] {
                        if (auto shared = weak.lock()) restart_environment(shared, generation, tries + 1);
                    },
                    first_retry_ms << (tries - 1));
                return;
            }
            // Given up: every view that waits is told so.
            held->restarting = false;
            held->failure = hresult_error("The web view runtime did not start again", result);
            for (auto& waiting : std::exchange(held->waiting, {})) waiting();
        };
        const auto done = callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            [weak, again](HRESULT result, ICoreWebView2Environment* environment) {
                auto held = weak.lock();
                if (!held) return S_OK;
                if (FAILED(result) || !environment) {
                    again(FAILED(result) ? result : E_FAIL);
                    return S_OK;
                }
                environment->AddRef();
                held->environment.reset(environment);
                held->generation++;
                held->restarting = false;
                for (auto& waiting : std::exchange(held->waiting, {})) waiting();
                return S_OK;
            });
        const HRESULT started = shared->restart ? shared->restart(done.get()) : E_UNEXPECTED;
        if (FAILED(started)) again(started);
    }

    // A transparent view is given its background in the controller's options where the
    // runtime takes it there, so that not even its first frame is painted white; older
    // runtimes have it from the environment variable set before the environment started.
    //
    // Input is let through to the host where the runtime allows it: by default it goes to
    // the runtime's own process, so ours is never the one that received the last input,
    // and Windows then refuses it the foreground and lets a program it starts open behind
    // the others.
    static HRESULT start_controller(ICoreWebView2Environment* environment, HWND parent, bool transparent,
                                    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* made, bool& host_input)
    {
        host_input = false;
        if (const auto environment10 = query<ICoreWebView2Environment10>(environment)) {
            ComPtr<ICoreWebView2ControllerOptions> options;
            if (SUCCEEDED(environment10->CreateCoreWebView2ControllerOptions(options.out())) && options) {
                bool used = false;
                const auto options3 = query<ICoreWebView2ControllerOptions3>(options.get());
                if (transparent && options3)
                    used = SUCCEEDED(options3->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0})) || used;
                if (const auto options4 = query<ICoreWebView2ControllerOptions4>(options.get()))
                    host_input = SUCCEEDED(options4->put_AllowHostInputProcessing(TRUE));
                used = used || host_input;
                if (used) return environment10->CreateCoreWebView2ControllerWithOptions(parent, options.get(), made);
            }
        }
        return environment->CreateCoreWebView2Controller(parent, made);
    }

    // The host's script must be in place before the page's first script runs, so the
    // page is asked for only once the runtime has taken every script.
    static void add_scripts_then_navigate(HWND parent, ComPtr<ICoreWebView2Controller> controller,
                                          ComPtr<ICoreWebView2> view, std::shared_ptr<ViewState> state,
                                          const PageViewSetup& setup, std::shared_ptr<Made> finish)
    {
        std::vector<std::wstring> scripts{widen(setup.document_start_script)};
        if (setup.file_drops) scripts.emplace_back(drop_script);
        auto pending = std::make_shared<std::size_t>(scripts.size());
        auto failed = std::make_shared<HRESULT>(S_OK);
        auto owned = std::make_shared<std::pair<ComPtr<ICoreWebView2Controller>, ComPtr<ICoreWebView2>>>(
            std::move(controller), std::move(view));
        const std::wstring address = setup.address;
        auto added = callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            [parent, pending, failed, owned, state, address, finish](HRESULT result, LPCWSTR) {
                if (FAILED(result)) *failed = result;
                if (--*pending != 0) return S_OK;
                auto& [controller, view] = *owned;
                if (SUCCEEDED(*failed)) *failed = view->Navigate(address.c_str());
                if (FAILED(*failed)) {
                    controller->Close();
                    (*finish)(error(ErrorKind::os, hresult_error("The page could not be shown", *failed)));
                    return S_OK;
                }
                (*finish)(std::unique_ptr<PageView>(new WebView2PageView(state->shared, parent, std::move(controller),
                                                                         std::move(view), state->host_input)));
                return S_OK;
            });
        ICoreWebView2* target = owned->second.get();
        for (const std::wstring& script : scripts) {
            const HRESULT result = target->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get());
            if (FAILED(result)) added->Invoke(result, nullptr);
        }
    }

    std::shared_ptr<Shared> m_shared;
};

// Waits for the environment, running the thread's messages meanwhile: the runtime
// answers through them.
Result<ComPtr<ICoreWebView2Environment>> make_environment(const Runtime& runtime,
                                                          const std::filesystem::path& user_data_folder)
{
    struct Outcome {
        bool done = false;
        HRESULT result = E_FAIL;
        ComPtr<ICoreWebView2Environment> environment;
    };
    auto outcome = std::make_shared<Outcome>();
    const auto handler = callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [outcome](HRESULT result, ICoreWebView2Environment* environment) {
            outcome->done = true;
            outcome->result = result;
            if (environment) {
                environment->AddRef();
                outcome->environment.reset(environment);
            }
            return S_OK;
        });
    const HRESULT started = runtime.start(user_data_folder.c_str(), handler.get());
    // The loader's documented answer when it finds no runtime installed.
    if (started == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return error(ErrorKind::not_found, "it found no runtime installed for this user or this computer");
    if (FAILED(started)) return error(ErrorKind::os, hresult_error("the runtime did not start", started));
    const ULONGLONG deadline = ::GetTickCount64() + 60'000;
    while (!outcome->done) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return error(ErrorKind::os, "the runtime did not answer within a minute");
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        MSG message;
        while (!outcome->done && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    if (FAILED(outcome->result) || !outcome->environment)
        return error(ErrorKind::os, hresult_error("the runtime could not start", outcome->result));
    return std::move(outcome->environment);
}

// "113.0.1774.30", perhaps followed by a channel's name, as four numbers.
std::optional<std::array<unsigned long, 4>> version_numbers(const std::string& text)
{
    std::array<unsigned long, 4> numbers{};
    const char* at = text.c_str();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0 && *at++ != '.') return std::nullopt;
        if (*at < '0' || *at > '9') return std::nullopt;
        char* end = nullptr;
        numbers[i] = std::strtoul(at, &end, 10);
        at = end;
    }
    return numbers;
}

// Older runtimes lack interfaces the views rely on (the dropped files' paths, the
// browser's keys turned off), and would fail later and less clearly.
Result<void> check_version(ICoreWebView2Environment* environment)
{
    CoTaskString version;
    std::string text = "an unknown version";
    if (SUCCEEDED(environment->get_BrowserVersionString(version.out())) && version) text = narrow(version.get());
    const auto numbers = version_numbers(text);
    if (!numbers || *numbers < *version_numbers(webview2::oldest_runtime))
        return error(ErrorKind::unsupported, webview2::outdated_runtime_text(text));
    return success();
}

}  // namespace

Result<std::unique_ptr<PageViewFactory>> open_page_views(const std::filesystem::path& program_folder,
                                                         const std::filesystem::path& user_data_folder)
{
    if (auto com = ensure_com(); !com) return std::move(com).take_error();
    auto runtime = find_loader(program_folder);
    if (!runtime && runtime.kind() == ErrorKind::not_found) runtime = find_fixed_runtime();
    if (!runtime && runtime.kind() == ErrorKind::not_found) runtime = find_installed_runtime();
    if (!runtime) {
        const bool nothing = runtime.kind() == ErrorKind::not_found;
        return error(
            ErrorKind::unsupported,
            webview2::missing_runtime_text(nothing ? "no WebView2Loader.dll beside the program, and " + runtime.error()
                                                   : runtime.error()));
    }
    std::error_code failure;
    std::filesystem::create_directories(user_data_folder, failure);
    if (failure)
        return error(ErrorKind::io, "The web view's data folder " + path_text(user_data_folder) +
                                        " could not be made: " + failure.message());
    // Read by the browser when it starts: a view's first frames are transparent instead
    // of white, which a background set once the view exists comes too late to prevent.
    // Every page paints its own background, so opaque windows lose nothing.
    ::SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", L"0");
    auto environment = make_environment(*runtime, user_data_folder);
    // A runtime that is there but fails to start (an update under way, a busy data
    // folder) often starts at the second try.
    if (!environment && environment.kind() != ErrorKind::not_found)
        environment = make_environment(*runtime, user_data_folder);
    if (!environment) {
        const std::string detail = runtime->description + ": " + environment.error();
        if (environment.kind() == ErrorKind::not_found)
            return error(ErrorKind::unsupported, webview2::missing_runtime_text(detail));
        return error(ErrorKind::os, webview2::failed_runtime_text(detail));
    }
    // The runtime keeps threads and calls into its code for as long as the process runs,
    // as its own loader expects: unloading it under them would crash, so it stays, even
    // when it turns out to be too old.
    runtime->module.release();
    if (auto recent = check_version(environment->get()); !recent) return std::move(recent).take_error();
    auto shared = std::make_shared<Shared>();
    shared->environment = std::move(*environment);
    shared->restart = [start = runtime->start,
                       folder = user_data_folder](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
        return start(folder.c_str(), handler);
    };
    return std::unique_ptr<PageViewFactory>(new WebView2Factory(std::move(shared)));
}

void show_page_view_failure(const std::string& text)
{
    ::MessageBoxW(nullptr, widen(text).c_str(), L"Nimbrel", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace nimbrel::platform::win32

namespace nimbrel::platform::win32::webview2 {

std::string missing_runtime_text(const std::string& detail)
{
    return filled(tr("Nimbrel needs the Microsoft Edge WebView2 Runtime to show its windows, and cannot use one here: "
                     "%s.\n\nInstall the Evergreen WebView2 Runtime from %s and start Nimbrel again."),
                  {detail, runtime_download});
}

std::string failed_runtime_text(const std::string& detail)
{
    return filled(tr("The Microsoft Edge WebView2 Runtime that Nimbrel shows its windows with did not start, twice: "
                     "%s.\n\nStart Nimbrel again. If it keeps failing, repair or reinstall the Evergreen WebView2 "
                     "Runtime from %s."),
                  {detail, runtime_download});
}

std::string outdated_runtime_text(const std::string& version)
{
    return filled(tr("Nimbrel needs the Microsoft Edge WebView2 Runtime %s or later, and the one here is %s.\n\nUpdate "
                     "it from %s and start Nimbrel again."),
                  {oldest_runtime, version, runtime_download});
}

}  // namespace nimbrel::platform::win32::webview2
