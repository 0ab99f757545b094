/*
 * Lists, adds, changes and deletes call-center inputs, whose rows in three tables are tied
 * together by the layer's key. A listing joins them in memory through maps keyed by lower-case
 * GUID text. The three writes each run as a lambda inside db::inTransaction and hand back the
 * first error they meet. Parameters are written through ParamWriter: an add fills in defaults, a
 * change touches only what was sent. The layer's type picks the serial or the TCP keys; it comes
 * from the request on an add and from the stored row on a change.
 */
#include "settings/cclayer/cclayer_store.h"

#include <array>
#include <map>
#include <utility>

#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/db/column_scan.h"
#include "server/db/column_update.h"
#include "server/db/new_row_key.h"
#include "server/db/statement.h"
#include "server/db/transaction_scope.h"
#include "server/db/value_helpers.h"
#include "server/recorder_settings/record_settings.h"

namespace vakor::cclayer {
namespace {

using recorder_settings::SettingColumn;

// The parameter keys (VFPointer) of a serial layer.
constexpr const char* kSerialActive = "f3ee8ae4-c905-4cce-89b7-a13f806b5d43";
constexpr const char* kBaudRate = "572be68c-e540-4f19-9555-ab310297a0b3";
constexpr const char* kDataBit = "7b84c7cb-c804-45c9-8eb5-87aa2f4c7d72";
constexpr const char* kParity = "950939d4-da2b-41c0-9f68-56d6837cca45";
constexpr const char* kStopBit = "77e505f8-b8c3-4306-89be-f0dfff67d649";
constexpr const char* kHandshake = "67589098-c9a5-449d-a22f-c956f387dd2c";
constexpr const char* kRts = "464e5f23-b5ae-41f4-aa55-f6df71e8f149";
constexpr const char* kDtr = "99f02f49-500d-4d2b-9a03-88d272b7e8f4";
// ... and of a TCP layer.
constexpr const char* kTcpActive = "f878b3b0-d4c4-4ec4-9d56-3c521e2ee6d5";
constexpr const char* kTcpPort = "8550bf24-628a-424e-b763-570ff662b617";
constexpr const char* kTcpPassword = "164956ae-7302-496b-90b1-093defa2c551";

// Every parameter key, serial list then TCP list: what a listing reads and a delete removes.
constexpr std::array<const char*, 11> kAllKeys = {kSerialActive, kBaudRate, kDataBit, kParity,  kStopBit,    kHandshake,
                                                  kRts,          kDtr,      kTcpActive, kTcpPort, kTcpPassword};

// A new layer's parameters when none are given.
constexpr std::int64_t kDefaultBaudRate = 19200;
constexpr std::int64_t kDefaultDataBit = 8;
constexpr std::int64_t kDefaultHandshake = 2;  // RequestToSendXOnXOff
constexpr std::int64_t kDefaultParity = 2;     // None
constexpr std::int64_t kDefaultStopBit = 1;    // one
constexpr std::int64_t kDefaultLine = 1;       // RTS and DTR on
constexpr std::int64_t kDefaultTcpPort = 2300;

constexpr const char* kLayersSql =
    "SELECT VF_Id, PortType, Port, ComputerName FROM CallCenterPhysicalLayer ORDER BY PortType, Port";
// A layer without patterns has no group here, so it is missing from the result instead of counted
// as 0.
constexpr const char* kCountsSql =
    "SELECT PhysicalLayerId, COUNT(*) AS FormatCount FROM CallCenterFormat GROUP BY PhysicalLayerId";
constexpr const char* kInsertLayerSql =
    "INSERT INTO CallCenterPhysicalLayer (VF_Id, PortType, Port, ComputerName) VALUES (@p1, @p2, @p3, @p4)";
// Serves a change twice: no row means the layer does not exist, and the type found selects the
// parameter keys.
constexpr const char* kLayerTypeSql = "SELECT PortType FROM CallCenterPhysicalLayer WHERE VF_Id = @p1";
constexpr const char* kDeletePatternsSql = "DELETE FROM CallCenterFormat WHERE PhysicalLayerId = @p1";
constexpr const char* kDeleteLayerSql = "DELETE FROM CallCenterPhysicalLayer WHERE VF_Id = @p1";

// The four patterns every new layer starts with. The recorder's call-center service reads these
// names and texts as they are, spellings included. A pattern names only the columns it fills.
struct DefaultPattern {
    const char* sql;  // @p1 the new key, the layer last
    // The values from @p2 on, in the column order of the SQL and without the layer. The first
    // pattern holds three; with the new key in front and the layer behind they fill @p1 to @p5. A
    // column added to a statement needs its value at the same place here.
    std::vector<db::Param> values;
};

// Builds a new list on each call, so the caller may append to the value lists. The direction is 0
// for the incoming pattern and 1 for the internal and the outgoing one; the first pattern does not
// set it.
std::vector<DefaultPattern> defaultPatterns() {
    // One space, not empty text: the row splitter of all four patterns.
    const std::string blank = " ";
    return {
        {"INSERT INTO CallCenterFormat (VF_Id, chPatternName, chPatternKey, chRowSpliter, PhysicalLayerId) "
         "VALUES (@p1, @p2, @p3, @p4, @p5)",
         {std::string("No Important Row"), std::string("ALM,---,Date"), blank}},
        {"INSERT INTO CallCenterFormat (VF_Id, chPatternName, chPatternKey, chPatternFormat, chFilter, chTransfer, "
         "chInternal, chIsNotAnswer, chRowSpliter, iDirection, PhysicalLayerId) "
         "VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11)",
         {std::string("IsInternal"), std::string("EXT"), std::string(":DATE_ymd:,:TIME_S:,:EXT:,:CALLNUM:"),
          std::string("EXT"), std::string("TR"), std::string("EXT"), std::string("NA"), blank, std::int64_t{1}}},
        {"INSERT INTO CallCenterFormat (VF_Id, chPatternName, chPatternKey, chPatternFormat, chFilter, chTransfer, "
         "chInternal, chIsNotAnswer, chRowSpliter, iDirection, PhysicalLayerId) "
         "VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11)",
         {std::string("IncamingCall"), std::string("<I>"),
          std::string(":DATE_ymd:,:TIME_S:,:EXT:,:CO:,:CALLERID:,:RING:,:DURATION:,:NI:"), std::string("<I>,<D>,<D>*<I>"),
          std::string("TR"), std::string("EXT"), std::string("NA"), blank, std::int64_t{0}}},
        {"INSERT INTO CallCenterFormat (VF_Id, chPatternName, chPatternFormat, chTransfer, chInternal, chIsNotAnswer, "
         "chRowSpliter, iDirection, PhysicalLayerId) VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9)",
         {std::string("OutgoingCall"), std::string(":DATE_ymd:,:TIME_S:,:EXT:,:CO:,:CALLNUM:,:DURATION:,:NI:"),
          std::string("TR"), std::string("EXT"), std::string("NA"), blank, std::int64_t{1}}},
    };
}

// One stored parameter: its integer (NULL reads 0) and its text, trimmed.
struct StoredParam {
    std::int64_t number = 0;
    std::string text;
};

// (key, layer), both lower-case GUID text.
using ParamMap = std::map<std::pair<std::string, std::string>, StoredParam>;

// Every parameter of every layer, in one query. Rows without a layer, or that cannot be read,
// are skipped; of two rows of one pair the one read last counts.
Result<ParamMap> readAllParams(db::Execer& db) {
    // The keys are bound in the order of kAllKeys, and the placeholder list takes its length from
    // the same array, so a key added there reaches the query without a change here.
    db::Params keys;
    for (const char* key : kAllKeys) keys.push_back(db::guidParam(key));
    std::string sql = "SELECT VFPointer, RecordIdPointer, intValue, strValue FROM VF_GeneralSetting WHERE VFPointer IN (" +
                      db::placeholderList(1, kAllKeys.size()) + ")";
    auto rows = db.query(sql, keys);
    if (!rows) return rows.error();
    ParamMap params;
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        std::string key, record, text;
        db::Value number;
        db::RowScanner scanner;
        scanner.custom("VFPointer", db::guidText(key))
            .custom("RecordIdPointer", db::guidText(record))
            .value("intValue", number)
            .custom("strValue", db::textOrEmpty(text));
        if (!scanner.scan(*rows, i) || record.empty()) continue;
        // Both halves of the pair are lower-cased because fillParams looks up the key constants as
        // they are written, in lower case, together with a lower-cased layer id. Without this a
        // GUID that differs only in case would not be found.
        params[{asciiLower(key), asciiLower(record)}] = StoredParam{db::toInt(number), std::move(text)};
    }
    return params;
}

// Pattern counts by lower-case layer key; empty when they cannot be counted.
std::map<std::string, std::int64_t> formatCounts(db::Execer& db) {
    std::map<std::string, std::int64_t> counts;
    auto rows = db.query(kCountsSql);
    // A failed count is not passed on as an error: the listing goes ahead and shows 0 patterns for
    // each layer.
    if (!rows) return counts;
    for (const auto& row : rows->rows) {
        if (row.size() < 2) continue;
        counts[asciiLower(db::guidFromValue(row[0]))] = db::toInt(row[1]);
    }
    return counts;
}

// Copies a layer's stored parameters from the shared map into the layer, which must already have
// its id and type. Only the fields of its own type are set. A parameter without a row stays
// nullopt, while a row whose integer is NULL gives 0.
void fillParams(CCLayer& layer, const ParamMap& all) {
    std::string record = asciiLower(layer.id);
    // The pointer leads into the caller's map, so nothing is copied; it is null when the pair has
    // no row.
    auto find = [&](const char* key) -> const StoredParam* {
        auto found = all.find({key, record});
        return found == all.end() ? nullptr : &found->second;
    };
    auto number = [&](const char* key) -> std::optional<std::int64_t> {
        const StoredParam* stored = find(key);
        return stored ? std::optional<std::int64_t>(stored->number) : std::nullopt;
    };
    CCLayerParams& p = layer.params;
    if (layer.isTcp()) {
        // A missing row and a stored 0 both mean inactive; any other number means active.
        p.isActive = number(kTcpActive).value_or(0) != 0;
        p.tcpPort = number(kTcpPort);
        const StoredParam* password = find(kTcpPassword);
        // The listing learns only whether a password is stored; the text itself is not copied into
        // the layer.
        p.hasPassword = password && !password->text.empty();
        return;
    }
    p.isActive = number(kSerialActive).value_or(0) != 0;
    p.baudRate = number(kBaudRate);
    p.dataBit = number(kDataBit);
    p.parity = number(kParity);
    p.stopBit = number(kStopBit);
    p.handshake = number(kHandshake);
    p.rts = number(kRts);
    p.dtr = number(kDtr);
}

// Writes the record-keyed values in order on the transaction; the first failure ends it.
class ParamWriter {
public:
    // Keeps a reference to the transaction but its own copy of the layer key, so a writer must not
    // outlive the transaction it was made in.
    ParamWriter(db::Execer& tx, std::string_view layer) : tx_(tx), layer_(layer) {}

