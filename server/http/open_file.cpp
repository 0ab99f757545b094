#include "server/http/open_file.h"

namespace vakor::http {

// The path is the file's real path, checked by the handler; a link put in its place since then is
// not followed.
OpenFile::OpenFile(const std::string& path) : file_(path) {}

OpenFile::~OpenFile() = default;

OpenFile::OpenFile(OpenFile&& other) noexcept : file_(std::move(other.file_)) {}

long long OpenFile::readAt(char* buffer, std::size_t size, std::uint64_t offset) const {
    return file_.readAt(buffer, size, offset);
}

}  // namespace vakor::http
