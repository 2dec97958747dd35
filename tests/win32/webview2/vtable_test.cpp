// Our declarations of the runtime's interfaces against Microsoft's reference: each
// interface's id, and the published order of their methods. Each call goes through a
// stand-in object whose table entries record their own position, so a method declared
// out of place calls the wrong entry and fails here.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/webview2/interfaces.hpp"

namespace nimbrel::platform::win32::webview2 {
namespace {

// Two tests check the hand-written COM declarations without loading a browser runtime. The first
// runs each row's lambda on a fake object; the virtual call lands in one of many tiny functions,
// which writes its own index to this variable, and the loop then compares that index with the
// row's expected slot. The variable is the one channel between the fake method and the test, so it
// has to be reset before a call and read right after it. The second test needs none of that
// machinery: it turns each declared interface id into text and compares it with a literal.
int called_slot = -1;

// One function is instantiated per table position, because a function reached through a vtable is
// not told which entry led to it. Making the position a template argument bakes it into the body:
// record_slot<6> can do nothing but store 6. STDMETHODCALLTYPE gives it the calling convention COM
// methods use, and the void* receives the object pointer that such a call passes first.
template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE record_slot(void*)
{
    // The cast brings the std::size_t index to int, the type of both the -1 marker and Row::slot,
    // so the later comparison is between two signed values.
    called_slot = static_cast<int>(Slot);
    // The row lambdas discard this result; what matters to the test is the index stored above.
    return S_OK;
}

// Builds the fake vtable at the length of the index sequence. For the sequence 0, 1, 2 the result
// is {record_slot<0>, record_slot<1>, record_slot<2>}, so entry N always holds the function that
// reports N. That match between position and reported number is what the whole slot test rests on.
template <std::size_t... Slots>
std::array<void*, sizeof...(Slots)> slot_table(std::index_sequence<Slots...>)
{
    // The pack expands in sequence order, which keeps index and function aligned. The cast is
    // needed because the instantiations are function pointers, while the array stores plain void*
    // entries as a raw table does.
    return {reinterpret_cast<void*>(&record_slot<Slots>)...};
}

// Stands where a COM object would: its first word points at the table.
struct Recorder {
    // This must stay the first member, since a virtual call through the cast pointer reads the
    // object's first word to find its table. The recorder does not own the table, so the array has
    // to outlive it.
    void* const* table;
};

// Views the recorder as whichever interface a row names. No object of that type exists, so the
// result is good for virtual calls alone: the compiler loads the first word, indexes it with the
// slot it worked out from our declaration, and jumps there. The template argument has to be
// spelled out, as in as<ICoreWebView2>(r), because it cannot be deduced from the parameter.
template <typename Interface>
Interface* as(Recorder& recorder)
{
    return reinterpret_cast<Interface*>(&recorder);
}

// One expectation: which method is called, how to call it, and where the call should land. The
// number and the lambda are independent of each other, the first taken from the published order
// and the second compiled against our header, and their agreement is the thing being tested.
struct Row {
    // Used with the method name in the failure message and nowhere else, so the strings have to be
    // kept in step with the lambda by hand.
    const char* interface_name;
    const char* method;
    // Slots 0 to 2 belong to IUnknown, so an interface's first own method is 3. A derived
    // interface continues its base's numbering: the received-message arguments fill 3, 4 and 5,
    // and the first addition of their second version is 6.
    int slot;  // the position in the published order, counting IUnknown's three
    // A std::function rather than a plain function pointer, because the put_Bounds lambda captures
    // a RECT and a capturing lambda does not convert to a function pointer.
    std::function<void(Recorder&)> call;
};

// If our header left out one method ahead of put_Bounds, the compiler would index entry 5 instead
// of 6, record_slot<5> would run, and the row would report 5 against 6. Just the listed methods
// are checked, so a newly used method needs a row of its own, with its number taken from the
// reference and not counted from our header.
TEST(WebView2Interfaces, EveryMethodWeCallSitsInItsPublishedSlot)
{
    // The entries run from 0 to 95, while the highest slot expected below is 57. The spare entries
    // mean a declaration that has slipped some places too far still lands on a recording function
    // and gives a readable mismatch. Raise the count if an interface with later slots is added.
    static const auto table = slot_table(std::make_index_sequence<96>());
    // One recorder serves all the rows, since it holds nothing but the table pointer and no call
    // changes it.
    Recorder recorder{table.data()};
    // A zeroed rectangle is enough for put_Bounds, as the recording function never looks at it.
    RECT rect{};
    // The order of the rows carries no meaning, because each is run and judged by itself. Getters
    // and setters of one property take separate slots, which is why neighbouring setters such as
    // put_IsStatusBarEnabled and put_AreDevToolsEnabled are two apart, at 10 and 12.
    const std::vector<Row> rows{
        {"ICoreWebView2Environment", "CreateCoreWebView2Controller", 3,
         [](Recorder& r) { as<ICoreWebView2Environment>(r)->CreateCoreWebView2Controller(nullptr, nullptr); }},
        {"ICoreWebView2Environment", "CreateWebResourceResponse", 4,
         [](Recorder& r) {
             // Null arguments will do throughout these rows: the call ends in a recording function
             // that reads none of them, so they serve merely to satisfy the declared signature.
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
        {"ICoreWebView2Controller", "NotifyParentWindowPositionChanged", 23,
         [](Recorder& r) { as<ICoreWebView2Controller>(r)->NotifyParentWindowPositionChanged(); }},
        {"ICoreWebView2Environment", "get_BrowserVersionString", 5,
         [](Recorder& r) { as<ICoreWebView2Environment>(r)->get_BrowserVersionString(nullptr); }},
        {"ICoreWebView2Environment10", "CreateCoreWebView2ControllerOptions", 20,
         [](Recorder& r) { as<ICoreWebView2Environment10>(r)->CreateCoreWebView2ControllerOptions(nullptr); }},
        {"ICoreWebView2Environment10", "CreateCoreWebView2ControllerWithOptions", 21,
         [](Recorder& r) {
             // Slots 20 and 21 are high because they count the methods inherited through the
             // earlier environment versions. A method missing or added anywhere in that chain
             // shifts both numbers, so these two rows also guard the versions that have no row of
             // their own.
             as<ICoreWebView2Environment10>(r)->CreateCoreWebView2ControllerWithOptions(nullptr, nullptr, nullptr);
         }},
        {"ICoreWebView2ControllerOptions3", "put_DefaultBackgroundColor", 10,
         [](Recorder& r) { as<ICoreWebView2ControllerOptions3>(r)->put_DefaultBackgroundColor({}); }},
        {"ICoreWebView2Settings3", "put_AreBrowserAcceleratorKeysEnabled", 24,
         [](Recorder& r) { as<ICoreWebView2Settings3>(r)->put_AreBrowserAcceleratorKeysEnabled(FALSE); }},
        {"ICoreWebView2Settings5", "put_IsPinchZoomEnabled", 30,
         [](Recorder& r) { as<ICoreWebView2Settings5>(r)->put_IsPinchZoomEnabled(FALSE); }},
        {"ICoreWebView2", "add_NavigationCompleted", 15,
         [](Recorder& r) { as<ICoreWebView2>(r)->add_NavigationCompleted(nullptr, nullptr); }},
        {"ICoreWebView2NavigationCompletedEventArgs", "get_IsSuccess", 3,
         [](Recorder& r) { as<ICoreWebView2NavigationCompletedEventArgs>(r)->get_IsSuccess(nullptr); }},
        {"ICoreWebView2NavigationCompletedEventHandler", "Invoke", 3,
         [](Recorder& r) { as<ICoreWebView2NavigationCompletedEventHandler>(r)->Invoke(nullptr, nullptr); }},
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
             // This is the highest slot in the list, 57, two past add_WebResourceRequested at 55,
             // so one entry has to be declared between them even if nobody calls it.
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
        {"ICoreWebView2", "add_ProcessFailed", 25,
         [](Recorder& r) { as<ICoreWebView2>(r)->add_ProcessFailed(nullptr, nullptr); }},
        {"ICoreWebView2", "Reload", 31, [](Recorder& r) { as<ICoreWebView2>(r)->Reload(); }},
        {"ICoreWebView2ProcessFailedEventArgs", "get_ProcessFailedKind", 3,
         [](Recorder& r) { as<ICoreWebView2ProcessFailedEventArgs>(r)->get_ProcessFailedKind(nullptr); }},
        {"ICoreWebView2ControllerOptions4", "put_AllowHostInputProcessing", 12,
         [](Recorder& r) { as<ICoreWebView2ControllerOptions4>(r)->put_AllowHostInputProcessing(TRUE); }},
        // The handlers we implement: the runtime calls Invoke right after IUnknown's three.
        {"ICoreWebView2ProcessFailedEventHandler", "Invoke", 3,
         [](Recorder& r) { as<ICoreWebView2ProcessFailedEventHandler>(r)->Invoke(nullptr, nullptr); }},
        {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", "Invoke", 3,
         [](Recorder& r) { as<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(r)->Invoke(S_OK, nullptr); }},
        {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", "Invoke", 3,
         [](Recorder& r) { as<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(r)->Invoke(S_OK, nullptr); }},
        {"ICoreWebView2WebMessageReceivedEventHandler", "Invoke", 3,
         [](Recorder& r) { as<ICoreWebView2WebMessageReceivedEventHandler>(r)->Invoke(nullptr, nullptr); }},
    };
    for (const Row& row : rows) {
        // -1 is no table position, so it marks a call that recorded nothing. Without the reset,
        // the previous row's number would linger: the last four rows all expect 3, and a call that
        // never reached the table would pass on its predecessor's value.
        called_slot = -1;
        row.call(recorder);
        // EXPECT rather than ASSERT lets the loop go on, so one run lists each misplaced method.
        // Several failures in a row for one interface, all off by the same amount, point to a
        // single missing or extra declaration ahead of them.
        EXPECT_EQ(called_slot, row.slot) << row.interface_name << "::" << row.method;
    }
}

// Formats an id in the registry layout without braces, in upper case, so that it can be compared
// as text and a mismatch prints legibly. The published literals must keep to the same form,
// because the comparison is case-sensitive.
std::string id_text(const GUID& id)
{
    // The text takes 32 hex digits, 4 hyphens and the terminating null, 37 characters in all, so
    // 40 is enough.
    char text[40];
    // The widths keep leading zeros: a first field of 0x0F99A40C prints as 0F99A40C, not F99A40C.
    // Data4 is an array of bytes printed in order, its first two before the last hyphen and the
    // other six after it. The cast makes Data1 match the %lX specifier.
    std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                  id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    // The return type makes a std::string copy of the buffer, so nothing refers to the local array
    // after the function ends.
    return text;
}

// A wrong id is never noticed by a slot: the runtime just answers E_NOINTERFACE to the
// query, and a feature silently goes. The ids as Microsoft's reference gives them.
TEST(WebView2Interfaces, EveryInterfaceIdIsThePublishedOne)
{
    // The array takes its length from the initializer, so adding an interface means adding one
    // entry. Versions without a row in the slot test, such as ICoreWebView2Settings2, are listed
    // too, since each version has an id of its own.
    const struct {
        const char* interface_name;
        // Being a std::string makes the check below compare characters; two const char* members
        // would be compared by address.
        std::string ours;
        // Typed in separately from the header's id. Filling it from our own declaration would make
        // the check compare a value with itself.
        const char* published;
    } ids[] = {
        {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler",
         id_text(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::iid),
         "4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D"},
        {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler",
         id_text(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::iid),
         "6C4819F3-C9B7-4260-8127-C9F5BDE7F68C"},
        {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler",
         id_text(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::iid),
         "B99369F3-9B11-47B5-BC6F-8E7895FCEA17"},
        {"ICoreWebView2WebMessageReceivedEventArgs", id_text(ICoreWebView2WebMessageReceivedEventArgs::iid),
         "0F99A40C-E962-4207-9E92-E3D542EFF849"},
        {"ICoreWebView2ObjectCollectionView", id_text(ICoreWebView2ObjectCollectionView::iid),
         "0F36FD87-4F69-4415-98DA-888F89FB9A33"},
        {"ICoreWebView2WebMessageReceivedEventArgs2", id_text(ICoreWebView2WebMessageReceivedEventArgs2::iid),
         "06FC7AB7-C90C-4297-9389-33CA01CF6D5E"},
        {"ICoreWebView2File", id_text(ICoreWebView2File::iid), "F2C19559-6BC1-4583-A757-90021BE9AFEC"},
        {"ICoreWebView2WebMessageReceivedEventHandler", id_text(ICoreWebView2WebMessageReceivedEventHandler::iid),
         "57213F19-00E6-49FA-8E07-898EA01ECBD2"},
        {"ICoreWebView2NavigationStartingEventArgs", id_text(ICoreWebView2NavigationStartingEventArgs::iid),
         "5B495469-E119-438A-9B18-7604F25F2E49"},
        {"ICoreWebView2NavigationStartingEventHandler", id_text(ICoreWebView2NavigationStartingEventHandler::iid),
         "9ADBE429-F36D-432B-9DDC-F8881FBD76E3"},
        {"ICoreWebView2NavigationCompletedEventArgs", id_text(ICoreWebView2NavigationCompletedEventArgs::iid),
         "30D68B7D-20D9-4752-A9CA-EC8448FBB5C1"},
        {"ICoreWebView2NavigationCompletedEventHandler", id_text(ICoreWebView2NavigationCompletedEventHandler::iid),
         "D33A35BF-1C49-4F98-93AB-006E0533FE1C"},
        {"ICoreWebView2NewWindowRequestedEventArgs", id_text(ICoreWebView2NewWindowRequestedEventArgs::iid),
         "34ACB11C-FC37-4418-9132-F9C21D1EAFB9"},
        {"ICoreWebView2NewWindowRequestedEventHandler", id_text(ICoreWebView2NewWindowRequestedEventHandler::iid),
         "D4C185FE-C81C-4989-97AF-2D3FA7AB5651"},
        {"ICoreWebView2WebResourceRequest", id_text(ICoreWebView2WebResourceRequest::iid),
         "97055CD4-512C-4264-8B5F-E3F446CEA6A5"},
        {"ICoreWebView2WebResourceResponse", id_text(ICoreWebView2WebResourceResponse::iid),
         "AAFCC94F-FA27-48FD-97DF-830EF75AAEC9"},
        {"ICoreWebView2WebResourceRequestedEventArgs", id_text(ICoreWebView2WebResourceRequestedEventArgs::iid),
         "453E667F-12C7-49D4-BE6D-DDBE7956F57A"},
        {"ICoreWebView2WebResourceRequestedEventHandler", id_text(ICoreWebView2WebResourceRequestedEventHandler::iid),
         "AB00B74C-15F1-4646-80E8-E76341D25D71"},
        {"ICoreWebView2Settings", id_text(ICoreWebView2Settings::iid), "E562E4F0-D7FA-43AC-8D71-C05150499F00"},
        {"ICoreWebView2Settings2", id_text(ICoreWebView2Settings2::iid), "EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A"},
        {"ICoreWebView2Settings3", id_text(ICoreWebView2Settings3::iid), "FDB5AB74-AF33-4854-84F0-0A631DEB5EBA"},
        {"ICoreWebView2Settings4", id_text(ICoreWebView2Settings4::iid), "CB56846C-4168-4D53-B04F-03B6D6796FF2"},
        {"ICoreWebView2Settings5", id_text(ICoreWebView2Settings5::iid), "183E7052-1D03-43A0-AB99-98E043B66B39"},
        {"ICoreWebView2", id_text(ICoreWebView2::iid), "76ECEACB-0462-4D94-AC83-423A6793775E"},
        {"ICoreWebView2Controller", id_text(ICoreWebView2Controller::iid), "4D00C0D1-9434-4EB6-8078-8697A560334F"},
        {"ICoreWebView2Controller2", id_text(ICoreWebView2Controller2::iid), "C979903E-D4CA-4228-92EB-47EE3FA96EAB"},
        {"ICoreWebView2Environment", id_text(ICoreWebView2Environment::iid), "B96D755E-0319-4E92-A296-23436F46A1FC"},
        {"ICoreWebView2Environment2", id_text(ICoreWebView2Environment2::iid), "41F3632B-5EF4-404F-AD82-2D606C5A9A21"},
        {"ICoreWebView2Environment3", id_text(ICoreWebView2Environment3::iid), "80A22AE3-BE7C-4CE2-AFE1-5A50056CDEEB"},
        {"ICoreWebView2Environment4", id_text(ICoreWebView2Environment4::iid), "20944379-6DCF-41D6-A0A0-ABC0FC50DE0D"},
        {"ICoreWebView2Environment5", id_text(ICoreWebView2Environment5::iid), "319E423D-E0D7-4B8D-9254-AE9475DE9B17"},
        {"ICoreWebView2Environment6", id_text(ICoreWebView2Environment6::iid), "E59EE362-ACBD-4857-9A8E-D3644D9459A9"},
        {"ICoreWebView2Environment7", id_text(ICoreWebView2Environment7::iid), "43C22296-3BBD-43A4-9C00-5C0DF6DD29A2"},
        {"ICoreWebView2Environment8", id_text(ICoreWebView2Environment8::iid), "D6EB91DD-C3D2-45E5-BD29-6DC2BC4DE9CF"},
        {"ICoreWebView2Environment9", id_text(ICoreWebView2Environment9::iid), "F06F41BF-4B5A-49D8-B9F6-FA16CD29F274"},
        {"ICoreWebView2ControllerOptions", id_text(ICoreWebView2ControllerOptions::iid),
         "12AAE616-8CCB-44EC-BCB3-EB1831881635"},
        {"ICoreWebView2ControllerOptions2", id_text(ICoreWebView2ControllerOptions2::iid),
         "06C991D8-9E7E-11ED-A8FC-0242AC120002"},
        {"ICoreWebView2ControllerOptions3", id_text(ICoreWebView2ControllerOptions3::iid),
         "B32B191A-8998-57CA-B7CB-E04617E4CE4A"},
        {"ICoreWebView2Environment10", id_text(ICoreWebView2Environment10::iid),
         "EE0EB9DF-6F12-46CE-B53F-3F47B9C928E0"},
        {"ICoreWebView2ControllerOptions4", id_text(ICoreWebView2ControllerOptions4::iid),
         "21EB052F-AD39-555E-824A-C87B091D4D36"},
        {"ICoreWebView2ProcessFailedEventArgs", id_text(ICoreWebView2ProcessFailedEventArgs::iid),
         "8155A9A4-1474-4A86-8CAE-151B0FA6B8CA"},
        {"ICoreWebView2ProcessFailedEventHandler", id_text(ICoreWebView2ProcessFailedEventHandler::iid),
         "79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1"},
    };
    // The loop carries on after a mismatch, and the interface name in the message tells which
    // entry failed, as the two ids alone would not.
    for (const auto& id : ids) EXPECT_EQ(id.ours, id.published) << id.interface_name;
}

}  // namespace
}  // namespace nimbrel::platform::win32::webview2