    // Without a value nothing is written and a row already stored stays as it is. This lets a
    // change pass its optionals straight through. Returning the writer allows the calls to be
    // chained.
    ParamWriter& number(const char* key, const std::optional<std::int64_t>& value) {
        if (value) write(key, SettingColumn::IntValue, *value);
        return *this;
    }
    ParamWriter& text(const char* key, const std::optional<std::string>& value) {
        if (value) write(key, SettingColumn::StrValue, *value);
        return *this;
    }
    const Status& status() const { return status_; }

private:
    // Once a write has failed, the later calls of the chain do nothing. The status therefore holds
    // the first error, and no more statements are sent on a transaction that is about to be given
    // up.
    void write(const char* key, SettingColumn column, db::Param value) {
        if (!status_) return;
        auto written = recorder_settings::upsertByRecord(tx_, key, layer_, column, value);
        if (!written) status_ = written.error();
    }

    db::Execer& tx_;
    std::string layer_;
    Status status_;
};

// Gives 1 for true and 0 for false; a flag that was not sent stays nullopt, so that a change does
// not switch the layer off by leaving is_active out.
std::optional<std::int64_t> flagOf(const std::optional<bool>& value) {
    if (!value) return std::nullopt;
    return *value ? 1 : 0;
}

// A new layer's parameters: each given one, or its default. The order is the recorder's own.
Status seedParams(db::Execer& tx, const std::string& layer, bool tcp, const LayerParamsSent& p) {
    // Given only a baud rate of 9600, a serial layer gets eight rows: active 1, 9600 baud, 8 data
    // bits, handshake 2, parity 2, stop bit 1, and DTR and RTS both 1.
    ParamWriter writer(tx, layer);
    // A new layer is active unless the request says false.
    std::int64_t active = p.isActive.value_or(true) ? 1 : 0;
    if (tcp) {
        // The password has no default: when none was given no row is written for it, and the layer
        // starts with two parameter rows instead of three.
        writer.number(kTcpActive, active)
            .number(kTcpPort, p.tcpPort.value_or(kDefaultTcpPort))
            .text(kTcpPassword, p.tcpPassword);
        return writer.status();
    }
    writer.number(kSerialActive, active)
        .number(kBaudRate, p.baudRate.value_or(kDefaultBaudRate))
        .number(kDataBit, p.dataBit.value_or(kDefaultDataBit))
        .number(kHandshake, p.handshake.value_or(kDefaultHandshake))
        .number(kParity, p.parity.value_or(kDefaultParity))
        .number(kStopBit, p.stopBit.value_or(kDefaultStopBit))
        .number(kDtr, p.dtr.value_or(kDefaultLine))
        .number(kRts, p.rts.value_or(kDefaultLine));
    return writer.status();
}

// A change writes only the parameters that were given, those of the layer's own type.
Status updateParams(db::Execer& tx, const std::string& layer, bool tcp, const LayerParamsSent& p) {
    // Unlike seedParams this fills in no defaults. With only parity sent, one row is written and
    // the others keep their values. A TCP port sent for a serial layer is passed over without an
    // error.
    ParamWriter writer(tx, layer);
    if (tcp) {
        writer.number(kTcpActive, flagOf(p.isActive)).number(kTcpPort, p.tcpPort).text(kTcpPassword, p.tcpPassword);
        return writer.status();
    }
    writer.number(kSerialActive, flagOf(p.isActive))
        .number(kBaudRate, p.baudRate)
        .number(kDataBit, p.dataBit)
        .number(kParity, p.parity)
        .number(kStopBit, p.stopBit)
        .number(kHandshake, p.handshake)
        .number(kRts, p.rts)
        .number(kDtr, p.dtr);
    return writer.status();
}

// Must run after the layer row is inserted, since it needs that row's key. It stops at the first
// failure and leaves undoing the earlier inserts to the surrounding transaction.
Status seedDefaultPatterns(db::Execer& tx, const std::string& layer) {
    for (DefaultPattern& pattern : defaultPatterns()) {
        // The layer has to be appended last because each statement names PhysicalLayerId as its
        // final column: @p5 in the first pattern, @p11 in the next two and @p9 in the last.
        pattern.values.push_back(db::guidParam(layer));
        auto inserted = db::insertWithNewKey(tx, pattern.sql, pattern.values);
        if (!inserted) return inserted.error();
    }
    return {};
}

}  // namespace

