/*
 * Maps a Windows path to a place below a local root by rewriting its prefix and separators.
 */
#include "db/demo/share_paths.h"

#include <string>

namespace vakor::demo {

std::filesystem::path shareLocalPath(const std::filesystem::path& shareRoot, std::string_view windowsPath) {
    std::string rest;
    if (windowsPath.substr(0, 2) == "\\\\") {
        rest = std::string(windowsPath.substr(2));
    } else if (windowsPath.size() >= 3 && windowsPath[1] == ':' && windowsPath[2] == '\\') {
        rest = std::string(1, windowsPath[0]) + std::string(windowsPath.substr(2));
    } else {
        rest = std::string(windowsPath);
    }
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
    // The leading slashes had to go first: appending an absolute path with / would drop shareRoot
    // from the result.
    return shareRoot / rest;
}

}  // namespace vakor::demo
