/*
 * Looks for the console switch among the arguments and, on Windows, opens a console for the output
 * streams.
 */
#include "console_option.h"

#include <cstring>

#if defined(_WIN32)
#include <cstdio>
#include <windows.h>
#endif

namespace kivo::qt {

bool HasConsoleOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-c") == 0 || std::strcmp(argv[i], "--console") == 0)
            return true;
    }
    return false;
}

void OpenConsole()
{
#if defined(_WIN32)
    // AllocConsole() fails when the process already has a console; the streams then stay as they
    // are.
    if (AllocConsole()) {
        FILE* stream = nullptr;
        freopen_s(&stream, "CONOUT$", "w", stdout);
        freopen_s(&stream, "CONOUT$", "w", stderr);
    }
#endif
}

} // namespace kivo::qt
