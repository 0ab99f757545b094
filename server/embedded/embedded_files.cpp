#include "server/embedded/embedded_files.h"

#include <algorithm>

#include "server/embedded/embedded_table.h"

namespace vakor::embedded {

std::optional<std::string_view> find(std::string_view path) {
    for (std::size_t i = 0; i < kFileCount; ++i) {
        if (kFiles[i].path == path) return kFiles[i].data;
    }
    return std::nullopt;
}

std::vector<std::string_view> listUnder(std::string_view prefix) {
    std::vector<std::string_view> paths;
    for (std::size_t i = 0; i < kFileCount; ++i) {
        if (kFiles[i].path.substr(0, prefix.size()) == prefix) paths.push_back(kFiles[i].path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace vakor::embedded