// The other functions here do not call this themselves; on a database without the table their
// statements fail and they return that error.
bool layersTableExists(db::Execer& db) { return db::tableExists(db, "CallCenterPhysicalLayer"); }

Result<std::vector<CCLayer>> listCCLayers(db::Execer& db) {
    auto rows = db.query(kLayersSql);
    if (!rows) return rows.error();
    std::vector<CCLayer> layers;
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        CCLayer layer;
        db::RowScanner scanner;
        scanner.custom("VF_Id", db::guidText(layer.id))
            .custom("PortType", db::textOrEmpty(layer.portType))
            .custom("Port", db::textOrEmpty(layer.port))
            .custom("ComputerName", db::textOrEmpty(layer.computerName));
        // One unreadable row is logged and left out, so it does not cost the caller the rest of
        // the list.
        if (Status scanned = scanner.scan(*rows, i); !scanned) {
            logWrite(LogLevel::Warn, "CCLAYER_LIST | scan: %s", scanned.error().message.c_str());
            continue;
        }
        layers.push_back(std::move(layer));
    }
    // With no layers there is nothing to attach, so the other two queries are not run.
    if (layers.empty()) return layers;

    auto params = readAllParams(db);
    // After a failed read the layers are filled from an empty map: they show as inactive, without
    // parameters and without a password.
    if (!params) logWrite(LogLevel::Warn, "CCLAYER_PARAMS | %s", params.error().message.c_str());
    const ParamMap noParams;
    auto counts = formatCounts(db);
    for (CCLayer& layer : layers) {
        fillParams(layer, params ? *params : noParams);
        auto count = counts.find(asciiLower(layer.id));
        // Turns the missing group of a layer without patterns into 0.
        layer.formatCount = count == counts.end() ? 0 : count->second;
    }
    return layers;
}

