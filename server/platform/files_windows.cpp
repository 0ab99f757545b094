/*
 * The Windows side of the file calls, built on Win32 handles and access lists where POSIX uses
 * modes. The owner-only functions share one path: currentUserSid finds the user, ownerOnlyAcl
 * builds a one-entry list from it, and applyOwnerOnly puts that list on a path. Where a C stream
 * is returned, ownership passes from handle to descriptor to stream, and each failure closes
 * whichever of them owns the file at that point. Paths arrive as narrow strings and are widened
 * for the wide-character calls.
 */
#include "server/platform/files.h"

#include <windows.h>
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "server/platform/windows_text.h"

namespace vakor::platform {
namespace {

using windows::lastErrorText;
using windows::widen;

// Reads the calling thread's last error, so it has to run before another Windows call can replace
// that value.
std::string failure(const char* action, const std::string& path) {
    return std::string(action) + " " + path + ": " + lastErrorText();
}

// The current user's security id, copied out of the process token.
Result<std::vector<unsigned char>> currentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return Error{"token: " + lastErrorText()};
    // The first query passes no buffer and is expected to fail; it only reports how many bytes the
    // second one needs. A size still 0 means there is nothing to read.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    bool read = size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    ::CloseHandle(token);
    if (!read) return Error{"token user: " + lastErrorText()};
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    // The sid points into buffer, which is gone when the function returns, so the bytes are copied
    // to a vector of their own.
    std::vector<unsigned char> copy(::GetLengthSid(sid));
    if (!::CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return Error{"copy sid: " + lastErrorText()};
    return copy;
}

// An access list with one entry: full control for the current user. Nothing is inherited from
// the folder, so administrators' and other users' entries there do not reach the file.
struct OwnerOnlyAcl {
    std::vector<unsigned char> sid;
    // The raw bytes of an ACL header followed by its entry. Windows calls get pointers into this
    // vector, so it must stay alive and unresized while they are in use.
    std::vector<unsigned char> acl;
};

Result<OwnerOnlyAcl> ownerOnlyAcl() {
    auto sid = currentUserSid();
    if (!sid) return sid.error();
    OwnerOnlyAcl out;
    out.sid = std::move(*sid);
    // ACCESS_ALLOWED_ACE already counts the first 4 bytes of the sid, so this is 4 more than
    // needed: with a 28-byte sid, 8 + 12 + 28 = 48 where 44 would do. Too small a size would make
    // adding the entry fail.
    DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + static_cast<DWORD>(out.sid.size());
    out.acl.resize(size);
    auto* acl = reinterpret_cast<ACL*>(out.acl.data());
    if (!::InitializeAcl(acl, size, ACL_REVISION) ||
        !::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, reinterpret_cast<PSID>(out.sid.data()))) {
        return Error{"access list: " + lastErrorText()};
    }
    return out;
}

// Replaces the access list of an existing file or folder. The PROTECTED flag cuts off inheritance;
// without it the parent folder's inheritable entries would be added to the single one given here.
// Owner and group are passed as null and stay as they are.
Status applyOwnerOnly(const std::string& path, OwnerOnlyAcl& rules) {
    std::wstring wide = widen(path);
    DWORD status = ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                           nullptr, reinterpret_cast<ACL*>(rules.acl.data()), nullptr);
    // This call returns its error code instead of setting the last error, so the code is stored
    // there for failure to pick up.
    if (status != ERROR_SUCCESS) {
        ::SetLastError(status);
        return Error{failure("restrict", path)};
    }
    return {};
}

}  // namespace

Result<std::FILE*> createLogFile(const std::string& path) {
    std::FILE* file = ::_wfopen(widen(path).c_str(), L"w+N");  // N: not inherited by children
    if (file == nullptr) return Error{failure("open", path)};
    return file;
}

bool syncFile(std::FILE* file) {
    // Goes from stream to descriptor to handle. Bytes still in the stream's own buffer are not
    // seen by FlushFileBuffers, so the caller has to fflush first.
    auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) != 0;
}

