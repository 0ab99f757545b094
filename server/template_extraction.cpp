/*
 * Copies each embedded template to disk under a new temporary directory, keeping the subfolders,
 * and returns that directory's path. The first failure ends the copying.
 */
#include "server/template_extraction.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "server/embedded/embedded_files.h"
#include "server/platform/files.h"

namespace vakor {
namespace {

constexpr const char* kTemplatesPrefix = "templates/";

Status writeFile(const std::filesystem::path& path, std::string_view data) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffered bytes, so the stream is tested only afterwards; a full disk may
    // show up no earlier than this.
    file.close();
    if (!file) return Error{"write " + path.string()};
    return {};
}

}  // namespace

Result<std::string> extractTemplates() {
    auto made = platform::makeTempDirectory("vakor-templates-");
    if (!made) return made.error();
    std::filesystem::path dir = *made;
    std::error_code ec;

    for (auto path : embedded::listUnder(kTemplatesPrefix)) {
        // Cuts the prefix off, so "templates/a/b.html" lands in a/b.html below the directory.
        std::filesystem::path target = dir / std::string(path.substr(std::strlen(kTemplatesPrefix)));
        std::filesystem::create_directories(target.parent_path(), ec);
        Status written = ec ? Status(Error{"mkdir " + target.parent_path().string() + ": " + ec.message()})
                            : writeFile(target, *embedded::find(path));
        if (!written) {
            // The error is already held in written, so reusing ec for the clean-up doesn't lose
            // it, and this overload does not throw.
            std::filesystem::remove_all(dir, ec);
            return written.error();
        }
    }
    return dir.string();
}

}  // namespace vakor
