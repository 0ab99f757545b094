/*
 * Reads the newest version announcement and inserts new ones through the db::Execer the caller
 * passes in. Both paths run a fixed statement and return a Result whose errors are wrapped with
 * the name of the operation. A row read becomes an ImsVersion, which to_json turns into an object
 * with its keys in a fixed order.
 */
#include "settings/ims/ims_store.h"

#include "server/core/strings.h"

namespace vakor::ims {
namespace {

// The project is a constant of the statements: rows of other projects are never touched.
constexpr const char* kNewestSql =
    "SELECT TOP 1 iId, chProjectName, chVersion, chNewVerPath, chMsg, chFilePath, chUserName FROM tblIMS_Version "
    "WHERE chProjectName = 'VakorIMS' ORDER BY iId DESC";
// Values bind by position, so the list in addImsVersion must keep this column order.
constexpr const char* kInsertSql =
    "INSERT INTO tblIMS_Version (chProjectName, chVersion, chMsg, chUserName, chNewVerPath, chFilePath) "
    "VALUES ('VakorIMS', @p1, @p2, @p3, @p4, @p5)";

// A NULL column and a blank one both come out as "".
std::string trimmedText(const db::Value& value) { return db::isNull(value) ? std::string() : trimCopy(db::toString(value)); }

}  // namespace

void to_json(nlohmann::ordered_json& json, const ImsVersion& v) {
    json = nlohmann::ordered_json{
        {"id", v.id},           {"project_name", v.projectName}, {"version", v.version},     {"new_ver_path", v.newVerPath},
        {"msg", v.msg},         {"file_path", v.filePath},       {"user_name", v.userName},
    };
}

bool imsTableExists(db::Execer& db) { return db::tableExists(db, "tblIMS_Version"); }

Result<std::optional<ImsVersion>> newestImsVersion(db::Execer& db) {
    auto rows = db.query(kNewestSql);
    if (!rows) return wrap("read IMS version", rows.error());
    // No row is a success without a value, not an error.
    if (rows->rows.empty()) return std::optional<ImsVersion>();
    // The indexes below follow the column order of kNewestSql.
    const auto& row = rows->rows.front();
    ImsVersion v;
    auto id = db::NullInt64::scan(row[0]);
    if (!id) return wrap("read IMS version", id.error());
    v.id = *id;
    v.projectName = trimmedText(row[1]);
    v.version = trimmedText(row[2]);
    v.newVerPath = trimmedText(row[3]);
    v.msg = trimmedText(row[4]);
    v.filePath = trimmedText(row[5]);
    v.userName = trimmedText(row[6]);
    return std::optional<ImsVersion>(std::move(v));
}

Result<std::int64_t> addImsVersion(db::Execer& db, const NewImsVersion& sent, const std::string& userName) {
    // Only the message and the user name go in untrimmed.
    auto inserted = db.exec(kInsertSql, {trimCopy(sent.version), sent.msg, userName, trimCopy(sent.newVerPath),
                                         trimCopy(sent.filePath)});
    if (!inserted) return wrap("add IMS version", inserted.error());
    return *inserted;
}

}  // namespace vakor::ims
