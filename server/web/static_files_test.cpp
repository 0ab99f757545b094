#include "server/web/static_files.h"

#include <gtest/gtest.h>

namespace vakor::web {
namespace {

Response get(const std::string& filepath) {
    Request req;
    req.pathParams["filepath"] = filepath;
    Response res;
    serveStatic(req, res);
    return res;
}

TEST(StaticFiles, ServesEmbeddedFilesWithTheirTypes) {
    struct Case {
        std::string path, type;
    };
    for (const Case& c : {Case{"/css/style.css", "text/css"}, Case{"/js/qrcode.min.js", "application/javascript"},
                          Case{"/js/jalaali-core.js", "application/javascript"},
                          Case{"/fonts/Vazirmatn-Regular.woff2", "font/woff2"},
                          Case{"/favicon.svg", "image/svg+xml"}}) {
        Response res = get(c.path);
        EXPECT_EQ(res.status, 200) << c.path;
        EXPECT_EQ(res.header("Content-Type"), c.type);
        EXPECT_FALSE(res.body.empty());
    }
}

TEST(StaticFiles, RefusesFoldersTraversalAndUnknownFiles) {
    for (const std::string path : {"/", "", "/css", "/css/", "/../templates/login.html", "/css/../css/style.css",
                                   "/./css/style.css", "/nope.js", "//css/style.css"}) {
        Response res = get(path);
        EXPECT_EQ(res.status, 404) << path;
        EXPECT_EQ(res.body, "File not found");
    }
}

TEST(StaticFiles, ContentTypeByEnding) {
    EXPECT_EQ(contentTypeFor("a.CSS"), "application/octet-stream");
    EXPECT_EQ(contentTypeFor("a.html"), "text/html");
    EXPECT_EQ(contentTypeFor("a.json"), "application/json");
    EXPECT_EQ(contentTypeFor("a.png"), "image/png");
    EXPECT_EQ(contentTypeFor("favicon.ico"), "image/x-icon");
    EXPECT_EQ(contentTypeFor("a.txt"), "application/octet-stream");
}

}  // namespace
}  // namespace vakor::web
