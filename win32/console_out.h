// Text for the user from a program without a console of its own (a GUI
// program), such as the answer to --version.
#pragma once

#include <string_view>

namespace rovanta::win32 {

// Writes `text` where the program's standard output goes: a file or pipe it
// was given, else the console of the process that started it (cmd.exe,
// PowerShell), if any. Line ends are written as given. False when there is
// nowhere to write.
bool WriteToStartingConsole(std::string_view text);

}  // namespace rovanta::win32
