// Where a recording's Windows path is found on this machine, and the two file system questions
// the recordings ask of it. The one platform-specific file of the recordings.
//
// On Windows a path is used as it is. Elsewhere the site mounts its shares under a share root
// (the environment variable VAKOR_SHARE_ROOT, by default <exeDir>/shares):
//   \\HOST\SHARE\rest  ->  <share root>/HOST/SHARE/rest
//   D:\rest            ->  <share root>/D/rest
//   rest               ->  rest (relative to the working directory)
// with every backslash turned into a slash.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/result.h"

namespace vakor::recordings::platform {

inline constexpr const char* kShareRootEnv = "VAKOR_SHARE_ROOT";
inline constexpr std::string_view kDefaultShareRootDir = "shares";

// Fault injection for tests of shares that do not answer: while VAKOR_FAULT_STALL_PREFIX is set,
// the metadata call for any Windows path starting with it sleeps kFaultStallDuration first.
inline constexpr const char* kFaultStallPrefixEnv = "VAKOR_FAULT_STALL_PREFIX";
inline constexpr std::chrono::seconds kFaultStallDuration{60};

// The configured share root, fixed at first use.
const std::string& shareRoot();

// The local path for a Windows path under the given share root. Nullopt for a path this machine
// cannot address: an empty one, or one with a ".." segment, which would climb out of its share.
std::optional<std::string> mapToLocal(std::string_view windowsPath, std::string_view root);
// The same under the configured share root (the path as it is on Windows).
std::optional<std::string> localPath(std::string_view windowsPath);

// The local directory of the share a Windows path lies on, under the given root:
// <root>/HOST/SHARE for \\HOST\SHARE\..., <root>/D for D:\...; empty for a path on no share
// (relative, or rooted without a drive). Nullopt where mapToLocal gives nullopt.
std::optional<std::string> mapShareToLocal(std::string_view windowsPath, std::string_view root);

// The real local path of what a Windows path names, every link resolved, when it exists and
// stays within the share it lies on (the share's own real path, so a share mounted through a
// link still works). Nullopt otherwise: a link on a share must not lead to other files of the
// machine or to another share. A path on no share is given as mapToLocal gives it.
std::optional<std::string> confinedPath(std::string_view windowsPath, std::string_view root);
// The same under the configured share root.
std::optional<std::string> confinedLocalPath(std::string_view windowsPath);

// Asks the file system for the path's metadata: true when there is a file or a directory within
// its share (confinedLocalPath). May block as long as the share takes; fileExistsTimeout bounds it.
bool pathExists(const std::string& windowsPath);

// Opens the local file for reading and measures it; the error carries the system's message and
// the local path (for the log, not for an answer). A directory or other non-regular file is an
// error.
Result<std::uint64_t> readableFileSize(const std::string& local);

// Test hook: stall metadata calls for paths starting with `prefix` (empty turns it off) for
// `duration`. Overrides the environment variable.
void setMetadataStallForTesting(std::string prefix, std::chrono::milliseconds duration);

}  // namespace vakor::recordings::platform
