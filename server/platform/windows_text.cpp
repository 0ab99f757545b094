/*
 * Converts between UTF-8 and the UTF-16 of the Windows calls, and turns the calling thread's last
 * error into text. Both conversions ask for the size first and then fill a string of that size;
 * empty or failed conversions give an empty string.
 */
#include "server/platform/windows_text.h"

#include <windows.h>

namespace vakor::platform::windows {

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    }
    return out;
}

std::string lastErrorText() {
    // Taken first, because the calls below may overwrite the thread's last error.
    DWORD code = ::GetLastError();
    wchar_t* message = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length > 0 && message != nullptr ? std::wstring(message, length) : L"error";
    // FormatMessageW allocated this buffer itself, and such a buffer is released with LocalFree.
    if (message != nullptr) ::LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) text.pop_back();
    // With the line end and full stop removed, code 5 reads "Access is denied (5)" on an English
    // system.
    return narrow(text) + " (" + std::to_string(code) + ")";
}

}  // namespace vakor::platform::windows
