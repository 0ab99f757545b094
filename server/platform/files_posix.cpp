#include "server/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vakor::platform {
namespace {

// The log holds typed user names and client addresses: the owner writes it, the group may read
// it (an operators' group, say), others may not.
constexpr mode_t kLogFileMode = 0640;
constexpr mode_t kOwnerOnlyMode = 0600;
constexpr mode_t kOwnerOnlyFolderMode = 0700;
// The scratch folder's files are read by this process alone, but anyone may look.
constexpr mode_t kTempDirectoryMode = 0755;

std::string systemError(const char* action, const std::string& path) {
    return std::string(action) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

Result<std::FILE*> createLogFile(const std::string& path) {
    ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kLogFileMode);
    if (fd < 0) return Error{systemError("open", path)};
    // Exactly that mode, whatever the process's umask would leave or a file left behind had.
    ::fchmod(fd, kLogFileMode);
    std::FILE* file = ::fdopen(fd, "w+");
    if (file == nullptr) {
        Error error{systemError("open", path)};
        ::close(fd);
        return error;
    }
    return file;
}

bool syncFile(std::FILE* file) { return ::fdatasync(::fileno(file)) == 0; }

Status writeOwnerOnlyFile(const std::string& path, std::string_view data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kOwnerOnlyMode);
    if (fd < 0) return Error{systemError("open", path)};
    // The mode of a file that was there before is not changed by open.
    ::fchmod(fd, kOwnerOnlyMode);
    std::size_t done = 0;
    while (done < data.size()) {
        auto n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Error error{systemError("write", path)};
            ::close(fd);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return Error{systemError("close", path)};
    return {};
}

Status restrictToOwner(const std::string& path) {
    if (::chmod(path.c_str(), kOwnerOnlyMode) != 0) return Error{systemError("chmod", path)};
    return {};
}

Status makeOwnerOnlyFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return Error{"mkdir " + path + ": " + ec.message()};
    if (::chmod(path.c_str(), kOwnerOnlyFolderMode) != 0) return Error{systemError("chmod", path)};
    return {};
}

Result<std::FILE*> openOwnerOnlyAppend(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kOwnerOnlyMode);
    if (fd < 0) return Error{systemError("open", path)};
    // A file another account or the umask widened is narrowed again before anything is added.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || ((status.st_mode & 07777) != kOwnerOnlyMode && ::fchmod(fd, kOwnerOnlyMode) != 0)) {
        Error error{systemError("chmod", path)};
        ::close(fd);
        return error;
    }
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        Error error{systemError("open", path)};
        ::close(fd);
        return error;
    }
    return file;
}

Result<std::string> makeTempDirectory(std::string_view prefix) {
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    if (ec) return Error{"temp dir: " + ec.message()};
    std::string pattern = (tmp / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return Error{systemError("mkdtemp", pattern)};
    ::chmod(pattern.c_str(), kTempDirectoryMode);
    return pattern;
}

ReadOnlyFile::ReadOnlyFile(const std::string& path)
    : handle_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {}

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }

long long ReadOnlyFile::readAt(char* buffer, std::size_t size, std::uint64_t offset) const {
    return ::pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset));
}

}  // namespace vakor::platform