Result<std::string> addCCLayer(db::Database& db, const LayerRequest& request, AddStep& failedAt) {
    // The step is set before the work it names, so on any early return it already tells the right
    // one. Transaction stands at the start and again at the end, which covers a failure to begin
    // and a failure to commit.
    failedAt = AddStep::Transaction;
    const std::string portType = request.portType.value_or("");
    return db::inTransaction<std::string>(db, [&](db::Execer& tx) -> Result<std::string> {
        failedAt = AddStep::Layer;
        // The layer row comes first because the parameters and patterns that follow are stored
        // under the key this insert gives back.
        auto id = db::insertWithNewKey(tx, kInsertLayerSql,
                                       {portType, request.port.value_or(""), request.computerName.value_or("")});
        if (!id) return id.error();
        failedAt = AddStep::Params;
        // Any type other than kTcpType is seeded as serial. A request without params is treated
        // like one with an empty set, so each default applies.
        if (Status seeded = seedParams(tx, *id, portType == kTcpType, request.params.value_or(LayerParamsSent{}));
            !seeded) {
            return seeded.error();
        }
        failedAt = AddStep::Patterns;
        if (Status seeded = seedDefaultPatterns(tx, *id); !seeded) return seeded.error();
        failedAt = AddStep::Transaction;
        return *id;
    });
}

