/*
 * Runs the recorder area's SQL and turns rows into records and sent fields into column values. Two
 * identities run through it: a path points at its server by VF_Id, while channels and calls carry
 * the server's ServerID number, so a delete must look the number up before it can search the call
 * tables. The list functions scan row by row. The update functions first check that the row
 * exists, then write only the fields that hold a value, on one transaction. Failures travel back
 * as Result or Status values, so a caller has to test these before using what they hold.
 */
#include "settings/recorder/recorder_store.h"

#include <map>

#include "calls/call_tables.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/column_scan.h"
#include "server/db/column_update.h"
#include "server/db/new_row_key.h"
#include "server/db/table_name.h"
#include "server/db/transaction_scope.h"

namespace vakor::recorder {
namespace {

// The insert functions use these defaults for left-out fields; the updates do not. An add without
// offlineProcessShare stores 100, while a change without it leaves the stored share alone.
constexpr std::int64_t kDefaultShare = 100;
constexpr std::int64_t kDefaultServerType = 0;
constexpr std::int64_t kDefaultPathType = 0;

// Password is selected only so that the list can tell whether one is stored; hasText reduces it to
// a bool and the record never holds the cipher text.
constexpr const char* kServersSql =
    "SELECT VF_Id, ServerID, ServerName, ServerIP, UserName, Password, OfflineProcessShare, IsActive, iType, THWPath, "
    "IsShadow FROM OfflineRecordServers ORDER BY ServerID";
// RecorderServerPointer holds the owning server's VF_Id, not its ServerID. There is no ORDER BY,
// so the order of the paths within a server is not fixed.
constexpr const char* kPathsSql =
    "SELECT VF_Id, RecorderServerPointer, Path, UserName, Password, Type, IsShadow, IsActive FROM OfflineRecordServerPath";
// The LEFT JOIN keeps a channel whose RecordServerID matches no server. An inner join would make
// such channels vanish from the list; here their ServerName is simply NULL.
constexpr const char* kChannelsSql =
    "SELECT c.VF_Id, c.ChannelID, c.ChannelNum, c.Name, s.ServerName, c.CardID, c.CallCenterCo, c.FaxDetection, "
    "c.MdcDetection, c.OutputFileType, c.AGC FROM OfflineChannel c "
    "LEFT JOIN OfflineRecordServers s ON s.ServerID = c.RecordServerID "
    "ORDER BY c.RecordServerID, c.CardID, c.ChannelNum";

// @p1 is the new row's key, and @p2 to @p10 are the nine values insertRecorderServer lists, in the
// same order. ServerID is not among the columns, so this statement does not choose the server's
// number.
constexpr const char* kInsertServerSql =
    "INSERT INTO OfflineRecordServers (VF_Id, ServerName, ServerIP, UserName, Password, OfflineProcessShare, IsActive, "
    "iType, THWPath, IsShadow) VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10)";
// The owner comes last, as @p8, although kPathsSql reads it second. Moving a column here means
// moving its value in insertRecorderPath too.
constexpr const char* kInsertPathSql =
    "INSERT INTO OfflineRecordServerPath (VF_Id, Path, UserName, Password, Type, IsShadow, IsActive, "
    "RecorderServerPointer) VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8)";

// The existence checks select a constant, because rowExists looks only at whether a row came back.
constexpr const char* kServerExistsSql = "SELECT TOP 1 1 FROM OfflineRecordServers WHERE VF_Id = @p1";
constexpr const char* kPathExistsSql = "SELECT TOP 1 1 FROM OfflineRecordServerPath WHERE VF_Id = @p1";
constexpr const char* kChannelExistsSql = "SELECT TOP 1 1 FROM OfflineChannel WHERE VF_Id = @p1";
// Translates the key the requests use into the number that call rows use.
constexpr const char* kServerNumberSql = "SELECT ServerID FROM OfflineRecordServers WHERE VF_Id = @p1";
// Here @p1 is the server's key and may match many paths; in kDeletePathSql it is the path's own
// key.
constexpr const char* kDeleteServerPathsSql = "DELETE FROM OfflineRecordServerPath WHERE RecorderServerPointer = @p1";
constexpr const char* kDeleteServerSql = "DELETE FROM OfflineRecordServers WHERE VF_Id = @p1";
constexpr const char* kDeletePathSql = "DELETE FROM OfflineRecordServerPath WHERE VF_Id = @p1";

// The column that ties a call row to its recorder server.
constexpr std::string_view kCallServerColumn = "RecordServerID";

std::int64_t flag(bool value) { return value ? 1 : 0; }

// Gives a scan callback that sets `into` to true only for a value that is neither NULL nor empty.
// It keeps a reference, so the bool must stay where it is until the scan is done; the lists
// therefore scan first and move the record afterwards.
std::function<Status(const db::Value&)> hasText(bool& into) {
    return [&into](const db::Value& value) -> Status {
        into = !db::isNull(value) && !db::toString(value).empty();
        return {};
    };
}

// Whether the row of `sql` (keyed by @p1) exists, asked on the transaction.
Result<bool> rowExists(db::Execer& tx, const char* sql, std::string_view id) {
    // A failed query stays an error and is not turned into false, which callers would report as
    // NotFound.
    auto rows = tx.query(sql, {db::guidParam(id)});
    if (!rows) return rows.error();
    return !rows->rows.empty();
}

// One "UPDATE <table> SET <column> = @p2 WHERE VF_Id = @p1" per sent field, on the transaction,
// in the order written; after the first failure nothing more runs and status() gives it.
class FieldWriter {
public:
    // Keeps the transaction by reference and the table name as a bare pointer, so both must
    // outlive the writer. The key is built once and used for each statement.
    FieldWriter(db::Execer& tx, const char* table, std::string_view id) : tx_(tx), table_(table), key_(db::guidParam(id)) {}

