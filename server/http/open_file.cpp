#include "server/http/open_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace vakor::http {

// The path is the file's real path, checked by the handler; a link put in its place since then is
// not followed.
OpenFile::OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {}

OpenFile::~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

OpenFile::OpenFile(OpenFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

long long OpenFile::readAt(char* buffer, std::size_t size, std::uint64_t offset) const {
    return ::pread(fd_, buffer, size, static_cast<off_t>(offset));
}

}  // namespace vakor::http
