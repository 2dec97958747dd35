#include "platform/win32/com.hpp"

#include <objbase.h>

#include "platform/win32/text.hpp"

namespace nimbrel::platform::win32 {
namespace {

struct ThreadApartment {
    HRESULT joined = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ~ThreadApartment()
    {
        if (SUCCEEDED(joined)) ::CoUninitialize();
    }
};

}  // namespace

Result<void> ensure_com()
{
    thread_local ThreadApartment apartment;
    // RPC_E_CHANGED_MODE: the thread chose a multi-threaded apartment itself, which serves too.
    if (SUCCEEDED(apartment.joined) || apartment.joined == RPC_E_CHANGED_MODE) return success();
    return error(hresult_text(apartment.joined));
}

}  // namespace nimbrel::platform::win32
