// What the parts of the generator share while they fill one installation: the options, the one
// random source, the dates, the output places and the rows later parts refer to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "db/demo/calendar.h"
#include "db/demo/demo_options.h"
#include "db/demo/demo_random.h"
#include "db/demo/sqlite_writer.h"
#include "server/config/cipher.h"

namespace vakor::demo {

// The archive server whose shares hold archived recordings, and the names of its shares.
inline constexpr const char* kArchiveServer = "ARCHIVE-SRV";
inline constexpr const char* kArchiveCallsPath = "\\\\ARCHIVE-SRV\\VakorArchive\\Calls";
inline constexpr const char* kArchiveBase = "\\\\ARCHIVE-SRV\\VakorArchive\\";
inline constexpr const char* kLocalDrivePath = "D:\\VakorRecords";

// The call-center message tables and how far back their log reaches.
inline constexpr const char* kMessageTables[] = {"CallCenterMessage_1", "CallCenterMessage_2"};
inline constexpr int kMessageDays = 120;  // the last four months

struct RecorderServer {
    std::int64_t serverId = 0;
    std::string vfId;
    std::string name;
    std::string basePath;  // its first storage path, where its recent recordings lie
};

struct RecorderChannel {
    int channelId = 0;
    int cardId = 0;
    std::int64_t serverId = 0;
    std::string vfId;
    std::string co;  // the exchange line, empty when none
    bool ivr = false;
    double weight = 1.0;
};

struct Contact {
    std::int64_t id = 0;
    std::string name;  // as the recorder matches it to calls
    std::vector<std::string> numbers;
};

// A recording file to put in the share tree.
struct RecordingFile {
    std::string windowsPath;  // the path the server resolves for the call
    std::size_t content = 0;  // which of the pool's recordings it holds (recording_pool.h)
    bool mp3 = false;
};

struct DemoWorld {
    std::vector<RecorderServer> servers;
    std::vector<RecorderChannel> channels;
    std::string archiveLocationId;  // OfflinePath row of kArchiveCallsPath
    std::string driveLocationId;    // OfflinePath row of kLocalDrivePath
    std::vector<Contact> contacts;
    std::vector<RecordingFile> recordings;
    std::vector<std::string> callTables;
    std::int64_t callsWritten = 0;
    std::int64_t messagesWritten = 0;
    // The last message id given in each of kMessageTables: the exchange numbers its lines.
    std::vector<std::int64_t> lastMessageIds;
};

struct DemoContext {
    explicit DemoContext(DemoOptions chosen) : options(std::move(chosen)), rng(options.seed) {}

    DemoOptions options;
    DemoRandom rng;
    CivilDate today;
    // Calls of the last day start no later than this second of the day.
    int lastSecondToday = 24 * 3600 - 1;
    std::filesystem::path outDir;
    std::filesystem::path shareRoot;
    config::CipherKey key;
    bool mp3Encoder = false;
    SqliteFile* db = nullptr;
    DemoWorld world;

    // The installation's stored-secret text of a password, as the recorder's programs store it.
    std::string encrypt(const std::string& plain) const;
};

}  // namespace vakor::demo
