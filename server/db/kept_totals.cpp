/*
 * Keeps the settled part of each search's total and adds a fresh count of the recent part. A call
 * first looks its key up; a missing, expired or outdated entry makes the caller claim the key in
 * counting_, count both sides and store the older one. Claims let one thread count a key while
 * others wait on countEnded_. The mutex is not held while the counting callbacks run, so slow
 * counts do not block other searches.
 */
#include "server/db/kept_totals.h"

#include <algorithm>
#include <set>
#include <variant>

namespace vakor::db {
namespace {

// Kept searches; past this many the cache starts again.
constexpr std::size_t kMaxKeptSearches = 256;

// One entry per table, in the order of the shapes: a table of 5 rows with 1 after the boundary
// gives 4.
std::vector<std::int64_t> settledRows(const std::vector<TableShape>& shapes) {
    std::vector<std::int64_t> rows;
    for (const auto& shape : shapes) rows.push_back(shape.allRows - shape.recentRows);
    return rows;
}

std::string paramText(const Param& param) {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            // The leading letter keeps the integer 1 ("i1") apart from the text "1" ("s1").
            if constexpr (std::is_same_v<T, std::int64_t>) return "i" + std::to_string(value);
            else if constexpr (std::is_same_v<T, std::string>) return "s" + value;
            else if constexpr (std::is_same_v<T, double>) return "d" + std::to_string(value);
            else if constexpr (std::is_same_v<T, bool>) return value ? "b1" : "b0";
            else return "?";  // the searches counted here use no other kind of value
        },
        param);
}

// Every living cache of the process, for forgetEveryKeptTotal.
std::mutex& registryMutex() {
    // Both statics are first used in the KeptTotals constructor, so they are complete before any
    // cache is and outlive even a static one.
    static std::mutex mutex;
    return mutex;
}
std::set<KeptTotals*>& registry() {
    static std::set<KeptTotals*> caches;
    return caches;
}

}  // namespace

std::string countKey(const Statement& statement) {
    std::string key = statement.sql;
    for (const auto& param : statement.params) key += '\0' + paramText(param);
    return key;
}

KeptTotals::KeptTotals(Clock clock) : clock_(std::move(clock)) {
    std::lock_guard lock(registryMutex());
    registry().insert(this);
}

// Waits for a running forgetEveryKeptTotal, which holds the same mutex, so that loop never meets a
// destroyed cache.
KeptTotals::~KeptTotals() {
    std::lock_guard lock(registryMutex());
    registry().erase(this);
}

void KeptTotals::forget() {
    std::lock_guard lock(mutex_);
    settled_.clear();
}

void forgetEveryKeptTotal() {
    std::lock_guard lock(registryMutex());
    for (KeptTotals* cache : registry()) cache->forget();
}

Result<std::int64_t> KeptTotals::total(const std::string& key, const SplitCounting& counting) {
    Settled settled;
    if (!lookupOrClaim(key, settled)) return countClaimed(key, counting);
    auto total = withRecent(settled, counting);
    if (!total) return total.error();
    if (*total) return **total;
    // The kept part is outdated. Another caller may have claimed the key meanwhile, so this waits
    // its turn and then counts again.
    claim(key);
    return countClaimed(key, counting);
}

Result<std::optional<std::int64_t>> KeptTotals::totalOrPending(const std::string& key, const SplitCounting& counting) {
    Settled settled;
    {
        std::lock_guard lock(mutex_);
        // A running count means none at once, even if an older entry is still kept.
        if (counting_.contains(key) || !lookupLocked(key, settled)) return std::optional<std::int64_t>{};
    }
    return withRecent(settled, counting);
}

// The kept part and the recent part counted now, or none when a table changed up to the boundary.
Result<std::optional<std::int64_t>> KeptTotals::withRecent(const Settled& settled, const SplitCounting& counting) {
    auto shapes = counting.shapes(settled.boundary);
    if (!shapes) return wrap("table shape", shapes.error());
    // Compared table by table, so a row gained in one table and one lost in another do not cancel
    // out.
    if (settledRows(*shapes) != settled.rows) return std::optional<std::int64_t>{};
    auto recent = counting.count(TotalSplit{TotalSplit::Side::After, settled.boundary});
    if (!recent) return recent.error();
    // With 3 matching rows kept up to the boundary and 2 counted after it, the total is 5.
    return std::optional<std::int64_t>{settled.total + *recent};
}

