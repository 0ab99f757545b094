// Every statement of the call-center inputs: the layers (CallCenterPhysicalLayer), their
// parameters (record-keyed rows of VF_GeneralSetting) and, when a layer is made or removed, its
// message patterns (CallCenterFormat). Making a layer (row, parameters, four default patterns)
// and removing one (parameters, patterns, row) each run in one transaction: nothing of a failed
// change remains.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/core/result.h"
#include "server/db/database.h"
#include "settings/cclayer/cclayer_records.h"
#include "settings/cclayer/cclayer_requests.h"

namespace vakor::cclayer {

bool layersTableExists(db::Execer& db);

// Every layer ordered by type, then port, with its parameters and pattern count, in three
// queries whatever the number of layers. A layer row that cannot be read is left out with a
// WARN line; parameters or counts that cannot be read leave the layers without them (the
// parameters with a WARN line).
Result<std::vector<CCLayer>> listCCLayers(db::Execer& db);

// Which step of making a layer failed: each is reported with its own message.
enum class AddStep { Transaction, Layer, Params, Patterns };

// Makes a layer of `request` (type and port already checked) with its parameters, the given
// ones or their defaults, and the four default patterns. Gives the new key; on failure
// `failedAt` names the step.
Result<std::string> addCCLayer(db::Database& db, const LayerRequest& request, AddStep& failedAt);

// Whether a change found its layer.
enum class Outcome { Done, NotFound };

// Writes what the request sent: the port and the computer name each only when sent, and the
// parameters that were given, for the layer's own type (read from its row; the type never
// changes).
Result<Outcome> updateCCLayer(db::Database& db, const LayerRequest& request);

// Removes the layer's parameters, its patterns and its row; an unknown key removes nothing.
Status deleteCCLayer(db::Database& db, std::string_view id);

}  // namespace vakor::cclayer
