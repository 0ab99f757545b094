// Every statement of the recorder area: servers (OfflineRecordServers), their storage paths
// (OfflineRecordServerPath) and the recording channels (OfflineChannel). Passwords arrive here
// already as cipher text. Changes of several statements run in one transaction, and a change
// whose key matches no row is reported as not found, checked inside that transaction.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"
#include "server/db/statement.h"
#include "settings/recorder/recorder_records.h"
#include "settings/recorder/recorder_requests.h"

namespace vakor::recorder {

// Whether a change found its row.
enum class Outcome { Done, NotFound };

// Whether a base table exists (OfflineRecordServers, OfflineChannel).
bool serversTableExists(db::Execer& db);
bool channelsTableExists(db::Execer& db);

// Every server ordered by ServerID, each with its paths (an empty list when it has none). A
// server row that cannot be read is left out with a WARN line; when the paths cannot be read
// the servers come without them.
Result<std::vector<RecorderServer>> listRecorderServers(db::Execer& db);

// Every channel with its server's name, ordered by server, card and number. A row that cannot be
// read is left out with a WARN line.
Result<std::vector<RecorderChannel>> listRecorderChannels(db::Execer& db);

// Adds a server; the fields are those sent, `cipherPassword` the stored form of the password
// ("" for none). Gives the new key.
Result<std::string> insertRecorderServer(db::Execer& db, const ServerFields& fields, const std::string& cipherPassword);

// Writes each sent field of the server, one statement per field, in one transaction.
// `cipherPassword` replaces the stored password when given.
Result<Outcome> updateRecorderServer(db::Database& db, std::string_view id, const ServerFields& fields,
                                     const std::optional<std::string>& cipherPassword);

// Why a server may not be removed.
enum class DeleteRefusal { None, NotFound, InUse };

struct ServerDeletion {
    DeleteRefusal refusal = DeleteRefusal::None;
    std::string reason;  // for the log: which table holds calls, or why none could be checked
};

// Removes a server and its paths in one transaction, unless no server has that key or a call
// row refers to its ServerID (see serverInUse).
Result<ServerDeletion> deleteRecorderServer(db::Database& db, std::string_view id);

// Whether any call table, the bare OfflineCallInfo included, holds a call of the server number.
// A table without a RecordServerID column holds none; a table that cannot be asked, or call
// tables that cannot be found, count as holding some: a server whose calls still exist must not
// go, since its ServerID can never be given back. Gives the reason when in use.
std::optional<std::string> serverInUse(db::Execer& db, std::int64_t serverId);

// Adds a path under an existing server (NotFound when there is none), in one transaction.
// `cipherPassword` is "" for none. Gives the new key.
struct PathInsert {
    Outcome outcome = Outcome::Done;
    std::string id;
};
Result<PathInsert> insertRecorderPath(db::Database& db, std::string_view serverId, const PathFields& fields,
                                      const std::string& cipherPassword);

// Writes each sent field of the path, one statement per field, in one transaction.
Result<Outcome> updateRecorderPath(db::Database& db, std::string_view id, const PathFields& fields,
                                   const std::optional<std::string>& cipherPassword);

// Removes one path; removing one that is not there is not an error.
Status deleteRecorderPath(db::Execer& db, std::string_view id);

// Writes the sent fields of a channel in one statement (none: nothing is written).
Result<Outcome> updateRecorderChannel(db::Database& db, std::string_view id, const ChannelFields& fields);

// The channel update's statement for the sent fields: assignments in the fixed order Name,
// CallCenterCo, FaxDetection, MdcDetection, OutputFileType, AGC, the key last.
db::Statement channelUpdateStatement(std::string_view id, const ChannelFields& fields);

}  // namespace vakor::recorder
