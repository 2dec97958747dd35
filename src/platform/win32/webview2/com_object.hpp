#pragma once

// The IUnknown part of an object of ours that the runtime holds a reference to.

#include <atomic>

#include "platform/win32/webview2/interfaces.hpp"

namespace nimbrel::platform::win32::webview2 {

// Counts its references and answers for `Main` and for each interface in `Also` (the
// ones `Main` derives from); it deletes itself when the last reference goes.
template <typename Main, typename... Also>
class ComObject : public Main {
public:
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == Main::iid || ((iid == Also::iid) || ...)) {
            *out = static_cast<Main*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> m_references{1};
};

}  // namespace nimbrel::platform::win32::webview2
