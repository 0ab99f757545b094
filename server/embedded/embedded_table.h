// The generated table behind embedded_files.h (see GenerateEmbedded.cmake).
#pragma once

#include <cstddef>
#include <string_view>

namespace vakor::embedded {

struct File {
    std::string_view path;
    std::string_view data;
};

extern const File kFiles[];
extern const std::size_t kFileCount;

}  // namespace vakor::embedded
