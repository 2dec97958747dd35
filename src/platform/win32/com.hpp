#pragma once

#include "support/result.hpp"

namespace nimbrel::platform::win32 {

// Makes sure COM is usable on the calling thread. A thread that already joined an
// apartment keeps it; one that had none joins a single-threaded apartment, which the
// shell's objects need, until the thread ends.
Result<void> ensure_com();

}  // namespace nimbrel::platform::win32