    // Returns the writer itself so that calls can be chained. T is deduced from the optional,
    // which is why booleans are passed through flagOf first and arrive as numbers.
    template <typename T>
    FieldWriter& write(const char* column, const std::optional<T>& value) {
        // The test is for presence, not for content: an optional holding "" or 0 goes on to the
        // UPDATE, and only nullopt is skipped. The second half makes the rest of a chain do
        // nothing once a write has failed.
        if (!value || !status_) return *this;
        // Table and column names cannot be SQL parameters, so they are joined into the text and
        // must be fixed names from this code, never request data. The value itself goes in as @p2.
        std::string sql = std::string("UPDATE ") + table_ + " SET " + column + " = @p2 WHERE VF_Id = @p1";
        auto done = tx_.exec(sql, {key_, db::Param(*value)});
        if (!done) status_ = done.error();
        return *this;
    }
    const Status& status() const { return status_; }

private:
    db::Execer& tx_;
    const char* table_;
    db::GuidParam key_;
    // Starts as success and keeps the first failure, so a chain that wrote nothing also ends as
    // success.
    Status status_;
};

// Keeps left out and blank apart: nullopt stays nullopt and the column is not touched, while "  "
// becomes "" and clears it.
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return trimCopy(*text);
}

// A sent false becomes a present 0, which is written; only a left-out flag stays nullopt.
std::optional<std::int64_t> flagOf(const std::optional<bool>& value) {
    if (!value) return std::nullopt;
    return flag(*value);
}

// Ignores letter case, so RecordServerID is also found when a table spells it recordserverid.
bool hasColumn(const std::vector<std::string>& columns, std::string_view name) {
    for (const auto& column : columns) {
        if (iequals(column, name)) return true;
    }
    return false;
}

}  // namespace

bool serversTableExists(db::Execer& db) { return db::tableExists(db, "OfflineRecordServers"); }
bool channelsTableExists(db::Execer& db) { return db::tableExists(db, "OfflineChannel"); }