Status writeOwnerOnlyFile(const std::string& path, std::string_view data) {
    auto rules = ownerOnlyAcl();
    if (!rules) return wrap("owner-only " + path, rules.error());
    // The descriptor holds only a pointer to the list in rules, which therefore has to live until
    // CreateFileW has returned. Passing it at creation means a new file never exists with the
    // folder's inherited entries.
    SECURITY_DESCRIPTOR descriptor;
    if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<ACL*>(rules->acl.data()), FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        return Error{failure("security descriptor", path)};
    }
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), &descriptor, FALSE};
    // Share mode 0 keeps others from opening the file while it is being written.
    HANDLE handle = ::CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, &attributes, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Error{failure("open", path)};
    std::size_t done = 0;
    while (done < data.size()) {
        DWORD written = 0;
        // WriteFile counts in 32 bits, so the data goes out in pieces of at most 1 MiB: 2.5 MiB
        // takes two full pieces and one of half a MiB.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 20));
        if (!::WriteFile(handle, data.data() + done, chunk, &written, nullptr)) {
            // The text is built before CloseHandle, which could change the last error.
            Error error{failure("write", path)};
            ::CloseHandle(handle);
            return error;
        }
        done += written;
    }
    ::CloseHandle(handle);
    // A file that was there before keeps its old access list through CREATE_ALWAYS.
    return applyOwnerOnly(path, *rules);
}

Status restrictToOwner(const std::string& path) {
    auto rules = ownerOnlyAcl();
    if (!rules) return wrap("owner-only " + path, rules.error());
    return applyOwnerOnly(path, *rules);
}

Status makeOwnerOnlyFolder(const std::string& path) {
    std::error_code ec;
    // A folder that already exists is no error. Parents created on the way keep their ordinary
    // access rules; only the last folder is restricted.
    std::filesystem::create_directories(std::filesystem::path(widen(path)), ec);
    if (ec) return Error{"mkdir " + path + ": " + ec.message()};
    auto rules = ownerOnlyAcl();
    if (!rules) return wrap("owner-only " + path, rules.error());
    return applyOwnerOnly(path, *rules);
}

Result<std::FILE*> openOwnerOnlyAppend(const std::string& path) {
    auto rules = ownerOnlyAcl();
    if (!rules) return wrap("owner-only " + path, rules.error());
    // FILE_APPEND_DATA without the general write right makes each write land at the end of the
    // file. Others may open it for reading meanwhile, but not for writing.
    HANDLE handle = ::CreateFileW(widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Error{failure("open", path)};
    // Comes before the stream exists, so nothing can be appended to a file that could not be
    // restricted.
    if (auto restricted = applyOwnerOnly(path, *rules); !restricted) {
        ::CloseHandle(handle);
        return restricted.error();
    }
    // On success the descriptor owns the handle. From here on _close releases both, and a
    // CloseHandle as well would close it twice.
    int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_APPEND | _O_WRONLY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return Error{"open " + path + ": no descriptor"};
    }
    std::FILE* file = ::_fdopen(fd, "a");
    if (file == nullptr) {
        ::_close(fd);
        return Error{"open " + path + ": no stream"};
    }
    return file;
}

Result<std::string> makeTempDirectory(std::string_view prefix) {
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    if (ec) return Error{"temp dir: " + ec.message()};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto dir = tmp / (std::string(prefix) + std::to_string(random()));
        // create_directory is false for a folder that is already there: another name is tried.
        if (std::filesystem::create_directory(dir, ec)) return dir.string();
        // False with an error set is a real failure, such as a missing or read-only parent, which
        // another name would not cure.
        if (ec) return Error{"mkdir " + dir.string() + ": " + ec.message()};
    }
    return Error{"mkdir: no free name under " + tmp.string()};
}

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it names; a link is then
    // refused below.
    HANDLE handle = ::CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // handle_ keeps kNoHandle on this and the next early return, which is how valid() reports the
    // failure.
    if (handle == INVALID_HANDLE_VALUE) return;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::CloseHandle(handle);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ != kNoHandle) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }

long long ReadOnlyFile::readAt(char* buffer, std::size_t size, std::uint64_t offset) const {
    // The offset travels with the call in two 32-bit halves: 0x100000005 becomes Offset 5 and
    // OffsetHigh 1. No separate seek is needed, so a read does not depend on where the last one
    // ended.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    // At most 1 GiB is read per call, as ReadFile's count is 32 bits wide; a larger request comes
    // back short and the caller has to ask again.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, chunk, &read, &at)) {
        // With an explicit offset, reading at or past the end fails with ERROR_HANDLE_EOF. It is
        // turned into 0 to match what pread gives on POSIX.
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<long long>(read);
}

}  // namespace vakor::platform
