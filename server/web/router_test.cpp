/*
 * Checks route matching with a table of requests run against one router built from five sample
 * routes. Each row states the expected kind of match and, for a found route, the pattern and the
 * captured parameter. The slash redirects are then asked for again to compare their targets.
 */
#include "server/web/router.h"

#include <gtest/gtest.h>

namespace vakor::web {
namespace {

// The routes mix fixed paths, one named segment (`:id`) and one catch-all (`*filepath`), so a
// single router serves every row of the table.
Router sampleRouter() {
    Router router;
    for (auto [method, pattern] : std::vector<std::pair<const char*, const char*>>{
             {"GET", "/"},
             {"GET", "/static/*filepath"},
             {"POST", "/api/search"},
             {"GET", "/api/settings/recorder"},
             {"DELETE", "/api/settings/recorder/server/:id"},
         }) {
        router.add({method, pattern, {}});
    }
    return router;
}

TEST(Router, MatchesRoutesAndParameters) {
    struct Case {
        std::string method, path;
        Match::Kind kind;
        std::string pattern, param, value;
    };
    using K = Match::Kind;
    Router router = sampleRouter();
    // The catch-all value keeps its leading slash: /static/css/style.css gives "/css/style.css".
    // `:id` takes exactly one non-empty segment, so nothing after "server/" and "a/b" are both not
    // found.
    for (const Case& c : {
             Case{"GET", "/", K::Found, "/", "", ""},
             Case{"GET", "/static/css/style.css", K::Found, "/static/*filepath", "filepath", "/css/style.css"},
             Case{"GET", "/static/", K::Found, "/static/*filepath", "filepath", "/"},
             Case{"DELETE", "/api/settings/recorder/server/abc-1", K::Found, "/api/settings/recorder/server/:id", "id", "abc-1"},
             Case{"DELETE", "/api/settings/recorder/server/", K::NotFound, "", "", ""},
             Case{"DELETE", "/api/settings/recorder/server/a/b", K::NotFound, "", "", ""},
             Case{"DELETE", "/api/search", K::NotFound, "", "", ""},
             Case{"GET", "/api/search", K::NotFound, "", "", ""},
             Case{"GET", "/nope", K::NotFound, "", "", ""},
             Case{"GET", "/api/settings/recorder/", K::RedirectSlash, "", "", ""},
             Case{"POST", "/api/search/", K::RedirectSlash, "", "", ""},
             Case{"GET", "/static", K::RedirectSlash, "", "", ""},
         }) {
        Match match = router.match(c.method, c.path);
        EXPECT_EQ(match.kind, c.kind) << c.method << " " << c.path;
        if (c.kind == K::Found) {
            EXPECT_EQ(match.route->pattern, c.pattern);
            if (!c.param.empty()) {
                EXPECT_EQ(match.pathParams[c.param], c.value);
            }
        }
    }
    // The redirect works in both directions: one path loses its extra slash, the other gains the
    // slash that its catch-all pattern needs.
    EXPECT_EQ(router.match("GET", "/api/settings/recorder/").redirectTo, "/api/settings/recorder");
    EXPECT_EQ(router.match("GET", "/static").redirectTo, "/static/");
}

}  // namespace
}  // namespace vakor::web
