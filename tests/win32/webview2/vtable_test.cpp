// Our declarations of the runtime's interfaces against the published order of their
// methods: each call goes through a stand-in object whose table entries record their
// own position, so a method declared out of place calls the wrong entry and fails here.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/win32/webview2/interfaces.hpp"

namespace nimbrel::platform::win32::webview2 {
namespace {

int called_slot = -1;

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE record_slot(void*)
{
    called_slot = static_cast<int>(Slot);
    return S_OK;
}

template <std::size_t... Slots>
std::array<void*, sizeof...(Slots)> slot_table(std::index_sequence<Slots...>)
{
    return {reinterpret_cast<void*>(&record_slot<Slots>)...};
}

// Stands where a COM object would: its first word points at the table.
struct Recorder {
    void* const* table;
};

template <typename Interface>
Interface* as(Recorder& recorder)
{
    return reinterpret_cast<Interface*>(&recorder);
}

struct Row {
    const char* interface_name;
    const char* method;
    int slot;  // the position in the published order, counting IUnknown's three
    std::function<void(Recorder&)> call;
};

TEST(WebView2Interfaces, EveryMethodWeCallSitsInItsPublishedSlot)
{
    static const auto table = slot_table(std::make_index_sequence<96>());
    Recorder recorder{table.data()};
    RECT rect{};
    const std::vector<Row> rows{
        {"ICoreWebView2Environment", "CreateCoreWebView2Controller", 3,
         [](Recorder& r) { as<ICoreWebView2Environment>(r)->CreateCoreWebView2Controller(nullptr, nullptr); }},
        {"ICoreWebView2Environment", "CreateWebResourceResponse", 4,
         [](Recorder& r) {
             as<ICoreWebView2Environment>(r)->CreateWebResourceResponse(nullptr, 0, nullptr, nullptr, nullptr);
         }},
        {"ICoreWebView2Controller", "put_IsVisible", 4,
         [](Recorder& r) { as<ICoreWebView2Controller>(r)->put_IsVisible(TRUE); }},
        {"ICoreWebView2Controller", "put_Bounds", 6,
         [rect](Recorder& r) { as<ICoreWebView2Controller>(r)->put_Bounds(rect); }},
        {"ICoreWebView2Controller", "MoveFocus", 12,
         [](Recorder& r) { as<ICoreWebView2Controller>(r)->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC); }},
        {"ICoreWebView2Controller", "Close", 24, [](Recorder& r) { as<ICoreWebView2Controller>(r)->Close(); }},
        {"ICoreWebView2Controller", "get_CoreWebView2", 25,
         [](Recorder& r) { as<ICoreWebView2Controller>(r)->get_CoreWebView2(nullptr); }},
        {"ICoreWebView2Controller2", "put_DefaultBackgroundColor", 27,
         [](Recorder& r) { as<ICoreWebView2Controller2>(r)->put_DefaultBackgroundColor({}); }},
        {"ICoreWebView2", "get_Settings", 3, [](Recorder& r) { as<ICoreWebView2>(r)->get_Settings(nullptr); }},
        {"ICoreWebView2", "Navigate", 5, [](Recorder& r) { as<ICoreWebView2>(r)->Navigate(nullptr); }},
        {"ICoreWebView2", "add_NavigationStarting", 7,
         [](Recorder& r) { as<ICoreWebView2>(r)->add_NavigationStarting(nullptr, nullptr); }},
        {"ICoreWebView2", "AddScriptToExecuteOnDocumentCreated", 27,
         [](Recorder& r) { as<ICoreWebView2>(r)->AddScriptToExecuteOnDocumentCreated(nullptr, nullptr); }},
        {"ICoreWebView2", "PostWebMessageAsString", 33,
         [](Recorder& r) { as<ICoreWebView2>(r)->PostWebMessageAsString(nullptr); }},
        {"ICoreWebView2", "add_WebMessageReceived", 34,
         [](Recorder& r) { as<ICoreWebView2>(r)->add_WebMessageReceived(nullptr, nullptr); }},
        {"ICoreWebView2", "add_NewWindowRequested", 44,
         [](Recorder& r) { as<ICoreWebView2>(r)->add_NewWindowRequested(nullptr, nullptr); }},
        {"ICoreWebView2", "add_WebResourceRequested", 55,
         [](Recorder& r) { as<ICoreWebView2>(r)->add_WebResourceRequested(nullptr, nullptr); }},
        {"ICoreWebView2", "AddWebResourceRequestedFilter", 57,
         [](Recorder& r) {
             as<ICoreWebView2>(r)->AddWebResourceRequestedFilter(nullptr, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
         }},
        {"ICoreWebView2Settings", "put_IsWebMessageEnabled", 6,
         [](Recorder& r) { as<ICoreWebView2Settings>(r)->put_IsWebMessageEnabled(TRUE); }},
        {"ICoreWebView2Settings", "put_IsStatusBarEnabled", 10,
         [](Recorder& r) { as<ICoreWebView2Settings>(r)->put_IsStatusBarEnabled(TRUE); }},
        {"ICoreWebView2Settings", "put_AreDevToolsEnabled", 12,
         [](Recorder& r) { as<ICoreWebView2Settings>(r)->put_AreDevToolsEnabled(TRUE); }},
        {"ICoreWebView2Settings", "put_AreDefaultContextMenusEnabled", 14,
         [](Recorder& r) { as<ICoreWebView2Settings>(r)->put_AreDefaultContextMenusEnabled(TRUE); }},
        {"ICoreWebView2Settings", "put_IsZoomControlEnabled", 18,
         [](Recorder& r) { as<ICoreWebView2Settings>(r)->put_IsZoomControlEnabled(TRUE); }},
        {"ICoreWebView2NavigationStartingEventArgs", "get_Uri", 3,
         [](Recorder& r) { as<ICoreWebView2NavigationStartingEventArgs>(r)->get_Uri(nullptr); }},
        {"ICoreWebView2NavigationStartingEventArgs", "put_Cancel", 8,
         [](Recorder& r) { as<ICoreWebView2NavigationStartingEventArgs>(r)->put_Cancel(TRUE); }},
        {"ICoreWebView2NewWindowRequestedEventArgs", "get_Uri", 3,
         [](Recorder& r) { as<ICoreWebView2NewWindowRequestedEventArgs>(r)->get_Uri(nullptr); }},
        {"ICoreWebView2NewWindowRequestedEventArgs", "put_Handled", 6,
         [](Recorder& r) { as<ICoreWebView2NewWindowRequestedEventArgs>(r)->put_Handled(TRUE); }},
        {"ICoreWebView2WebMessageReceivedEventArgs", "get_Source", 3,
         [](Recorder& r) { as<ICoreWebView2WebMessageReceivedEventArgs>(r)->get_Source(nullptr); }},
        {"ICoreWebView2WebMessageReceivedEventArgs", "get_WebMessageAsJson", 4,
         [](Recorder& r) { as<ICoreWebView2WebMessageReceivedEventArgs>(r)->get_WebMessageAsJson(nullptr); }},
        {"ICoreWebView2WebMessageReceivedEventArgs", "TryGetWebMessageAsString", 5,
         [](Recorder& r) { as<ICoreWebView2WebMessageReceivedEventArgs>(r)->TryGetWebMessageAsString(nullptr); }},
        {"ICoreWebView2WebMessageReceivedEventArgs2", "get_AdditionalObjects", 6,
         [](Recorder& r) { as<ICoreWebView2WebMessageReceivedEventArgs2>(r)->get_AdditionalObjects(nullptr); }},
        {"ICoreWebView2ObjectCollectionView", "get_Count", 3,
         [](Recorder& r) { as<ICoreWebView2ObjectCollectionView>(r)->get_Count(nullptr); }},
        {"ICoreWebView2ObjectCollectionView", "GetValueAtIndex", 4,
         [](Recorder& r) { as<ICoreWebView2ObjectCollectionView>(r)->GetValueAtIndex(0, nullptr); }},
        {"ICoreWebView2File", "get_Path", 3, [](Recorder& r) { as<ICoreWebView2File>(r)->get_Path(nullptr); }},
        {"ICoreWebView2WebResourceRequestedEventArgs", "get_Request", 3,
         [](Recorder& r) { as<ICoreWebView2WebResourceRequestedEventArgs>(r)->get_Request(nullptr); }},
        {"ICoreWebView2WebResourceRequestedEventArgs", "put_Response", 5,
         [](Recorder& r) { as<ICoreWebView2WebResourceRequestedEventArgs>(r)->put_Response(nullptr); }},
        {"ICoreWebView2WebResourceRequest", "get_Uri", 3,
         [](Recorder& r) { as<ICoreWebView2WebResourceRequest>(r)->get_Uri(nullptr); }},
        {"ICoreWebView2WebResourceRequest", "get_Method", 5,
         [](Recorder& r) { as<ICoreWebView2WebResourceRequest>(r)->get_Method(nullptr); }},
        // The handlers we implement: the runtime calls Invoke right after IUnknown's three.
        {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", "Invoke", 3,
         [](Recorder& r) { as<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(r)->Invoke(S_OK, nullptr); }},
        {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", "Invoke", 3,
         [](Recorder& r) { as<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(r)->Invoke(S_OK, nullptr); }},
        {"ICoreWebView2WebMessageReceivedEventHandler", "Invoke", 3,
         [](Recorder& r) { as<ICoreWebView2WebMessageReceivedEventHandler>(r)->Invoke(nullptr, nullptr); }},
    };
    for (const Row& row : rows) {
        called_slot = -1;
        row.call(recorder);
        EXPECT_EQ(called_slot, row.slot) << row.interface_name << "::" << row.method;
    }
}

}  // namespace
}  // namespace nimbrel::platform::win32::webview2
