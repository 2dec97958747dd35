#pragma once

#include <memory>

#include "platform/linux/toolkit.hpp"

namespace nimbrel::platform::gtk {

// GTK's icon theme and launch context, lent to the Linux services.
std::shared_ptr<Toolkit> toolkit();

}  // namespace nimbrel::platform::gtk