Result<std::vector<RecorderServer>> listRecorderServers(db::Execer& db) {
    auto rows = db.query(kServersSql);
    if (!rows) return rows.error();
    std::vector<RecorderServer> servers;
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        RecorderServer s;
        db::RowScanner scanner;
        scanner.custom("VF_Id", db::guidText(s.id))
            .custom("ServerID", db::nullInt(s.serverId))
            .custom("ServerName", db::textOrEmpty(s.serverName))
            .custom("ServerIP", db::textOrEmpty(s.serverIp))
            .custom("UserName", db::textOrEmpty(s.username))
            .custom("Password", hasText(s.hasPassword))
            .custom("OfflineProcessShare", db::nullInt(s.offlineProcessShare))
            .flag("IsActive", s.isActive)
            .custom("iType", db::nullInt(s.itype))
            .custom("THWPath", db::textOrEmpty(s.thwPath))
            .flag("IsShadow", s.isShadow);
        if (Status scanned = scanner.scan(*rows, i); !scanned) {
            logWrite(LogLevel::Warn, "RECORDER_LIST | scan: %s", scanned.error().message.c_str());
            continue;
        }
        servers.push_back(std::move(s));
    }

    // Paths grouped by their server's key; unreadable paths are left out, and without the
    // paths the servers are still shown.
    auto pathRows = db.query(kPathsSql);
    if (!pathRows) return servers;
    std::map<std::string, std::vector<RecorderPath>> byServer;
    for (std::size_t i = 0; i < pathRows->rows.size(); ++i) {
        RecorderPath p;
        db::RowScanner scanner;
        // The type is read into a nullable first, because p.type takes a plain number and the
        // column may be NULL, which becomes 0 below.
        db::NullInt64 type;
        scanner.custom("VF_Id", db::guidText(p.id))
            .custom("RecorderServerPointer", db::guidText(p.serverKey))
            .custom("Path", db::textOrEmpty(p.path))
            .custom("UserName", db::textOrEmpty(p.username))
            .custom("Password", hasText(p.hasPassword))
            .custom("Type", db::nullInt(type))
            .flag("IsShadow", p.isShadow)
            .flag("IsActive", p.isActive);
        if (!scanner.scan(*pathRows, i)) continue;
        p.type = type.Valid ? type.Int64 : 0;
        // The key is taken before p is moved into the map. Lower case on both sides lets "AB12"
        // and "ab12" meet as the same server.
        std::string key = asciiLower(p.serverKey);
        byServer[key].push_back(std::move(p));
    }
    for (RecorderServer& server : servers) {
        // Paths whose pointer matches no listed server stay in the map and are dropped with it.
        auto found = byServer.find(asciiLower(server.id));
        if (found != byServer.end()) server.paths = std::move(found->second);
    }
    return servers;
}

Result<std::vector<RecorderChannel>> listRecorderChannels(db::Execer& db) {
    auto rows = db.query(kChannelsSql);
    if (!rows) return rows.error();
    std::vector<RecorderChannel> channels;
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        RecorderChannel c;
        db::RowScanner scanner;
        scanner.custom("VF_Id", db::guidText(c.id))
            .custom("ChannelID", db::nullInt(c.channelId))
            .custom("ChannelNum", db::nullInt(c.channelNum))
            .custom("Name", db::textOrEmpty(c.name))
            .custom("ServerName", db::textOrEmpty(c.serverName))
            .custom("CardID", db::nullInt(c.cardId))
            .custom("CallCenterCo", db::textOrEmpty(c.callcenterCo))
            .flag("FaxDetection", c.faxDetection)
            .flag("MdcDetection", c.mdcDetection)
            .custom("OutputFileType", db::nullInt(c.outputFileType))
            .custom("AGC", db::nullInt(c.agc));
        if (Status scanned = scanner.scan(*rows, i); !scanned) {
            logWrite(LogLevel::Warn, "RECORDER_CHANNELS | scan: %s", scanned.error().message.c_str());
            continue;
        }
        channels.push_back(std::move(c));
    }
    return channels;
}

// The values must follow the column order of kInsertServerSql. An add that sends only the name "
// Rec1 " stores "Rec1", a share of 100, type 0, both flags 0 and empty texts for the rest.
Result<std::string> insertRecorderServer(db::Execer& db, const ServerFields& f, const std::string& cipherPassword) {
    return db::insertWithNewKey(db, kInsertServerSql,
                                {trimCopy(f.serverName.value_or("")), f.serverIp.value_or(""), f.username.value_or(""),
                                 cipherPassword, f.offlineProcessShare.value_or(kDefaultShare),
                                 flag(f.isActive.value_or(false)), f.itype.value_or(kDefaultServerType),
                                 f.thwPath.value_or(""), flag(f.isShadow.value_or(false))});
}

