// Building a recording's Windows path from a call row's pieces, and moving local drive paths and
// relative paths onto the archive server. Pure text work: the database and the file system are
// the resolver's business.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vakor::recordings {

inline constexpr std::string_view kDefaultExtension = ".WAV";
// A relative path may start with the archive folder's own name; it is dropped before the
// archive base (which already ends in it) is put in front.
inline constexpr std::string_view kArchiveFolderPrefix = "VakorArchive\\";

// The extension of a recording by the call's SaveType; NULL or an unknown type gives ".WAV".
std::string saveTypeExt(std::optional<std::int64_t> saveType);

// The directory (a location directory or a server base path; may be empty), a backslash when it
// does not end with one, the file name and the extension.
std::string joinRecordingPath(std::string_view directory, std::string_view fileName, std::string_view extension);

// "D:\..." with a drive letter in either case (driveLetterRe).
bool startsWithDriveLetter(std::string_view path);
bool isUncPath(std::string_view path);

// The archive settings, asked for only when a path needs them.
struct ArchiveLookup {
    std::function<std::string()> serverName;  // getArchiveServerName
    std::function<std::string()> base;        // getVakorArchiveBase, ends with a backslash
};

// D:\rest becomes \\<archive server>\D$\rest; a relative path goes under the archive base; a UNC
// path, and any path whose archive setting is empty, stays as it is.
std::string rewriteRecordingPath(const std::string& path, const ArchiveLookup& archive);

}  // namespace vakor::recordings
