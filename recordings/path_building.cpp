/*
 * Builds a recording's Windows path from its pieces and moves it onto the archive server where the
 * settings allow. The rewrite tells drive, UNC and relative paths apart and calls back for a
 * setting only in the branch that uses it, so a UNC path costs no lookup.
 */
#include "recordings/path_building.h"

#include <array>

#include "server/core/strings.h"
#include "server/platform/share_paths.h"

namespace vakor::recordings {
namespace {

// saveTypeExt: index = SaveType.
constexpr std::array<std::string_view, 7> kSaveTypeExtensions = {".BIN", ".WAV", ".WAV", ".WAV",
                                                                 ".TIF", ".VKR", ".MP3"};

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string saveTypeExt(std::optional<std::int64_t> saveType) {
    // The range is tested on the signed value before the cast, since -1 would otherwise become a
    // huge index. 4 gives .TIF, while 7, one past the table, takes the default.
    if (saveType && *saveType >= 0 && *saveType < static_cast<std::int64_t>(kSaveTypeExtensions.size())) {
        return std::string(kSaveTypeExtensions[static_cast<std::size_t>(*saveType)]);
    }
    return std::string(kDefaultExtension);
}

std::string joinRecordingPath(std::string_view directory, std::string_view fileName, std::string_view extension) {
    std::string path(directory);
    // An empty directory gets no backslash, which would turn a relative name into a rooted one.
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += fileName;
    path += extension;
    return path;
}

bool startsWithDriveLetter(std::string_view path) { return vakor::platform::startsWithDriveLetter(path); }

bool isUncPath(std::string_view path) { return vakor::platform::isUncPath(path); }

std::string rewriteRecordingPath(const std::string& path, const ArchiveLookup& archive) {
    // The test requires the backslash after the colon, so substr(3) starts at Rec in D:\Rec\a.WAV.
    // D:Rec\a.WAV fails it and goes on as a relative path.
    if (startsWithDriveLetter(path)) {
        std::string server = archive.serverName();
        if (server.empty()) return path;
        // The drive's administrative share on the archive server.
        return "\\\\" + server + "\\" + asciiUpper(path[0]) + "$\\" + path.substr(3);
    }
    if (isUncPath(path)) return path;
    std::string base = archive.base();
    if (base.empty()) return path;  // resolved against the working directory
    std::string_view rest(path);
    if (startsWith(rest, kArchiveFolderPrefix)) rest.remove_prefix(kArchiveFolderPrefix.size());
    return base + std::string(rest);
}

}  // namespace vakor::recordings
