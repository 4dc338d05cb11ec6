#pragma once

namespace kivo::qt {

// True when an argument after the program name is exactly "-c" or "--console".
bool HasConsoleOption(int argc, char** argv);

// Gives the process a console for its diagnostics. Where programs already
// write to the terminal they were started from, there is nothing to open.
void OpenConsole();

} // namespace kivo::qt
