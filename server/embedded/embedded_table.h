// The generated table behind embedded_files.h (see GenerateEmbedded.cmake).
#pragma once

#include <cstddef>
#include <string_view>

namespace vakor::embedded {

struct File {
    std::string_view path;
    std::string_view data;
    std::string_view gzip;  // the data gzip-compressed; empty when no copy was worth keeping
    std::string_view tag;   // from the content: differs whenever the bytes differ
};

extern const File kFiles[];
extern const std::size_t kFileCount;

}  // namespace vakor::embedded
