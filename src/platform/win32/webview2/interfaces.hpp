/*
 * Describes the WebView2 runtime's objects at the binary level, so that a call through one of
 * these types lands on the runtime's own method. Control starts at an entry point declared at the
 * end, which reports an environment to a completed handler; the environment reports a controller
 * the same way, and the controller hands out the view. The view gives its settings, takes event
 * handlers and passes messages both ways; the runtime calls each handler's Invoke with the objects
 * it needs. A numbered interface derives from the one before it, so its table is the older table
 * with new entries at the end.
 */
#pragma once

// The web view runtime's COM interfaces, declared by us: only what the program calls.
// A method's place in the virtual table is its place in the published interface
// definition, inherited interfaces first; a method we never call still takes its
// place as a placeholder of the same name that only answers E_NOTIMPL. The order is
// checked by tests/win32/webview2/vtable_test.cpp.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <eventtoken.h>
#include <objidl.h>
#include <unknwn.h>

namespace nimbrel::platform::win32::webview2 {

// Keeps a slot we never call.
#define NIMBREL_WV2_SLOT(name)               \
    virtual HRESULT STDMETHODCALLTYPE name() \
    {                                        \
        return E_NOTIMPL;                    \
    }

// A pointer needs only the type's name, so handlers can mention the view, controller and
// environment that are defined further down.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceResponse;

// The order of the members is the layout the runtime reads, alpha first: opaque red is {255, 255,
// 0, 0}.
struct COREWEBVIEW2_COLOR {
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

// Four BYTE members leave no padding. Adding or widening one stops the build here instead of
// changing what put_DefaultBackgroundColor passes.
static_assert(sizeof(COREWEBVIEW2_COLOR) == 4, "passed by value as four bytes");

// The numbers are written out because only the number crosses to the runtime, never the name.
enum COREWEBVIEW2_MOVE_FOCUS_REASON { COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0 };
// With this context a filter selects requests by address alone, whatever kind of resource they ask
// for.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT { COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0 };
// Each enumeration on one line, as the declaration check reads it.
// clang-format off
enum COREWEBVIEW2_PROCESS_FAILED_KIND { COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2 };
// clang-format on

// Completion handlers and event handlers: what the runtime calls back.

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    // A static member takes no room in the object or its virtual table. Generic code reads it as
    // `Interface::iid`, both to answer QueryInterface and to ask for a type; a wrong digit makes
    // the two sides fail to recognise each other. In a derived interface it hides the inherited
    // one, so each type names its own identifier.
    static constexpr GUID iid{0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
    // IUnknown fills indexes 0 to 2 of the table, so Invoke is index 3. Callback takes both
    // parameter types from this signature, and its helper matches exactly two parameters. Look at
    // `result` before using `environment`, and take a reference to keep the object after the call
    // returns.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* environment) = 0;
};

// Serves both ways of making a controller, with and without options.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    static constexpr GUID iid{0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* controller) = 0;
};

// Adding a script is asynchronous: this call tells that it is registered. A navigation started
// earlier may create its document before the script is in place.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    static constexpr GUID iid{0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};

// The text getters return memory that the caller frees with CoTaskMemFree, as is usual for COM
// strings handed out through an LPWSTR*.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    static constexpr GUID iid{0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
    // The address of the document that posted the message, which lets a handler tell one sender
    // from another.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    // Works for any message, but a string comes back in JSON form: a posted hi reads as "hi" with
    // its quotes, while TryGetWebMessageAsString gives the bare two letters.
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
    // Fails when the page posted something other than a string, so the HRESULT decides whether
    // `text` may be read.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};

// Elements come out untyped, because one collection can hold different kinds of object.
struct ICoreWebView2ObjectCollectionView : IUnknown {
    static constexpr GUID iid{0x0f36fd87, 0x4f69, 0x4415, {0x98, 0xda, 0x88, 0x8f, 0x89, 0xfb, 0x9a, 0x33}};
    virtual HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) = 0;
    // Valid indexes run from 0 to count - 1. The caller owns the reference it receives and asks it
    // for a concrete interface, such as ICoreWebView2File, through QueryInterface.
    virtual HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** value) = 0;
};

