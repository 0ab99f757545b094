// Where a recording's stored path (always written as on Windows) is opened on each system.
//
// On Windows the path is opened as it is: UNC and drive-letter paths need no mapping. Elsewhere
// the site mounts its shares under a share root:
//   \\HOST\SHARE\rest  ->  <share root>/HOST/SHARE/rest
//   D:\rest            ->  <share root>/D/rest
//   rest               ->  rest (relative to the working directory)
// with every backslash turned into a slash. On both, an empty path and one with a ".." segment,
// which would climb out of its share, are opened nowhere.
//
// Pure text work with both rule sets on every system, so the Windows rules are tested on Linux.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vakor::platform {

enum class PathRules { Windows, Posix };

#ifdef _WIN32
inline constexpr PathRules kThisSystem = PathRules::Windows;
#else
inline constexpr PathRules kThisSystem = PathRules::Posix;
#endif

// "D:\..." with a drive letter in either case.
bool startsWithDriveLetter(std::string_view path);
// "\\HOST\..."
bool isUncPath(std::string_view path);

// The path opened for a stored path under the rules; the share root is used by the POSIX rules
// only. Nullopt for a path the system cannot address.
std::optional<std::string> openedPath(std::string_view stored, PathRules rules, std::string_view shareRoot);

// The folder of the share the stored path lies on, as opened under the rules: "\\HOST\SHARE" or
// "D:\" on Windows, <root>/HOST/SHARE or <root>/D elsewhere; empty for a path on no share
// (relative, or rooted without a drive). Nullopt where openedPath gives nullopt.
std::optional<std::string> openedShare(std::string_view stored, PathRules rules, std::string_view shareRoot);

}  // namespace vakor::platform