// Changes a layer in one transaction, so the row and its parameters change together or not at all.
// A port type in the request is not used.
Result<Outcome> updateCCLayer(db::Database& db, const LayerRequest& request) {
    return db::inTransaction<Outcome>(db, [&](db::Execer& tx) -> Result<Outcome> {
        auto type = tx.query(kLayerTypeSql, {db::guidParam(request.id)});
        if (!type) return type.error();
        // An unknown layer is a regular outcome, not an error, and is returned before anything is
        // written. Going on would store parameters for a layer that does not exist.
        if (type->rows.empty()) return Outcome::NotFound;
        // Trimmed before the comparison, so a type stored with blanks around it still counts as
        // TCP.
        bool tcp = trimCopy(db::toString(type->rows.front().front())) == kTcpType;

        db::ColumnUpdate update("CallCenterPhysicalLayer", "VF_Id");
        update.setIfPresent("Port", request.port);
        update.setIfPresent("ComputerName", request.computerName);
        // When neither column was sent there is nothing to set, so no UPDATE is run; the
        // parameters below may still be written.
        if (!update.empty()) {
            db::Statement statement = update.statement(db::guidParam(request.id));
            if (auto done = tx.exec(statement.sql, statement.params); !done) return done.error();
        }
        if (request.params) {
            if (Status written = updateParams(tx, request.id, tcp, *request.params); !written) return written.error();
        }
        return Outcome::Done;
    });
}

Status deleteCCLayer(db::Database& db, std::string_view id) {
    return db::inTransaction(db, [&](db::Execer& tx) -> Status {
        // Row counts are not looked at, so an id that matches nothing still ends in success.
        db::GuidParam layer = db::guidParam(id);
        // The layer is @p1 and the eleven keys follow as @p2 to @p12, which is why the placeholder
        // list starts at 2. The keys of both types are listed, so the layer's type need not be
        // read first. They also limit the delete: other settings kept under the same record stay.
        db::Params params{layer};
        for (const char* key : kAllKeys) params.push_back(db::guidParam(key));
        std::string settingsSql = "DELETE FROM VF_GeneralSetting WHERE RecordIdPointer = @p1 AND VFPointer IN (" +
                                  db::placeholderList(2, kAllKeys.size()) + ")";
        if (auto done = tx.exec(settingsSql, params); !done) return done.error();
        // Patterns and parameters go before the layer row, so at no point do they refer to a layer
        // already removed.
        if (auto done = tx.exec(kDeletePatternsSql, {layer}); !done) return done.error();
        if (auto done = tx.exec(kDeleteLayerSql, {layer}); !done) return done.error();
        return {};
    });
}

}  // namespace vakor::cclayer
