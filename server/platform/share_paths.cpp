/*
 * Maps stored Windows paths to the path and share folder opened under either rule set, by text
 * alone and without touching the file system. openedPath refuses empty and climbing paths before
 * it looks at the form of the path, and openedShare asks it first, so both refuse the same input.
 */
#include "server/platform/share_paths.h"

namespace vakor::platform {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Splits at backslashes and slashes; true when a segment is "..".
bool hasParentSegment(std::string_view path) {
    std::size_t start = 0;
    // `<=` lets the last segment be checked even when it is empty; each round then moves `start`
    // past the separator, and past the end after the last one.
    while (start <= path.size()) {
        auto end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

std::string withSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::string joinRoot(std::string_view root, std::string_view rest) {
    std::string out(root);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    out += '/';
    out += rest;
    return out;
}

// The share part of a path as it is written: "\\HOST\SHARE" or "D:"; empty for a path on no
// share.
std::string_view shareOf(std::string_view path) {
    if (isUncPath(path)) {
        auto host = path.find_first_of("\\/", 2);
        // A missing separator is passed on as npos, since npos + 1 would wrap to 0 and find the
        // leading backslash; substr then keeps the whole path. For "\\REC1\Share\a.WAV" the
        // separators are at 6 and 12, giving "\\REC1\Share".
        auto share = host == std::string_view::npos ? host : path.find_first_of("\\/", host + 1);
        return path.substr(0, share);
    }
    if (startsWithDriveLetter(path)) return path.substr(0, 2);
    return {};
}

}  // namespace

bool startsWithDriveLetter(std::string_view path) {
    return path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' && path[2] == '\\';
}

bool isUncPath(std::string_view path) { return path.size() >= 2 && path[0] == '\\' && path[1] == '\\'; }

std::optional<std::string> openedPath(std::string_view stored, PathRules rules, std::string_view shareRoot) {
    if (stored.empty() || hasParentSegment(stored)) return std::nullopt;
    if (rules == PathRules::Windows) return std::string(stored);
    if (isUncPath(stored)) return joinRoot(shareRoot, withSlashes(stored.substr(2)));
    if (startsWithDriveLetter(stored)) {
        return joinRoot(shareRoot, std::string(1, stored[0]) + "/" + withSlashes(stored.substr(3)));
    }
    return withSlashes(stored);
}

std::optional<std::string> openedShare(std::string_view stored, PathRules rules, std::string_view shareRoot) {
    if (!openedPath(stored, rules, shareRoot)) return std::nullopt;
    std::string_view share = shareOf(stored);
    if (share.empty()) return std::string();
    // shareOf gives "D:", which alone would mean the drive's current folder, so the backslash is
    // added to name its root.
    if (rules == PathRules::Windows) return std::string(share) + (isUncPath(stored) ? "" : "\\");
    if (isUncPath(stored)) return joinRoot(shareRoot, withSlashes(share.substr(2)));
    return joinRoot(shareRoot, std::string(1, stored[0]));
}

}  // namespace vakor::platform
