/*
 * Answers 501 with a fixed JSON error, whatever the request.
 */
#include "server/handler.h"

namespace vakor {

void notImplemented(const AppContext&, web::Request&, web::Response& res) {
    res.jsonError(501, "این بخش هنوز آماده نشده است");
}

}  // namespace vakor
