/*
 * Converts between the UTF-8 paths used elsewhere and the UTF-16 that Windows calls take. widePath
 * also makes a path absolute and, when it is long, adds the prefix that lifts the MAX_PATH limit.
 * The full path comes first because Windows does not resolve relative parts or forward slashes
 * behind that prefix.
 */
#include "windowsPath.h"

#include <windows.h>

namespace fileio {

namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(), length);
    return converted;
}

// Leaves room for the 8.3 name that the limit of CreateDirectory counts in.
constexpr std::size_t LONGEST_CLASSIC_PATH = MAX_PATH - 12;

}  // namespace

std::wstring widePath(const std::string& path) {
    std::wstring given = wide(path);
    if (given.empty() || given.starts_with(L"\\\\?\\")) return given;
    // This length counts the terminating null, the next call's does not: 5, then 4 for "C:\a".
    const DWORD length = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (length == 0) return given;
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return given;
    full.resize(written);
    // From 260 - 12 = 248 characters on, the prefix is added; device paths are left as they are.
    if (full.size() < LONGEST_CLASSIC_PATH || full.starts_with(L"\\\\.\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    return L"\\\\?\\" + full;
}

// The explicit size keeps a terminating null out of the result.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(), length, nullptr,
                          nullptr);
    return converted;
}

}  // namespace fileio