// Reached by asking the original arguments object for this identifier. A runtime that predates it
// answers no, and `query` then gives null.
struct ICoreWebView2WebMessageReceivedEventArgs2 : ICoreWebView2WebMessageReceivedEventArgs {
    static constexpr GUID iid{0x06fc7ab7, 0xc90c, 0x4297, {0x93, 0x89, 0x33, 0xca, 0x01, 0xcf, 0x6d, 0x5e}};
    // Index 6: three entries from IUnknown and three from the base come first.
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalObjects(ICoreWebView2ObjectCollectionView** objects) = 0;
};

// Stands for a File object that the page sent along with a message; it gives the host the path on
// disk, which script itself does not see.
struct ICoreWebView2File : IUnknown {
    static constexpr GUID iid{0xf2c19559, 0x6bc1, 0x4583, {0xa7, 0x57, 0x90, 0x02, 0x1b, 0xe9, 0xaf, 0xec}};
    virtual HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* path) = 0;
};

// `sender` and `args` are lent for the length of the call; a handler that needs either later must
// take its own reference.
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    static constexpr GUID iid{0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// The decision to cancel belongs inside Invoke, since the navigation goes on once the handler
// returns.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    static constexpr GUID iid{0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    // These four take indexes 4 to 7, which puts put_Cancel at 8. To start calling a placeholder,
    // give it its full published parameters in the same position: on a runtime object the call
    // goes through the runtime's table, not to the body written here.
    NIMBREL_WV2_SLOT(get_IsUserInitiated)
    NIMBREL_WV2_SLOT(get_IsRedirected)
    NIMBREL_WV2_SLOT(get_RequestHeaders)
    NIMBREL_WV2_SLOT(get_Cancel)
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    // Nothing follows it here, but an interface derived from this one would begin after it, so it
    // still has to be counted.
    NIMBREL_WV2_SLOT(get_NavigationId)
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    static constexpr GUID iid{0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// The event is raised for failed navigations too, so its arrival alone does not mean that the page
// loaded.
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    static constexpr GUID iid{0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
    // Windows BOOL is a four-byte integer, so a C++ bool cannot be passed for this pointer.
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) = 0;
    NIMBREL_WV2_SLOT(get_WebErrorStatus)
    NIMBREL_WV2_SLOT(get_NavigationId)
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    static constexpr GUID iid{0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// Setting Handled without supplying a new window keeps the runtime from opening a popup of its
// own; the handler can then deal with the address itself.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    static constexpr GUID iid{0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    // Two entries that bring put_Handled to index 6: get_Uri is 3, and these are 4 and 5.
    NIMBREL_WV2_SLOT(put_NewWindow)
    NIMBREL_WV2_SLOT(get_NewWindow)
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    NIMBREL_WV2_SLOT(get_Handled)
    NIMBREL_WV2_SLOT(get_IsUserInitiated)
    NIMBREL_WV2_SLOT(GetDeferral)
    NIMBREL_WV2_SLOT(get_WindowFeatures)
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    static constexpr GUID iid{0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// Through this declaration a handler can tell requests apart by address and method, but cannot
// read their body or headers.
struct ICoreWebView2WebResourceRequest : IUnknown {
    static constexpr GUID iid{0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    // Holds index 4 between the two getters in use, get_Uri at 3 and get_Method at 5.
    NIMBREL_WV2_SLOT(put_Uri)
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
    NIMBREL_WV2_SLOT(put_Method)
    NIMBREL_WV2_SLOT(get_Content)
    NIMBREL_WV2_SLOT(put_Content)
    NIMBREL_WV2_SLOT(get_Headers)
};

// Used as a token: the environment creates it and put_Response hands it back. It therefore
// declares nothing beyond IUnknown; calling its own methods, or deriving from it, first needs them
// declared in order.
struct ICoreWebView2WebResourceResponse : IUnknown {
    static constexpr GUID iid{0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    static constexpr GUID iid{0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
    // Hands out a new reference, which the caller must release.
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    // Leaving the response unset lets the request carry on as if there were no handler.
    NIMBREL_WV2_SLOT(get_Response)
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
    // With GetDeferral only a placeholder, an answer has to be set before Invoke returns.
    NIMBREL_WV2_SLOT(GetDeferral)
    NIMBREL_WV2_SLOT(get_ResourceContext)
};

// Called only for requests that match a filter added to the view with
// AddWebResourceRequestedFilter.
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    static constexpr GUID iid{0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    static constexpr GUID iid{0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
    // The runtime knows more kinds than the three enumerated above, so code that switches on
    // `kind` needs a default branch.
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    static constexpr GUID iid{0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// The objects the runtime makes.

struct ICoreWebView2Settings : IUnknown {
    static constexpr GUID iid{0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
    // Settings come as getter and setter pairs starting at index 3, so the nth setter is at 2n +
    // 2: put_IsWebMessageEnabled, the second, is at 6. A changed setting generally takes effect at
    // the next navigation, so set it before the first one.
    NIMBREL_WV2_SLOT(get_IsScriptEnabled)
    NIMBREL_WV2_SLOT(put_IsScriptEnabled)
    NIMBREL_WV2_SLOT(get_IsWebMessageEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) = 0;
    NIMBREL_WV2_SLOT(get_AreDefaultScriptDialogsEnabled)
    NIMBREL_WV2_SLOT(put_AreDefaultScriptDialogsEnabled)
    NIMBREL_WV2_SLOT(get_IsStatusBarEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
    // Fifth pair, indexes 11 and 12.
    NIMBREL_WV2_SLOT(get_AreDevToolsEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
    NIMBREL_WV2_SLOT(get_AreDefaultContextMenusEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    NIMBREL_WV2_SLOT(get_AreHostObjectsAllowed)
    NIMBREL_WV2_SLOT(put_AreHostObjectsAllowed)
    NIMBREL_WV2_SLOT(get_IsZoomControlEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
    // The last pair ends the table at index 20, which is where Settings2 takes over.
    NIMBREL_WV2_SLOT(get_IsBuiltInErrorPageEnabled)
    NIMBREL_WV2_SLOT(put_IsBuiltInErrorPageEnabled)
};

// Has no callable method of its own; it is here so that Settings3 starts at index 23 and not 21.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    static constexpr GUID iid{0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}};
    NIMBREL_WV2_SLOT(get_UserAgent)
    NIMBREL_WV2_SLOT(put_UserAgent)
};

// Covers browser shortcuts such as reload, find and print, which the base settings have no switch
// for.
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    static constexpr GUID iid{0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
    NIMBREL_WV2_SLOT(get_AreBrowserAcceleratorKeysEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;
};

// Its four entries, 25 to 28, keep the place of the pair in Settings5.
struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
    static constexpr GUID iid{0xcb56846c, 0x4168, 0x4d53, {0xb0, 0x4f, 0x03, 0xb6, 0xd6, 0x79, 0x6f, 0xf2}};
    NIMBREL_WV2_SLOT(get_IsPasswordAutosaveEnabled)
    NIMBREL_WV2_SLOT(put_IsPasswordAutosaveEnabled)
    NIMBREL_WV2_SLOT(get_IsGeneralAutofillEnabled)
    NIMBREL_WV2_SLOT(put_IsGeneralAutofillEnabled)
};

// Pinch zoom is a separate switch from put_IsZoomControlEnabled, so turning off only one of them
// leaves the other way of zooming working.
struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
    static constexpr GUID iid{0x183e7052, 0x1d03, 0x43a0, {0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39}};
    NIMBREL_WV2_SLOT(get_IsPinchZoomEnabled)
    virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2 : IUnknown {
    static constexpr GUID iid{0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
    // Returns the base interface; the later settings are reached from it by QueryInterface, each
    // of which may be refused by an older runtime.
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    NIMBREL_WV2_SLOT(get_Source)
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    NIMBREL_WV2_SLOT(NavigateToString)
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    // The token filled in by add_NavigationStarting is what this call would take to unregister the
    // handler. The nine entries that end with remove_HistoryChanged's neighbours must stay in
    // pairs, since add_NavigationCompleted is counted from them.
    NIMBREL_WV2_SLOT(remove_NavigationStarting)
    NIMBREL_WV2_SLOT(add_ContentLoading)
    NIMBREL_WV2_SLOT(remove_ContentLoading)
    NIMBREL_WV2_SLOT(add_SourceChanged)
    NIMBREL_WV2_SLOT(remove_SourceChanged)
    NIMBREL_WV2_SLOT(add_HistoryChanged)
    NIMBREL_WV2_SLOT(remove_HistoryChanged)
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                              EventRegistrationToken* token) = 0;
    NIMBREL_WV2_SLOT(remove_NavigationCompleted)
    NIMBREL_WV2_SLOT(add_FrameNavigationStarting)
    NIMBREL_WV2_SLOT(remove_FrameNavigationStarting)
    NIMBREL_WV2_SLOT(add_FrameNavigationCompleted)
    NIMBREL_WV2_SLOT(remove_FrameNavigationCompleted)
    NIMBREL_WV2_SLOT(add_ScriptDialogOpening)
    NIMBREL_WV2_SLOT(remove_ScriptDialogOpening)
    NIMBREL_WV2_SLOT(add_PermissionRequested)
    NIMBREL_WV2_SLOT(remove_PermissionRequested)
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                        EventRegistrationToken* token) = 0;
    NIMBREL_WV2_SLOT(remove_ProcessFailed)
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    // The id given to the completed handler is what this would take.
    NIMBREL_WV2_SLOT(RemoveScriptToExecuteOnDocumentCreated)
    NIMBREL_WV2_SLOT(ExecuteScript)
    NIMBREL_WV2_SLOT(CapturePreview)
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    // Same direction as PostWebMessageAsString, host to page, but the page would receive a parsed
    // value instead of a string.
    NIMBREL_WV2_SLOT(PostWebMessageAsJson)
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;
    // The page to host direction. Register before navigating, or messages from an early script
    // find no listener; they also need put_IsWebMessageEnabled to be on.
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    // Nine entries, indexes 35 to 43, so that add_NewWindowRequested falls on 44.
    NIMBREL_WV2_SLOT(remove_WebMessageReceived)
    NIMBREL_WV2_SLOT(CallDevToolsProtocolMethod)
    NIMBREL_WV2_SLOT(get_BrowserProcessId)
    NIMBREL_WV2_SLOT(get_CanGoBack)
    NIMBREL_WV2_SLOT(get_CanGoForward)
    NIMBREL_WV2_SLOT(GoBack)
    NIMBREL_WV2_SLOT(GoForward)
    NIMBREL_WV2_SLOT(GetDevToolsProtocolEventReceiver)
    NIMBREL_WV2_SLOT(Stop)
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    // Ten entries, 45 to 54, so that add_WebResourceRequested falls on 55. Dropping one would
    // still compile, but the call would reach a different method.
    NIMBREL_WV2_SLOT(remove_NewWindowRequested)
    NIMBREL_WV2_SLOT(add_DocumentTitleChanged)
    NIMBREL_WV2_SLOT(remove_DocumentTitleChanged)
    NIMBREL_WV2_SLOT(get_DocumentTitle)
    NIMBREL_WV2_SLOT(AddHostObjectToScript)
    NIMBREL_WV2_SLOT(RemoveHostObjectFromScript)
    NIMBREL_WV2_SLOT(OpenDevToolsWindow)
    NIMBREL_WV2_SLOT(add_ContainsFullScreenElementChanged)
    NIMBREL_WV2_SLOT(remove_ContainsFullScreenElementChanged)
    NIMBREL_WV2_SLOT(get_ContainsFullScreenElement)
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                               EventRegistrationToken* token) = 0;
    // Registering a handler raises nothing by itself: AddWebResourceRequestedFilter must also name
    // the addresses of interest.
    NIMBREL_WV2_SLOT(remove_WebResourceRequested)
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) = 0;
    NIMBREL_WV2_SLOT(RemoveWebResourceRequestedFilter)
    NIMBREL_WV2_SLOT(add_WindowCloseRequested)
    NIMBREL_WV2_SLOT(remove_WindowCloseRequested)
};

// Ties a view to a parent window: place, visibility, focus and lifetime are handled here, page
// content by the ICoreWebView2 it hands out.
struct ICoreWebView2Controller : IUnknown {
    static constexpr GUID iid{0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
    NIMBREL_WV2_SLOT(get_IsVisible)
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    // The rectangle that put_Bounds takes is relative to the parent's client area, not to the
    // screen, and is passed by value.
    NIMBREL_WV2_SLOT(get_Bounds)
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    NIMBREL_WV2_SLOT(get_ZoomFactor)
    NIMBREL_WV2_SLOT(put_ZoomFactor)
    NIMBREL_WV2_SLOT(add_ZoomFactorChanged)
    NIMBREL_WV2_SLOT(remove_ZoomFactorChanged)
    NIMBREL_WV2_SLOT(SetBoundsAndZoomFactor)
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
    // Ten entries, 13 to 22, between MoveFocus at 12 and NotifyParentWindowPositionChanged at 23.
    // That last call is for when the parent moves without the bounds changing, so that popups and
    // the like follow.
    NIMBREL_WV2_SLOT(add_MoveFocusRequested)
    NIMBREL_WV2_SLOT(remove_MoveFocusRequested)
    NIMBREL_WV2_SLOT(add_GotFocus)
    NIMBREL_WV2_SLOT(remove_GotFocus)
    NIMBREL_WV2_SLOT(add_LostFocus)
    NIMBREL_WV2_SLOT(remove_LostFocus)
    NIMBREL_WV2_SLOT(add_AcceleratorKeyPressed)
    NIMBREL_WV2_SLOT(remove_AcceleratorKeyPressed)
    NIMBREL_WV2_SLOT(get_ParentWindow)
    NIMBREL_WV2_SLOT(put_ParentWindow)
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    // Shuts the view down. Calls made afterwards fail and events stop, so it belongs last in the
    // teardown.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // The caller receives its own reference to the view and must release it.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) = 0;
};

struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    static constexpr GUID iid{0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
    // Index 26, directly after get_CoreWebView2 at 25. The colour shows wherever the page has not
    // painted, for instance before the first document appears.
    NIMBREL_WV2_SLOT(get_DefaultBackgroundColor)
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) = 0;
};

struct ICoreWebView2Environment : IUnknown {
    static constexpr GUID iid{0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
    // Success here means only that the work has begun; the controller, or the reason there is
    // none, arrives later in `handler`.
    virtual HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // `headers` is a single string with one header to a line, and `content` is a stream from which
    // the runtime reads the body.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                                LPCWSTR headers,
                                                                ICoreWebView2WebResourceResponse** response) = 0;
    // The caller frees the string with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) = 0;
    NIMBREL_WV2_SLOT(add_NewBrowserVersionAvailable)
    NIMBREL_WV2_SLOT(remove_NewBrowserVersionAvailable)
};

// Environment2 to 9 only lead up to 10, which makes a controller with options.
struct ICoreWebView2Environment2 : ICoreWebView2Environment {
    static constexpr GUID iid{0x41f3632b, 0x5ef4, 0x404f, {0xad, 0x82, 0x2d, 0x60, 0x6c, 0x5a, 0x9a, 0x21}};
    // Index 8, after the five methods of the base at 3 to 7.
    NIMBREL_WV2_SLOT(CreateWebResourceRequest)
};

struct ICoreWebView2Environment3 : ICoreWebView2Environment2 {
    static constexpr GUID iid{0x80a22ae3, 0xbe7c, 0x4ce2, {0xaf, 0xe1, 0x5a, 0x50, 0x05, 0x6c, 0xde, 0xeb}};
    // Indexes 9 and 10.
    NIMBREL_WV2_SLOT(CreateCoreWebView2CompositionController)
    NIMBREL_WV2_SLOT(CreateCoreWebView2PointerInfo)
};

struct ICoreWebView2Environment4 : ICoreWebView2Environment3 {
    static constexpr GUID iid{0x20944379, 0x6dcf, 0x41d6, {0xa0, 0xa0, 0xab, 0xc0, 0xfc, 0x50, 0xde, 0x0d}};
    NIMBREL_WV2_SLOT(GetAutomationProviderForWindow)
};

struct ICoreWebView2Environment5 : ICoreWebView2Environment4 {
    static constexpr GUID iid{0x319e423d, 0xe0d7, 0x4b8d, {0x92, 0x54, 0xae, 0x94, 0x75, 0xde, 0x9b, 0x17}};
    // Indexes 12 and 13; Environment4 holds 11.
    NIMBREL_WV2_SLOT(add_BrowserProcessExited)
    NIMBREL_WV2_SLOT(remove_BrowserProcessExited)
};

struct ICoreWebView2Environment6 : ICoreWebView2Environment5 {
    static constexpr GUID iid{0xe59ee362, 0xacbd, 0x4857, {0x9a, 0x8e, 0xd3, 0x64, 0x4d, 0x94, 0x59, 0xa9}};
    NIMBREL_WV2_SLOT(CreatePrintSettings)
};

struct ICoreWebView2Environment7 : ICoreWebView2Environment6 {
    static constexpr GUID iid{0x43c22296, 0x3bbd, 0x43a4, {0x9c, 0x00, 0x5c, 0x0d, 0xf6, 0xdd, 0x29, 0xa2}};
    NIMBREL_WV2_SLOT(get_UserDataFolder)
};

struct ICoreWebView2Environment8 : ICoreWebView2Environment7 {
    static constexpr GUID iid{0xd6eb91dd, 0xc3d2, 0x45e5, {0xbd, 0x29, 0x6d, 0xc2, 0xbc, 0x4d, 0xe9, 0xcf}};
    // Indexes 16 to 18. Each step in the chain must keep its full count, because an entry lost
    // here would shift both option calls in Environment10.
    NIMBREL_WV2_SLOT(add_ProcessInfosChanged)
    NIMBREL_WV2_SLOT(remove_ProcessInfosChanged)
    NIMBREL_WV2_SLOT(GetProcessInfos)
};

struct ICoreWebView2Environment9 : ICoreWebView2Environment8 {
    static constexpr GUID iid{0xf06f41bf, 0x4b5a, 0x49d8, {0xb9, 0xf6, 0xfa, 0x16, 0xcd, 0x29, 0xf2, 0x74}};
    // Index 19, the last before Environment10's own methods.
    NIMBREL_WV2_SLOT(CreateContextMenuItem)
};

// Collects choices that are fixed when the controller is made, so they have to be set before the
// object is passed on.
struct ICoreWebView2ControllerOptions : IUnknown {
    static constexpr GUID iid{0x12aae616, 0x8ccb, 0x44ec, {0xbc, 0xb3, 0xeb, 0x18, 0x31, 0x88, 0x16, 0x35}};
    NIMBREL_WV2_SLOT(get_ProfileName)
    NIMBREL_WV2_SLOT(put_ProfileName)
    NIMBREL_WV2_SLOT(get_IsInPrivateModeEnabled)
    NIMBREL_WV2_SLOT(put_IsInPrivateModeEnabled)
};

struct ICoreWebView2ControllerOptions2 : ICoreWebView2ControllerOptions {
    static constexpr GUID iid{0x06c991d8, 0x9e7e, 0x11ed, {0xa8, 0xfc, 0x02, 0x42, 0xac, 0x12, 0x00, 0x02}};
    NIMBREL_WV2_SLOT(get_ScriptLocale)
    NIMBREL_WV2_SLOT(put_ScriptLocale)
};

// Gives the background colour at creation, where Controller2 can set it only once a controller
// exists.
struct ICoreWebView2ControllerOptions3 : ICoreWebView2ControllerOptions2 {
    static constexpr GUID iid{0xb32b191a, 0x8998, 0x57ca, {0xb7, 0xcb, 0xe0, 0x46, 0x17, 0xe4, 0xce, 0x4a}};
    NIMBREL_WV2_SLOT(get_DefaultBackgroundColor)
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) = 0;
};

// Index 12 is the setter. Later options are reached by asking the base options object for this
// identifier, and an older runtime may not offer it.
struct ICoreWebView2ControllerOptions4 : ICoreWebView2ControllerOptions3 {
    static constexpr GUID iid{0x21eb052f, 0xad39, 0x555e, {0x82, 0x4a, 0xc8, 0x7b, 0x09, 0x1d, 0x4d, 0x36}};
    NIMBREL_WV2_SLOT(get_AllowHostInputProcessing)
    virtual HRESULT STDMETHODCALLTYPE put_AllowHostInputProcessing(BOOL allow) = 0;
};

// Where QueryInterface refuses this one, the base CreateCoreWebView2Controller is still there to
// make a controller without options.
struct ICoreWebView2Environment10 : ICoreWebView2Environment9 {
    static constexpr GUID iid{0xee0eb9df, 0x6f12, 0x46ce, {0xb5, 0x3f, 0x3f, 0x47, 0xb9, 0xc9, 0x28, 0xe0}};
    // First of two steps: obtain the options here, adjust them, then pass them to
    // CreateCoreWebView2ControllerWithOptions.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) = 0;
    // Reports through the same kind of handler as the call without options, so one completion path
    // can serve both.
    virtual HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2ControllerWithOptions(HWND parent, ICoreWebView2ControllerOptions* options,
                                            ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    NIMBREL_WV2_SLOT(CreateCoreWebView2CompositionControllerWithOptions)
};

#undef NIMBREL_WV2_SLOT

// The runtime's entry points. The loader's is public; the runtime's own client DLL
// takes whether to join a running browser and which kind of runtime it is first.
using CreateEnvironmentWithOptions =
    HRESULT(STDAPICALLTYPE*)(LPCWSTR browser_folder, LPCWSTR user_data_folder, IUnknown* options,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
using CreateEnvironmentInternal =
    HRESULT(STDAPICALLTYPE*)(bool check_running_instance, int runtime_kind, LPCWSTR user_data_folder, IUnknown* options,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace nimbrel::platform::win32::webview2
