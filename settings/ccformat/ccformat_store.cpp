/*
 * Reads and writes the message patterns of call-center inputs with one parameterised statement per
 * call. Saves pass through patternValues, so insert and replacement share one value order and one
 * rule for NULL. Reads go the other way: each row is scanned into a CCFormat, where a NULL text
 * comes out as empty. Database errors are handed back to the caller, except in layerExists, which
 * turns them into false.
 */
#include "settings/ccformat/ccformat_store.h"

#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/column_scan.h"
#include "server/db/new_row_key.h"
#include "server/db/value_helpers.h"

namespace vakor::ccformat {
namespace {

constexpr const char* kListSql =
    "SELECT VF_Id, chPatternName, chPatternKey, chPatternFormat, chFilter, chTransfer, chInternal, chIsNotAnswer, "
    "chRowSpliter, iDirection FROM CallCenterFormat WHERE PhysicalLayerId = @p1 ORDER BY chPatternName";
constexpr const char* kLayerExistsSql = "SELECT TOP 1 1 FROM CallCenterPhysicalLayer WHERE VF_Id = @p1";
// The caller supplies ten values for @p2 to @p11; @p1 is the new key, which insertWithNewKey
// provides.
constexpr const char* kInsertSql =
    "INSERT INTO CallCenterFormat (VF_Id, chPatternName, chPatternKey, chPatternFormat, chFilter, chTransfer, "
    "chInternal, chIsNotAnswer, chRowSpliter, iDirection, PhysicalLayerId) "
    "VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11)";
// PhysicalLayerId is not set here, so a replacement cannot move a pattern to another layer,
// whatever layerId the request holds.
constexpr const char* kReplaceSql =
    "UPDATE CallCenterFormat SET chPatternName = @p2, chPatternKey = @p3, chPatternFormat = @p4, chFilter = @p5, "
    "chTransfer = @p6, chInternal = @p7, chIsNotAnswer = @p8, chRowSpliter = @p9, iDirection = @p10 WHERE VF_Id = @p1";
constexpr const char* kDeleteSql = "DELETE FROM CallCenterFormat WHERE VF_Id = @p1";

// Stored as sent; left out or empty is NULL.
db::Param storedText(const std::optional<std::string>& text) {
    // Only a text of length zero becomes NULL; a single blank is stored as a blank, which the row
    // separator relies on.
    if (!text || text->empty()) return db::Null{};
    return *text;
}

// The nine values of a pattern in the order both the insert and the replacement take them.
db::Params patternValues(const FormatRequest& r) {
    // The order must match @p2 to @p10 of both statements; two swapped texts would be stored in
    // each other's columns without any error.
    return {storedText(r.patternName), storedText(r.patternKey), storedText(r.patternFormat),
            storedText(r.filter),      storedText(r.transfer),   storedText(r.internal),
            storedText(r.isNotAnswer), storedText(r.rowSpliter), r.direction};
}

}  // namespace

bool formatsTableExists(db::Execer& db) { return db::tableExists(db, "CallCenterFormat"); }

Result<std::vector<CCFormat>> listCCFormats(db::Execer& db, std::string_view layer) {
    auto rows = db.query(kListSql, {db::guidParam(layer)});
    if (!rows) return rows.error();
    std::vector<CCFormat> formats;
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        CCFormat f;
        // Taken from the argument, as the query does not select the layer.
        f.layerId = std::string(layer);
        db::RowScanner scanner;
        // Every text but the row separator is trimmed: a blank separator is a real one.
        scanner.custom("VF_Id", db::guidText(f.id))
            .custom("chPatternName", db::textOrEmpty(f.patternName))
            .custom("chPatternKey", db::textOrEmpty(f.patternKey))
            .custom("chPatternFormat", db::textOrEmpty(f.patternFormat))
            .custom("chFilter", db::textOrEmpty(f.filter))
            .custom("chTransfer", db::textOrEmpty(f.transfer))
            .custom("chInternal", db::textOrEmpty(f.internal))
            .custom("chIsNotAnswer", db::textOrEmpty(f.isNotAnswer))
            .custom("chRowSpliter", db::textOrEmpty(f.rowSpliter, false))
            .custom("iDirection", [&f](const db::Value& value) -> Status {
                auto direction = db::NullInt64::scan(value);
                if (!direction) return direction.error();
                // A NULL direction reads as 0, the same as incoming.
                f.direction = direction->Valid ? direction->Int64 : 0;
                return {};
            });
        if (Status scanned = scanner.scan(*rows, i); !scanned) {
            // One unreadable row costs only itself; the rows after it are still listed.
            logWrite(LogLevel::Warn, "CCFORMAT_LIST | scan: %s", scanned.error().message.c_str());
            continue;
        }
        formats.push_back(std::move(f));
    }
    return formats;
}

bool layerExists(db::Execer& db, std::string_view layer) {
    auto rows = db.query(kLayerExistsSql, {db::guidParam(layer)});
    return rows && !rows->rows.empty();
}

Result<std::string> addCCFormat(db::Execer& db, const FormatRequest& request) {
    db::Params values = patternValues(request);
    // The layer goes last, as @p11, behind the nine pattern values.
    values.push_back(db::guidParam(request.layerId));
    return db::insertWithNewKey(db, kInsertSql, values);
}

Result<bool> replaceCCFormat(db::Execer& db, const FormatRequest& request) {
    // The key must come first: it is @p1 although the statement names it last.
    db::Params params{db::guidParam(request.id)};
    for (db::Param& value : patternValues(request)) params.push_back(std::move(value));
    auto changed = db.exec(kReplaceSql, params);
    if (!changed) return changed.error();
    // The statement matches by key, so zero changed rows means that no pattern has it.
    return *changed > 0;
}

Status deleteCCFormat(db::Execer& db, std::string_view id) {
    auto removed = db.exec(kDeleteSql, {db::guidParam(id)});
    if (!removed) return removed.error();
    return {};
}

}  // namespace vakor::ccformat
