// vakor-demo: writes a complete demo installation of the recorder database with the web
// server's configuration, so that the server can be tried and tested without SQL Server.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "db/demo/seeds.h"
#include "db/schema.h"
#include "server/config/crypto.h"

namespace vakor::demo {
namespace {

// The connection string in installation_files.cpp names this same file; change both together.
constexpr const char* kDatabaseFile = "vakor-demo.db";
constexpr const char* kShareDir = "shares";
// Fast bulk writing: the file is thrown away if generation fails.
constexpr const char* kBulkPragmas = "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; PRAGMA cache_size=-131072;";
// Runs after COMMIT because SQLite does not change the journal mode inside a transaction. ANALYZE
// gathers the statistics its query planner uses, so it needs the filled tables.
constexpr const char* kFinishPragmas = "PRAGMA journal_mode=DELETE; ANALYZE;";

// Copies 32 and 16 random bytes into the cipher's arrays. std::copy checks no bounds, so the
// arrays must be at least that long.
Result<config::CipherKey> freshKey() {
    auto key = crypto::randomBytes(32);
    auto iv = crypto::randomBytes(16);
    if (!key) return key.error();
    if (!iv) return iv.error();
    config::CipherKey cipher;
    std::copy(key->begin(), key->end(), cipher.key.begin());
    std::copy(iv->begin(), iv->end(), cipher.iv.begin());
    return cipher;
}

// Builds everything in order: directories, schema, rows, recordings, configuration. Each step runs
// only if the one before it succeeded.
Status generate(DemoContext& context) {
    std::error_code ec;
    std::filesystem::create_directories(context.outDir, ec);
    if (ec) return Error{"create " + context.outDir.string() + ": " + ec.message()};
    // The share tree is the generator's own: start it afresh so no file of an earlier run stays.
    std::filesystem::remove_all(context.shareRoot, ec);

    auto db = SqliteFile::create((context.outDir / kDatabaseFile).string());
    if (!db) return db.error();
    // Borrowed from the local `db`, so it is to be used only until this function returns.
    context.db = db->get();
    // Set before BEGIN, as SQLite does not allow the journal and synchronous settings to change
    // within a transaction.
    Status status = context.db->exec(kBulkPragmas);
    if (status) status = context.db->exec(std::string(schema::schemaSql()));
    if (!status) return wrap("schema", status.error());

    // One transaction around all seeding spares a commit for every insert. A failing step skips
    // the rest, COMMIT included.
    status = context.db->exec("BEGIN");
    if (status) status = seedRecorder(context);
    if (status) status = seedUsers(context);
    if (status) status = seedPhoneBook(context);
    if (status) status = seedSettings(context);
    if (status) status = seedCalls(context);
    if (status) status = seedMessages(context);
    if (status) status = context.db->exec("COMMIT");
    if (status) status = context.db->exec(kFinishPragmas);
    if (!status) return wrap("database", status.error());

    // Files on disk are not part of the transaction, so they are written only after the rows are
    // committed.
    status = writeRecordings(context);
    if (status) status = writeInstallationFiles(context);
    return status;
}

}  // namespace
}  // namespace vakor::demo

int main(int argc, char** argv) {
    using namespace vakor::demo;
    auto options = parseDemoOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "vakor-demo: %s\n%s", options.error().message.c_str(), kUsage);
        // Exit code 2 means a bad command line; 1 means that generation failed.
        return 2;
    }
    auto key = freshKey();
    if (!key) {
        std::fprintf(stderr, "vakor-demo: cipher key: %s\n", key.error().message.c_str());
        return 1;
    }
    DemoContext context(*options);
    context.today = options->today.value_or(localToday());
    // A day given by option counts as complete, up to second 86399 (23:59:59). Otherwise the day
    // ends at the current time.
    context.lastSecondToday = options->today ? 24 * 3600 - 1 : localSecondOfDay();
    context.outDir = options->outDir;
    context.shareRoot = context.outDir / kShareDir;
    context.key = *key;
    // The shell exits with 0 only when it finds `lame` on the PATH; its output is discarded.
    context.mp3Encoder = std::system("command -v lame >/dev/null 2>&1") == 0;

    vakor::Status status = generate(context);
    if (!status) {
        std::fprintf(stderr, "vakor-demo: %s\n", status.error().message.c_str());
        return 1;
    }
    std::printf("vakor-demo: %lld calls in %zu call tables, %lld call-center messages, %zu recordings, in %s\n",
                static_cast<long long>(context.world.callsWritten), context.world.callTables.size(),
                static_cast<long long>(context.world.messagesWritten), context.world.recordings.size(),
                context.outDir.string().c_str());
    return 0;
}
