#include <cstdlib>
#include <fstream>
#include <map>
#include <utility>

#include "db/demo/seeds.h"
#include "db/demo/share_paths.h"
#include "db/demo/wav_synth.h"

namespace vakor::demo {
namespace {

constexpr std::int64_t kMinSeconds = 2, kMaxSeconds = 5;
// Mixes the content number into the seed, so each recording is the same whatever order the
// files are written in.
constexpr std::uint64_t kContentSeedStride = 0x9E3779B97F4A7C15ULL;

Status writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) return Error{"write " + path.string()};
    return {};
}

std::string shellQuoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A second name for a file already written: a hard link where the file system allows one.
Status linkOrCopy(const std::filesystem::path& existing, const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::remove(target, ec);
    std::filesystem::create_hard_link(existing, target, ec);
    if (!ec) return {};
    std::filesystem::copy_file(existing, target, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return Error{"copy " + existing.string() + ": " + ec.message()};
    return {};
}

}  // namespace

Status writeRecordings(DemoContext& context) {
    std::map<std::pair<std::size_t, bool>, std::filesystem::path> firstCopy;
    for (const auto& recording : context.world.recordings) {
        std::filesystem::path target = shareLocalPath(context.shareRoot, recording.windowsPath);
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) return Error{"create " + target.parent_path().string() + ": " + ec.message()};

        auto key = std::make_pair(recording.content, recording.mp3);
        auto found = firstCopy.find(key);
        if (found != firstCopy.end()) {
            Status linked = linkOrCopy(found->second, target);
            if (!linked) return linked;
            continue;
        }
        DemoRandom rng(context.options.seed + kContentSeedStride * (recording.content + 1));
        std::string wav = synthesizeCallAudio(rng, static_cast<double>(rng.between(kMinSeconds, kMaxSeconds)));
        if (recording.mp3) {
            std::filesystem::path source = target;
            source += ".source.wav";
            Status written = writeBytes(source, wav);
            if (!written) return written;
            std::string command = "lame --quiet -b 32 " + shellQuoted(source) + " " + shellQuoted(target);
            int rc = std::system(command.c_str());
            std::filesystem::remove(source, ec);
            if (rc != 0) return Error{"lame failed for " + target.string()};
        } else {
            Status written = writeBytes(target, wav);
            if (!written) return written;
        }
        firstCopy.emplace(key, target);
    }
    return {};
}

}  // namespace vakor::demo
