// An existence check that never keeps its caller waiting longer than its limit, even when the
// share behind the path does not answer.
#pragma once

#include <chrono>
#include <string>

namespace vakor::recordings {

// The limit resolveFilePath uses.
inline constexpr std::chrono::seconds kFileExistsTimeout{2};

// True when the file system reports metadata for the Windows path (a file or a directory) within
// `limit`. A check still running at the limit goes on by itself and its answer is dropped.
bool fileExistsTimeout(const std::string& path, std::chrono::milliseconds limit);

}  // namespace vakor::recordings
