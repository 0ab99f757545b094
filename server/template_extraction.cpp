#include "server/template_extraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "server/embedded/embedded_files.h"

namespace vakor {
namespace {

constexpr const char* kTemplatesPrefix = "templates/";

Status writeFile(const std::filesystem::path& path, std::string_view data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Error{"open " + path.string() + ": " + std::strerror(errno)};
    std::size_t done = 0;
    while (done < data.size()) {
        auto n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            int saved = errno;
            ::close(fd);
            return Error{"write " + path.string() + ": " + std::strerror(saved)};
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return {};
}

}  // namespace

Result<std::string> extractTemplates() {
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    if (ec) return Error{"temp dir: " + ec.message()};
    std::string pattern = (tmp / "vakor-templates-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return Error{"mkdtemp: " + std::string(std::strerror(errno))};
    std::filesystem::path dir = pattern;
    ::chmod(dir.c_str(), 0755);

    for (auto path : embedded::listUnder(kTemplatesPrefix)) {
        std::filesystem::path target = dir / std::string(path.substr(std::strlen(kTemplatesPrefix)));
        std::filesystem::create_directories(target.parent_path(), ec);
        Status written = ec ? Status(Error{"mkdir " + target.parent_path().string() + ": " + ec.message()})
                            : writeFile(target, *embedded::find(path));
        if (!written) {
            std::filesystem::remove_all(dir, ec);
            return written.error();
        }
    }
    return dir.string();
}

}  // namespace vakor
