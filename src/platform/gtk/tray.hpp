#pragma once

// The tray icon and its menu, through libayatana-appindicator (StatusNotifier, with its
// own XEmbed fallback). Where no tray host exists the indicator stays unseen and the
// program goes on without it.

#include <functional>
#include <memory>
#include <string_view>

#include "port/port.hpp"

namespace nimbrel::platform::gtk {

class Tray {
public:
    using OnItem = std::function<void(std::string_view id)>;
    static Result<std::unique_ptr<Tray>> create(const TrayMenu& menu, OnItem on_item);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Whether the icon is on screen: a StatusNotifier host took it, or (the library's
    // fallback) an XEmbed tray is there to hold it.
    bool shown() const;

    struct Native;

private:
    explicit Tray(std::unique_ptr<Native> native);
    std::unique_ptr<Native> m;
};

}  // namespace nimbrel::platform::gtk