Result<std::int64_t> KeptTotals::refresh(const std::string& key, const SplitCounting& counting,
                                         std::chrono::steady_clock::duration maxAge) {
    bool fresh = false;
    {
        std::lock_guard lock(mutex_);
        auto it = settled_.find(key);
        // An entry exactly maxAge old is no longer fresh.
        fresh = it != settled_.end() && clock_() - it->second.countedAt < maxAge;
    }
    // The lock is released by now, since total takes the same non-recursive mutex.
    if (fresh) return total(key, counting);
    claim(key);
    return countClaimed(key, counting);
}

bool KeptTotals::lookupOrClaim(const std::string& key, Settled& settled) {
    std::unique_lock lock(mutex_);
    countEnded_.wait(lock, [&] { return !counting_.contains(key); });
    // Lookup and claim share one lock, so two callers cannot both find nothing and both count.
    if (lookupLocked(key, settled)) return true;
    counting_.insert(key);
    return false;
}

void KeptTotals::claim(const std::string& key) {
    std::unique_lock lock(mutex_);
    countEnded_.wait(lock, [&] { return !counting_.contains(key); });
    counting_.insert(key);
}

Result<std::int64_t> KeptTotals::countClaimed(const std::string& key, const SplitCounting& counting) {
    // Gives the claim back on success, error or exception; otherwise waiters for this key would
    // wait forever.
    struct Release {
        KeptTotals& totals;
        const std::string& key;
        ~Release() {
            {
                std::lock_guard lock(totals.mutex_);
                totals.counting_.erase(key);
            }
            // Waiters for different keys share this condition variable, so waking just one could
            // wake the wrong one.
            totals.countEnded_.notify_all();
        }
    } release{*this, key};
    return countAndKeep(key, counting);
}

// The caller must hold mutex_. An expired entry is erased here, on its next lookup.
bool KeptTotals::lookupLocked(const std::string& key, Settled& settled) {
    auto it = settled_.find(key);
    if (it == settled_.end()) return false;
    if (clock_() - it->second.countedAt >= kKeptTotalLifetime) {
        settled_.erase(it);
        return false;
    }
    settled = it->second;
    return true;
}

Result<std::int64_t> KeptTotals::countAndKeep(const std::string& key, const SplitCounting& counting) {
    // Taken before the counts, so the time they need is part of the entry's age.
    auto now = clock_();
    // The table shapes are read before counting: a row added to the kept part meanwhile then
    // shows as a changed table at the next search, never as a kept total that misses it.
    auto newest = counting.shapes(0);
    if (!newest) return wrap("table shape", newest.error());
    std::optional<std::int64_t> latest;
    for (const auto& shape : *newest) {
        // Tables without a stored start are passed over; the first start found seeds the maximum.
        if (shape.newest) latest = std::max(latest.value_or(*shape.newest), *shape.newest);
    }
    if (!latest) return counting.count(std::nullopt);  // no stored start at all

    Settled settled;
    settled.boundary = counting.boundaryBefore(*latest);
    settled.countedAt = now;
    auto shapes = counting.shapes(settled.boundary);
    if (!shapes) return wrap("table shape", shapes.error());
    settled.rows = settledRows(*shapes);

    // Two counts that split the rows at the boundary: a row added to the recent part meanwhile
    // cannot leak into the kept part.
    auto kept = counting.count(TotalSplit{TotalSplit::Side::NotAfter, settled.boundary});
    if (!kept) return kept.error();
    auto recent = counting.count(TotalSplit{TotalSplit::Side::After, settled.boundary});
    if (!recent) return recent.error();
    settled.total = *kept;

    // Reached only when both counts succeeded, so a failure leaves the earlier entry as it was.
    std::lock_guard lock(mutex_);
    // Empties the whole cache, which costs only recounts; claims in counting_ stay.
    if (settled_.size() >= kMaxKeptSearches) settled_.clear();
    settled_[key] = std::move(settled);
    return *kept + *recent;
}

}  // namespace vakor::db
