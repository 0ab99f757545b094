/*
 * Serves files from the table compiled into the program. Lookups of one path go through a hash
 * index built from that table, while listing a prefix walks the table itself; the results are
 * views into the table's data, not copies.
 */
#include "server/embedded/embedded_files.h"

#include <algorithm>
#include <unordered_map>

#include "server/embedded/embedded_table.h"

namespace vakor::embedded {
namespace {

// Built once, on first use: a request costs one hash lookup whatever the number of files.
const std::unordered_map<std::string_view, const File*>& byPath() {
    // The map is never deleted, so it stays usable while the program exits. Its keys view the
    // table's paths, and emplace keeps the first of any duplicates.
    static const auto* index = [] {
        auto* map = new std::unordered_map<std::string_view, const File*>();
        map->reserve(kFileCount);
        for (std::size_t i = 0; i < kFileCount; ++i) map->emplace(kFiles[i].path, &kFiles[i]);
        return map;
    }();
    return *index;
}

const File* lookup(std::string_view path) {
    auto found = byPath().find(path);
    return found == byPath().end() ? nullptr : found->second;
}

}  // namespace

std::optional<std::string_view> find(std::string_view path) {
    const File* file = lookup(path);
    if (file == nullptr) return std::nullopt;
    return file->data;
}

std::optional<Asset> findAsset(std::string_view path) {
    const File* file = lookup(path);
    if (file == nullptr) return std::nullopt;
    return Asset{file->data, file->gzip, file->tag};
}

std::vector<std::string_view> listUnder(std::string_view prefix) {
    std::vector<std::string_view> paths;
    for (std::size_t i = 0; i < kFileCount; ++i) {
        // substr stops at the path's end, so a path shorter than the prefix simply does not match;
        // an empty prefix matches every path.
        if (kFiles[i].path.substr(0, prefix.size()) == prefix) paths.push_back(kFiles[i].path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace vakor::embedded
