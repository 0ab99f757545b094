// A read-only file descriptor owned for the life of one stream.
#pragma once

#include <cstdint>
#include <string>

#include "server/platform/files.h"

namespace vakor::http {

class OpenFile {
public:
    // Opens the file; valid() tells whether it worked.
    explicit OpenFile(const std::string& path);
    ~OpenFile();
    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&&) = delete;
    OpenFile(const OpenFile&) = delete;

    bool valid() const { return file_.valid(); }
    // Positioned read; the number of bytes read, or -1.
    long long readAt(char* buffer, std::size_t size, std::uint64_t offset) const;

private:
    platform::ReadOnlyFile file_;
};

}  // namespace vakor::http
