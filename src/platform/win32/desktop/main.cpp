// The Windows program's entry point. The desktop and the page come later; for now it
// joins the single-threaded apartment the shell's objects need and ends cleanly.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <ole2.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    if (FAILED(::OleInitialize(nullptr))) return 1;
    ::OleUninitialize();
    return 0;
}