Result<Outcome> updateRecorderServer(db::Database& db, std::string_view id, const ServerFields& f,
                                     const std::optional<std::string>& cipherPassword) {
    return db::inTransaction<Outcome>(db, [&](db::Execer& tx) -> Result<Outcome> {
        // An UPDATE that matches no row is not an error, so FieldWriter alone could not tell an
        // unknown key from a successful change.
        auto exists = rowExists(tx, kServerExistsSql, id);
        if (!exists) return exists.error();
        if (!*exists) return Outcome::NotFound;
        FieldWriter writer(tx, "OfflineRecordServers", id);
        // With only serverIp and isActive = false sent, two statements run: ServerIP first, then
        // IsActive = 0. A nullopt cipherPassword leaves the stored password as it is.
        writer.write("ServerName", trimmed(f.serverName))
            .write("ServerIP", trimmed(f.serverIp))
            .write("UserName", trimmed(f.username))
            .write("THWPath", trimmed(f.thwPath))
            .write("Password", cipherPassword)
            .write("OfflineProcessShare", f.offlineProcessShare)
            .write("IsActive", flagOf(f.isActive))
            .write("iType", f.itype)
            .write("IsShadow", flagOf(f.isShadow));
        // The failure has to be returned from the body, since the chain itself goes on quietly
        // after it and would otherwise end in Done.
        if (!writer.status()) return writer.status().error();
        return Outcome::Done;
    });
}

// Goes through the call tables until one gives a reason to keep the server. nullopt comes back
// only after every table was found to hold no such call.
std::optional<std::string> serverInUse(db::Execer& db, std::int64_t serverId) {
    auto tables = calls::discoverTables(db);
    if (!tables) return "call tables not found: " + tables.error().message;
    for (const std::string& name : *tables) {
        // A call table whose name cannot go into a statement cannot be probed either.
        auto table = db::TableName::checked(name, {db::TableNamePattern{"OfflineCallInfo", db::TableNamePattern::Suffix::Optional}});
        if (!table) return "cannot check " + name + ": " + table.error().message;
        // One row is enough to decide. The name goes into the text only in its checked and quoted
        // form, and the number as a parameter.
        auto probe = db.query("SELECT TOP 1 1 FROM " + table->quoted() + " WHERE RecordServerID = @p1", {serverId});
        if (probe) {
            if (!probe->rows.empty()) return "calls in " + name;
            continue;
        }
        // Only a table that has no server column at all is known to hold none of its calls.
        auto shape = db.query("SELECT TOP 0 * FROM " + table->quoted());
        // TOP 0 fetches no rows but still gives the column names. If this query fails as well, or
        // the column does exist, the probe failed for another reason and the table counts as in
        // use.
        if (shape && !hasColumn(shape->columns, kCallServerColumn)) continue;
        return "cannot check " + name + ": " + probe.error().message;
    }
    return std::nullopt;
}

Result<ServerDeletion> deleteRecorderServer(db::Database& db, std::string_view id) {
    auto number = db.query(kServerNumberSql, {db::guidParam(id)});
    if (!number || number->rows.empty()) {
        return ServerDeletion{DeleteRefusal::NotFound, number ? "no such server" : number.error().message};
    }
    auto serverId = db::NullInt64::scan(number->rows.front().front());
    // A NULL ServerID equals nothing in SQL, so no call row could match it and the search is
    // passed over.
    if (serverId && serverId->Valid) {
        if (auto reason = serverInUse(db, serverId->Int64)) return ServerDeletion{DeleteRefusal::InUse, *reason};
    }
    Status removed = db::inTransaction(db, [&](db::Execer& tx) -> Status {
        db::GuidParam key = db::guidParam(id);
        // Both statements take the server's VF_Id. They share a transaction so that paths are not
        // lost while their server stays, or left pointing at a server that is gone.
        if (auto paths = tx.exec(kDeleteServerPathsSql, {key}); !paths) return paths.error();
        if (auto server = tx.exec(kDeleteServerSql, {key}); !server) return server.error();
        return {};
    });
    if (!removed) return removed.error();
    // The default values mean success: refusal None and no reason.
    return ServerDeletion{};
}

