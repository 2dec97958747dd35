#pragma once

// The runtime answers through small COM objects with one Invoke method: this makes one
// from a function, so each handler is written where it is used.

#include <atomic>
#include <functional>
#include <utility>

#include "platform/win32/handle.hpp"
#include "platform/win32/webview2/interfaces.hpp"

namespace nimbrel::platform::win32::webview2 {

namespace detail {
template <typename Method>
struct invoke_arguments;
template <typename Interface, typename First, typename Second>
struct invoke_arguments<HRESULT (STDMETHODCALLTYPE Interface::*)(First, Second)> {
    using first = First;
    using second = Second;
};
}  // namespace detail

template <typename Interface>
class Callback final : public Interface {
    using Arguments = detail::invoke_arguments<decltype(&Interface::Invoke)>;
    using First = typename Arguments::first;
    using Second = typename Arguments::second;

public:
    explicit Callback(std::function<HRESULT(First, Second)> function) : m_function(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == Interface::iid) {
            *out = static_cast<Interface*>(this);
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
    HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) override { return m_function(first, second); }

private:
    std::atomic<ULONG> m_references{1};
    std::function<HRESULT(First, Second)> m_function;
};

// A new handler, owned by the caller until it hands it to the runtime (which keeps its own reference).
template <typename Interface, typename Function>
ComPtr<Interface> callback(Function function)
{
    return ComPtr<Interface>(new Callback<Interface>(std::move(function)));
}

// Asks `object` for another of its interfaces; null when it has none.
template <typename Wanted>
ComPtr<Wanted> query(IUnknown* object)
{
    ComPtr<Wanted> wanted;
    if (object) object->QueryInterface(Wanted::iid, reinterpret_cast<void**>(wanted.out()));
    return wanted;
}

}  // namespace nimbrel::platform::win32::webview2
