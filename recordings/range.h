// The Range header of a recording request: the first range of "bytes=...", nothing more.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vakor::recordings {

struct ByteRange {
    std::int64_t start = 0;
    std::int64_t end = 0;  // inclusive

    bool operator==(const ByteRange&) const = default;
};

// The byte range the header asks of a file of `size` bytes, or nullopt when it cannot be served
// (answered 416). Only the first range of a list counts; an end past the file is cut to its last
// byte; "-n" is the last n bytes.
std::optional<ByteRange> parseRange(std::string_view header, std::int64_t size);

}  // namespace vakor::recordings
