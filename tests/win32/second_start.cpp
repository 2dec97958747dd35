// A later start of the program, reduced to its hand-over: claims the instance named on
// the command line and ends with 0 when another copy holds it, 3 when it got it itself.
#include <windows.h>

#include "platform/win32/desktop/single_instance.hpp"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) return 2;
    auto claim = nimbrel::platform::win32::claim_instance(argv[1], std::chrono::seconds(3));
    if (!claim) return 1;
    return claim->handed_over ? 0 : 3;
}
