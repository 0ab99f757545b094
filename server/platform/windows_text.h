// UTF-8 paths and texts to and from the wide strings of the Windows calls, and the text of a
// Windows error code. Windows builds only.
#pragma once

#include <string>

namespace vakor::platform::windows {

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);
// "access denied (5)": the system's message for GetLastError's code.
std::string lastErrorText();

}  // namespace vakor::platform::windows
