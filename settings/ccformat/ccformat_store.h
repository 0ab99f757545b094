// Every statement of the message patterns (CallCenterFormat) of the call-center inputs. Each
// change is one statement. The four default patterns of a new input are made with the input
// itself (settings/cclayer).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"
#include "settings/ccformat/ccformat_records.h"

namespace vakor::ccformat {

bool formatsTableExists(db::Execer& db);

// The patterns of the layer, ordered by name. A row that cannot be read is left out with a
// WARN line.
Result<std::vector<CCFormat>> listCCFormats(db::Execer& db, std::string_view layer);

// Whether the layer exists; any error counts as no.
bool layerExists(db::Execer& db, std::string_view layer);

// Adds a pattern to the request's layer; gives the new key.
Result<std::string> addCCFormat(db::Execer& db, const FormatRequest& request);

// Replaces every text and the direction of the pattern; false when no pattern has the key.
Result<bool> replaceCCFormat(db::Execer& db, const FormatRequest& request);

// Removes one pattern; removing one that is not there is not an error.
Status deleteCCFormat(db::Execer& db, std::string_view id);

}  // namespace vakor::ccformat