Result<PathInsert> insertRecorderPath(db::Database& db, std::string_view serverId, const PathFields& f,
                                      const std::string& cipherPassword) {
    return db::inTransaction<PathInsert>(db, [&](db::Execer& tx) -> Result<PathInsert> {
        auto parent = rowExists(tx, kServerExistsSql, serverId);
        if (!parent) return parent.error();
        if (!*parent) return PathInsert{Outcome::NotFound, ""};
        // With only a path sent, the row gets type 0, IsShadow 0 and IsActive 1: a new path starts
        // active, while a new server starts inactive. The server's key goes last to match @p8.
        auto id = db::insertWithNewKey(
            tx, kInsertPathSql,
            {trimCopy(f.path.value_or("")), f.username.value_or(""), cipherPassword, f.type.value_or(kDefaultPathType),
             flag(f.isShadow.value_or(false)), flag(f.isActive.value_or(true)), db::guidParam(serverId)});
        if (!id) return id.error();
        return PathInsert{Outcome::Done, *id};
    });
}

// PathFields carries no server key, so a change cannot move a path to another server.
Result<Outcome> updateRecorderPath(db::Database& db, std::string_view id, const PathFields& f,
                                   const std::optional<std::string>& cipherPassword) {
    return db::inTransaction<Outcome>(db, [&](db::Execer& tx) -> Result<Outcome> {
        auto exists = rowExists(tx, kPathExistsSql, id);
        if (!exists) return exists.error();
        if (!*exists) return Outcome::NotFound;
        FieldWriter writer(tx, "OfflineRecordServerPath", id);
        writer.write("Path", trimmed(f.path))
            .write("UserName", trimmed(f.username))
            .write("Password", cipherPassword)
            .write("Type", f.type)
            .write("IsShadow", flagOf(f.isShadow))
            .write("IsActive", flagOf(f.isActive));
        if (!writer.status()) return writer.status().error();
        return Outcome::Done;
    });
}

Status deleteRecorderPath(db::Execer& db, std::string_view id) {
    auto removed = db.exec(kDeletePathSql, {db::guidParam(id)});
    if (!removed) return removed.error();
    return {};
}

// Builds the statement without touching a database. A name " Desk 1 " and an agc of 0 set Name to
// "Desk 1" and AGC to 0 and leave the other four columns out.
db::Statement channelUpdateStatement(std::string_view id, const ChannelFields& f) {
    db::ColumnUpdate update("OfflineChannel", "VF_Id");
    update.setIfPresent("Name", trimmed(f.name));
    update.setIfPresent("CallCenterCo", trimmed(f.callcenterCo));
    update.setIfPresent("FaxDetection", flagOf(f.faxDetection));
    update.setIfPresent("MdcDetection", flagOf(f.mdcDetection));
    update.setIfPresent("OutputFileType", f.outputFileType);
    update.setIfPresent("AGC", f.agc);
    // An UPDATE without assignments is not valid SQL, so empty text stands for "nothing to write"
    // and updateRecorderChannel must test for it before running it.
    if (update.empty()) return {};
    return update.statement(db::guidParam(id));
}

Result<Outcome> updateRecorderChannel(db::Database& db, std::string_view id, const ChannelFields& f) {
    return db::inTransaction<Outcome>(db, [&](db::Execer& tx) -> Result<Outcome> {
        // Checked before the statement is built, so a request without fields still gets NotFound
        // for an unknown channel.
        auto exists = rowExists(tx, kChannelExistsSql, id);
        if (!exists) return exists.error();
        if (!*exists) return Outcome::NotFound;
        db::Statement statement = channelUpdateStatement(id, f);
        if (statement.sql.empty()) return Outcome::Done;
        auto done = tx.exec(statement.sql, statement.params);
        if (!done) return done.error();
        return Outcome::Done;
    });
}

}  // namespace vakor::recorder
