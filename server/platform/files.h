// The file system calls whose form differs between POSIX and Windows: the log file and its sync,
// files only their owner may read, a private scratch folder, and a read-only file that reads at
// an offset. Everything else uses std::filesystem and the standard streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "server/core/result.h"

namespace vakor::platform {

// Creates (or empties) the log file for writing and reading. On POSIX it is mode 0640 whatever
// the umask or an earlier file had; on Windows it keeps the folder's access rules.
Result<std::FILE*> createLogFile(const std::string& path);

// Hands what was written (and flushed) to the storage device: the data and the file's size
// (fdatasync; FlushFileBuffers on Windows). False when the device refused it.
bool syncFile(std::FILE* file);

// Writes `data` to a new or emptied file that only the current user may read or write (mode
// 0600; on Windows an access list naming the current user alone, inherited from nothing).
Status writeOwnerOnlyFile(const std::string& path, std::string_view data);

// Makes an existing file readable and writable by its owner only, as writeOwnerOnlyFile does.
Status restrictToOwner(const std::string& path);

// Creates a folder and its parents; the folder itself only the current user may enter (mode 0700
// whatever the umask or an earlier mode was; on Windows an access list naming the current user).
Status makeOwnerOnlyFolder(const std::string& path);

// Opens a file for appending, creating it when missing; only the current user may read or write
// it afterwards (mode 0600 whatever the umask or an earlier mode was; on Windows an access list
// naming the current user alone). Closed with std::fclose.
Result<std::FILE*> openOwnerOnlyAppend(const std::string& path);

// A new folder under the system's temporary folder, named `prefix` and a random part, that no
// other process created first.
Result<std::string> makeTempDirectory(std::string_view prefix);

// A file opened for reading only. A link in the path's last place is not followed (the caller
// checked the real path; a link put there since then is refused).
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;
    ReadOnlyFile(const ReadOnlyFile&) = delete;

    bool valid() const { return handle_ != kNoHandle; }
    // Positioned read; the number of bytes read (0 at the end), or -1.
    long long readAt(char* buffer, std::size_t size, std::uint64_t offset) const;

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;  // a descriptor, or a Windows HANDLE
};

}  // namespace vakor::platform
