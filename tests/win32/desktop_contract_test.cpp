// The Win32 desktop keeps the promises every desktop keeps, at the scale of the prefix
// the test runs in (one run at 96 DPI, one at 144).
#include "win32/desktop_harness.hpp"

namespace nimbrel::platform::contract {
namespace {

using Harnesses = testing::Types<win32::testing::Win32Harness<10>, win32::testing::Win32Harness<15>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, DesktopContract, Harnesses, HarnessName);

}  // namespace
}  // namespace nimbrel::platform::contract
