// What the request handlers share: the database handle and the values fixed at start-up. Built
// once before the server listens and only read afterwards.
#pragma once

#include <memory>
#include <string>

#include "server/db/database.h"
#include "server/web/templates.h"

namespace vakor {

namespace audit {
class AccessAudit;
}

struct AppContext {
    std::shared_ptr<db::Database> db;
    std::string exeDir;
    web::TemplateSet templates;
    // The access audit file; null where a server runs without one (some tests).
    std::shared_ptr<audit::AccessAudit> audit;
};

}  // namespace vakor
