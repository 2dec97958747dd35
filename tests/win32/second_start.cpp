// A later start of the program, reduced to its hand-over: claims the instance named on
// the command line (asking for the hub named after it, if any) and ends with 0 when
// another copy holds it and agreed, 4 when that copy refused for want of the hub, 3
// when it got the instance itself.
#include <windows.h>

#include "platform/win32/desktop/single_instance.hpp"
#include "platform/win32/text.hpp"

using namespace nimbrel::platform::win32;

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2 && argc != 3) return 2;
    HandOverRequest request;
    if (argc == 3) request = {HandOver::open_hub, narrow(argv[2])};
    auto claim = claim_instance(argv[1], std::chrono::seconds(3), request);
    if (!claim) return 1;
    if (!claim->handed_over) return 3;
    if (!claim->answer) return claim->answer.kind() == nimbrel::ErrorKind::not_found ? 4 : 5;
    return 0;
}
