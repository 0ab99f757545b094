// GET and POST /api/audio/check: which calls have a playable recording.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "recordings/audio_handlers.h"
#include "recordings/file_resolution.h"
#include "server/core/log.h"
#include "server/web/answers.h"
#include "server/web/json_body.h"

namespace vakor::recordings {
namespace {

// Counts distinct, usable items rather than entries sent: 300 entries in which each call appears
// twice give 150 jobs, and nothing is cut off.
constexpr std::size_t kBatchMaxItems = 200;
// An upper bound per request, not per process: two batches at once can run sixteen threads.
constexpr std::size_t kBatchWorkers = 8;

struct AudioCheckItem {
    std::string CallID;
    std::string Table;
};

// The key is built once and used twice, to drop duplicates in batchJobs and to name the call in
// the answer.
struct job {
    AudioCheckItem item;
    std::string key;
};

// The items of an AudioCheckBatchRequest body; nullopt when the body does not decode into one.
std::optional<std::vector<AudioCheckItem>> decodeBatch(const web::Request& req) {
    auto parsed = web::readJsonObject(req, web::NullBody::EmptyObject);
    if (!parsed) return std::nullopt;
    std::vector<AudioCheckItem> items;
    auto list = parsed->find("items");
    // A missing or null list is an empty batch and is answered with ok and an empty object,
    // whereas a list of another type makes the body invalid.
    if (list == parsed->end() || list->is_null()) return items;
    if (!list->is_array()) return std::nullopt;
    for (const auto& entry : *list) {
        // A null entry becomes an item with two empty values, which batchJobs skips, so it does
        // not spoil the rest of the batch.
        if (entry.is_null()) {
            items.emplace_back();
            continue;
        }
        if (!entry.is_object()) return std::nullopt;
        auto callID = web::textMember(entry, "call_id").valueOr("");
        auto table = web::textMember(entry, "table").valueOr("");
        // One entry that does not decode refuses the whole body, not just that entry.
        if (!callID || !table) return std::nullopt;
        items.push_back({std::move(*callID), std::move(*table)});
    }
    return items;
}

// The first kBatchMaxItems distinct items with both values, in order.
std::vector<job> batchJobs(const std::vector<AudioCheckItem>& items) {
    std::vector<job> jobs;
    std::unordered_set<std::string> seen;
    for (const auto& item : items) {
        // Items beyond the limit are dropped without an error; a client can tell only because
        // their keys are absent from the answer.
        if (jobs.size() == kBatchMaxItems) break;
        if (item.CallID.empty() || item.Table.empty()) continue;
        std::string key = audioCacheKey(item.CallID, item.Table);
        // The set takes a copy of the key, which leaves the original free to be moved into the
        // job.
        if (!seen.insert(key).second) continue;
        jobs.push_back({item, std::move(key)});
    }
    return jobs;
}

}  // namespace

void audioCheckHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto callID = req.queryValue("call_id");
    auto table = req.queryValue("table");
    nlohmann::ordered_json answer;
    // Missing parameters are answered with 200 and "not available", unlike audioStreamHandler,
    // which answers 400.
    if (!callID || callID->empty() || !table || table->empty()) {
        answer["available"] = false;
        answer["extension"] = "";
        return res.json(200, answer);
    }
    AudioResolveResult found = resolveFilePath(*app.db, *callID, *table);
    answer["available"] = found.available();
    answer["extension"] = found.Extension;
    res.json(200, answer);
}

void audioCheckBatchHandler(const AppContext& app, web::Request& req, web::Response& res) {
    auto items = decodeBatch(req);
    if (!items) return web::answerBadInput(res, "invalid request");
    std::vector<job> jobs = batchJobs(*items);

    std::map<std::string, bool> available;  // sorted, so the answer's key order is stable
    std::mutex availableMu;
    // Workers take the jobs in order, one at a time; each resolution may wait on a share.
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> workers;
    // Three jobs start three threads, and an empty batch starts none.
    for (std::size_t i = 0; i < std::min(kBatchWorkers, jobs.size()); ++i) {
        workers.emplace_back([&] {
            // The atomic increment hands each index to one worker. With 10 jobs and 8 workers, the
            // final fetches return 10 to 17, and each of those ends its worker's loop.
            for (std::size_t at = next++; at < jobs.size(); at = next++) {
                const job& work = jobs[at];
                // Resolved before the lock is taken, so a slow share delays one worker and not the
                // others.
                bool playable = resolveFilePath(*app.db, work.item.CallID, work.item.Table).available();
                // The keys are distinct, but inserting changes the map's shared structure, so
                // writes still have to take turns.
                std::lock_guard lock(availableMu);
                available[work.key] = playable;
            }
        });
    }
    // Has to come before the loop below, which reads the map without the lock.
    workers.clear();  // joins every worker

    logWrite(LogLevel::Debug, "AUDIO_CHECK_BATCH | items=%zu", jobs.size());
    nlohmann::ordered_json answer;
    answer["ok"] = true;
    answer["available"] = nlohmann::ordered_json::object();
    for (const auto& [key, playable] : available) answer["available"][key] = playable;
    res.json(200, answer);
}

}  // namespace vakor::recordings
