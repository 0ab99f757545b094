#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "db/demo/recording_pool.h"
#include "db/demo/seeds.h"
#include "db/demo/share_paths.h"
#include "db/demo/wav_synth.h"
#include "server/platform/share_paths.h"

namespace vakor::demo {
namespace {

namespace fs = std::filesystem;

// Each share holds the pool recordings its calls use in a folder of its own, and each call's path
// is a link into it: the server follows a link only while it stays on the share it lies on.
constexpr const char* kPoolFolder = "RecordingPool";
// Mixes the content number into the seed, so each recording is the same whatever order the
// files are written in.
constexpr std::uint64_t kContentSeedStride = 0x9E3779B97F4A7C15ULL;
// Telephone-quality MP3 at 32 kbit/s. The encoder's faster search (-q 7) halves its time, which
// is most of the generator's for these files, and is not heard on telephone audio.
constexpr const char* kMp3Encoder = "lame --quiet -b 32 -q 7 ";

Status writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) return Error{"write " + path.string()};
    return {};
}

std::string shellQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A pool recording's WAV bytes: the same for a content number whichever file asks first.
std::string synthesized(const DemoContext& context, std::size_t content) {
    DemoRandom rng(context.options.seed + kContentSeedStride * (content + 1));
    return synthesizeCallAudio(rng, static_cast<double>(poolSeconds(content)));
}

Status encodeMp3(const fs::path& wav, const fs::path& mp3) {
    std::string command = kMp3Encoder + shellQuoted(wav) + " " + shellQuoted(mp3);
    if (std::system(command.c_str()) != 0) return Error{"lame failed for " + mp3.string()};
    return {};
}

// A pool file's name: its length first, for whoever browses the share.
std::string poolFileName(std::size_t content, bool mp3) {
    return std::to_string(poolSeconds(content)) + "s-" + std::to_string(content) + (mp3 ? ".MP3" : ".WAV");
}

// A second name for a file already written: a hard link where the file system allows one.
Status hardLinkOrCopy(const fs::path& existing, const fs::path& target) {
    std::error_code ec;
    fs::create_hard_link(existing, target, ec);
    if (!ec) return {};
    fs::copy_file(existing, target, fs::copy_options::overwrite_existing, ec);
    if (ec) return Error{"copy " + existing.string() + ": " + ec.message()};
    return {};
}

// A call's path naming a pool file of its share: a relative symbolic link, which stays right when
// the installation is copied or moved, where the system allows one (Windows often does not).
Status linkToPool(const fs::path& poolFile, const fs::path& target) {
    std::error_code ec;
    fs::remove(target, ec);
    fs::create_symlink(poolFile.lexically_relative(target.parent_path()), target, ec);
    if (!ec) return {};
    return hardLinkOrCopy(poolFile, target);
}

Status createParent(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return Error{"create " + path.parent_path().string() + ": " + ec.message()};
    return {};
}

// The pool's files on the shares as they are needed. Each recording in each format is made once,
// and its first file, on whichever share, is linked to by the same recording's file on every
// other share.
class PoolFiles {
public:
    explicit PoolFiles(const DemoContext& context) : context_(context) {}

    // The recording's file in the format on the share `shareDir`, made or linked when first asked.
    Result<fs::path> fileOn(const fs::path& shareDir, std::size_t content, bool mp3) {
        fs::path poolFile = (shareDir / kPoolFolder / poolFileName(content, mp3)).lexically_normal();
        if (!placed_.insert(poolFile).second) return poolFile;
        Status status = createParent(poolFile);
        auto first = firstFile_.find({content, mp3});
        if (status && first != firstFile_.end()) {
            status = hardLinkOrCopy(first->second, poolFile);
        } else if (status) {
            status = mp3 ? makeMp3(content, poolFile) : writeBytes(poolFile, synthesized(context_, content));
            if (status) firstFile_.emplace(std::make_pair(content, mp3), poolFile);
        }
        if (!status) return status.error();
        return poolFile;
    }

private:
    // Encoded from the recording's WAV file when there is one already, else from a transient one.
    Status makeMp3(std::size_t content, const fs::path& poolFile) {
        auto wav = firstFile_.find({content, false});
        if (wav != firstFile_.end()) return encodeMp3(wav->second, poolFile);
        fs::path source = poolFile;
        source += ".source.wav";
        Status status = writeBytes(source, synthesized(context_, content));
        if (status) status = encodeMp3(source, poolFile);
        std::error_code ec;
        fs::remove(source, ec);
        return status;
    }

    const DemoContext& context_;
    std::map<std::pair<std::size_t, bool>, fs::path> firstFile_;
    std::set<fs::path> placed_;
};

}  // namespace

Status writeRecordings(DemoContext& context) {
    PoolFiles pool(context);
    for (const auto& recording : context.world.recordings) {
        auto share = platform::openedShare(recording.windowsPath, platform::PathRules::Posix, context.shareRoot.string());
        if (!share || share->empty()) return Error{"no share holds " + recording.windowsPath};
        auto poolFile = pool.fileOn(*share, recording.content, recording.mp3);
        if (!poolFile) return poolFile.error();
        fs::path target = shareLocalPath(context.shareRoot, recording.windowsPath).lexically_normal();
        Status status = createParent(target);
        if (status) status = linkToPool(*poolFile, target);
        if (!status) return status;
    }
    return {};
}

}  // namespace vakor::demo
