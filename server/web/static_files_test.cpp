/*
 * Calls the static file code directly, with hand-built requests and no running server, and
 * compares the answers with the files embedded in the test program. get builds a request and
 * returns the response, and bodyOf and gunzip turn that response back into the bytes a client
 * would end up with. The expected tags are read from the embedded assets rather than written out,
 * so the tests keep passing when an asset's content changes. They do depend on certain assets
 * being embedded, such as js/app.js and css/style.css.
 */
#include "server/web/static_files.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include "server/embedded/embedded_files.h"

namespace vakor::web {
namespace {

// filepath is given with its leading slash, as in "/js/app.js"; serveStatic strips it. Headers and
// query default to none, which stands for a client that takes no gzip and asks for no version.
Response get(const std::string& filepath, std::vector<std::pair<std::string, std::string>> headers = {},
             std::vector<std::pair<std::string, std::string>> query = {}) {
    Request req;
    req.pathParams["filepath"] = filepath;
    req.headers = std::move(headers);
    req.query = std::move(query);
    Response res;
    serveStatic(req, res);
    return res;
}

// A full answer carries its bytes in lastingBody, while the 404 text is in body, so both places
// have to be looked at. For a 304 both are empty and the result is "".
std::string bodyOf(const Response& res) { return res.lastingBody.empty() ? res.body : std::string(res.lastingBody); }

// Returns "" for any input that is not one complete gzip stream, so a damaged or cut copy fails
// the comparison with the plain file.
std::string gunzip(const std::string& compressed) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // zlib wrapper.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return "";
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // avail_out is what inflate left unused, so the difference is what this round wrote; the
        // last round usually fills only part of the buffer.
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    // The loop also ends on errors and on input that stops early. Only Z_STREAM_END means that the
    // trailer was reached and its checksum matched.
    return status == Z_STREAM_END ? out : "";
}

const std::vector<std::pair<std::string, std::string>> kGzip = {{"Accept-Encoding", "gzip, deflate, br"}};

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
        // With no Accept-Encoding the body must be the embedded file byte for byte, including for
        // files that also have a gzip copy.
        EXPECT_EQ(bodyOf(res), *embedded::find("static" + c.path)) << c.path;
        EXPECT_EQ(res.header("Content-Encoding"), std::nullopt);
    }
}

TEST(StaticFiles, RefusesFoldersTraversalAndUnknownFiles) {
    // "/css/../css/style.css" and "/./css/style.css" would lead to a real file if the path were
    // resolved, and "//css/style.css" if slashes were merged. They must still be 404: a name is
    // matched as it is written.
    for (const std::string path : {"/", "", "/css", "/css/", "/../templates/login.html", "/css/../css/style.css",
                                   "/./css/style.css", "/nope.js", "//css/style.css"}) {
        Response res = get(path);
        EXPECT_EQ(res.status, 404) << path;
        EXPECT_EQ(res.body, "File not found");
        // A 404 leaves before any caching header is set, so a client is given no tag to ask about
        // later.
        EXPECT_EQ(res.header("ETag"), std::nullopt);
    }
}

// Text files go out compressed to clients that take gzip, as the copy made at build time, which
// unpacks to the file itself; fonts are compressed already and have no copy.
TEST(StaticFiles, GzipCopiesGoToClientsThatAcceptThem) {
    for (const std::string path : {"/css/style.css", "/js/app.js", "/js/qrcode.min.js", "/favicon.svg"}) {
        SCOPED_TRACE(path);
        Response plain = get(path);
        Response packed = get(path, kGzip);
        ASSERT_EQ(packed.status, 200);
        EXPECT_EQ(packed.header("Content-Encoding"), "gzip");
        EXPECT_EQ(packed.header("Vary"), "Accept-Encoding");
        // The plain answer needs Vary as well: without it a shared cache could hand the plain form
        // to every client, whatever encodings each one accepts.
        EXPECT_EQ(plain.header("Vary"), "Accept-Encoding");
        EXPECT_EQ(packed.header("Content-Type"), plain.header("Content-Type"));
        EXPECT_LT(bodyOf(packed).size(), bodyOf(plain).size());
        EXPECT_EQ(gunzip(bodyOf(packed)), bodyOf(plain));
    }
    Response font = get("/fonts/Vazirmatn-Regular.woff2", kGzip);
    EXPECT_EQ(font.header("Content-Encoding"), std::nullopt);
    // The font has one form only, so its answer does not depend on Accept-Encoding and must not
    // claim to.
    EXPECT_EQ(font.header("Vary"), std::nullopt);
}

TEST(StaticFiles, AcceptEncodingIsReadWithItsWeights) {
    struct Case {
        const char* value;
        bool gzip;
    };
    // The refusals cover a zero weight in two spellings, a named gzip that overrides the wildcard,
    // a longer coding name that merely starts with gzip, and a weight that is no number.
    for (const Case& c : {Case{"gzip", true}, Case{"GZIP", true}, Case{"deflate, gzip;q=0.5", true},
                          Case{"x-gzip", true}, Case{"*", true}, Case{"br, *;q=0.1", true}, Case{"gzip; q=1.0", true},
                          Case{"", false}, Case{"identity", false}, Case{"br, deflate", false},
                          Case{"gzip;q=0", false}, Case{"gzip;q=0.000", false}, Case{"*, gzip;q=0", false},
                          Case{"*;q=0", false}, Case{"gzipped", false}, Case{"gzip;q=x", false}}) {
        EXPECT_EQ(acceptsGzip(c.value), c.gzip) << c.value;
    }
}

// The tag names the bytes: the same file gives the same tag on every request, its two forms give
// two tags, and two files give two tags.
TEST(StaticFiles, EntityTagsAreStableAndNameTheBytes) {
    auto tag = [](const std::string& path, bool gzip) {
        return get(path, gzip ? kGzip : std::vector<std::pair<std::string, std::string>>{}).header("ETag").value_or("");
    };
    std::string plain = tag("/js/app.js", false);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.front(), '"');
    EXPECT_EQ(plain.back(), '"');
    EXPECT_EQ(tag("/js/app.js", false), plain);
    // The version in the address affects caching only; the tag still describes the bytes that were
    // sent, even when the version asked for is an outdated one.
    EXPECT_EQ(get("/js/app.js", {}, {{"v", "34"}}).header("ETag"), plain);
    EXPECT_NE(tag("/js/app.js", true), plain);
    EXPECT_EQ(tag("/js/app.js", true), tag("/js/app.js", true));
    EXPECT_NE(tag("/js/i18n.js", false), plain);
    EXPECT_FALSE(tag("/fonts/Vazirmatn-Regular.woff2", false).empty());
}

TEST(StaticFiles, AMatchingIfNoneMatchIsAnsweredNotModified) {
    const std::string version(embedded::findAsset("static/css/style.css")->tag);
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        auto headers = gzip ? kGzip : std::vector<std::pair<std::string, std::string>>{};
        Response first = get("/css/style.css", headers, {{"v", version}});
        std::string tag = first.header("ETag").value_or("");
        // The four forms that must match: the tag itself, its weak form, the tag as second element
        // of a list, and the wildcard.
        for (const std::string& known : {tag, "W/" + tag, "\"other\", " + tag, std::string("*")}) {
            auto again = headers;
            again.emplace_back("If-None-Match", known);
            Response res = get("/css/style.css", again, {{"v", version}});
            EXPECT_EQ(res.status, 304) << known;
            EXPECT_EQ(bodyOf(res), "");
            EXPECT_EQ(res.header("ETag"), tag);
            // A 304 repeats the caching headers of the full answer, so the client's stored copy
            // keeps its lifetime and its Vary rule.
            EXPECT_EQ(res.header("Vary"), "Accept-Encoding");
            EXPECT_EQ(res.header("Cache-Control"), kVersionedCacheControl);
        }
        // tag.substr(1) lacks the opening quote. The quotes are part of the comparison, so this
        // must not match although the inner text is the same.
        for (const std::string& stale : {std::string("\"other\""), std::string(""), tag.substr(1)}) {
            auto again = headers;
            again.emplace_back("If-None-Match", stale);
            Response res = get("/css/style.css", again, {{"v", version}});
            EXPECT_EQ(res.status, 200) << stale;
            EXPECT_EQ(bodyOf(res), bodyOf(first));
        }
    }
    // A client holding the plain form gets the compressed one in full once it takes gzip.
    std::string plainTag = get("/css/style.css").header("ETag").value_or("");
    // The plain tag is sent by a client that now takes gzip. The chosen form's tag ends in -gz
    // inside the quotes, so the two differ and the answer is a full 200.
    auto headers = kGzip;
    headers.emplace_back("If-None-Match", plainTag);
    EXPECT_EQ(get("/css/style.css", headers).status, 200);
}

TEST(StaticFiles, VersionedAddressesAreCachedForAYearOthersAskAgain) {
    std::string tag(embedded::findAsset("static/js/app.js")->tag);
    EXPECT_EQ(get("/js/app.js", {}, {{"v", tag}}).header("Cache-Control"), "public, max-age=31536000, immutable");
    // A version that is not the file's content tag may name older bytes.
    EXPECT_EQ(get("/js/app.js", {}, {{"v", "34"}}).header("Cache-Control"), "no-cache");
    EXPECT_EQ(get("/js/app.js").header("Cache-Control"), "no-cache");
    EXPECT_EQ(get("/js/app.js", {}, {{"v", ""}}).header("Cache-Control"), "no-cache");
    // An unknown file gets no Cache-Control even with a version in its address, so the year-long
    // lifetime cannot attach to a 404.
    EXPECT_EQ(get("/nope.js", {}, {{"v", "34"}}).header("Cache-Control"), std::nullopt);
}

TEST(StaticFiles, PagesNameEachFileByItsContentTag) {
    std::string app(embedded::findAsset("static/js/app.js")->tag);
    std::string css(embedded::findAsset("static/css/style.css")->tag);
    struct Case {
        std::string page;
        std::string expected;
    };
    // The second page has two addresses, one in single and one in double quotes, the latter with
    // an empty version. It shows that the search goes on after a replacement and that either quote
    // ends an address.
    const Case cases[] = {
        {R"(<script src="/static/js/app.js?v=34"></script>)", R"(<script src="/static/js/app.js?v=)" + app + R"("></script>)"},
        {"<link href='/static/css/style.css?v=1'><a href=\"/static/js/app.js?v=\">",
         "<link href='/static/css/style.css?v=" + css + "'><a href=\"/static/js/app.js?v=" + app + "\">"},
        // Unknown files, addresses without a version and other text stay as they are.
        {R"(<script src="/static/js/none.js?v=34"></script>)", R"(<script src="/static/js/none.js?v=34"></script>)"},
        {R"(<img src="/static/js/app.js">/static/)", R"(<img src="/static/js/app.js">/static/)"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(withContentVersions(c.page), c.expected) << c.page;
}

TEST(StaticFiles, ContentTypeByEnding) {
    // Endings are compared with their case, so "CSS" falls through to the general binary type,
    // just as the unlisted .txt does.
    EXPECT_EQ(contentTypeFor("a.CSS"), "application/octet-stream");
    EXPECT_EQ(contentTypeFor("a.html"), "text/html");
    EXPECT_EQ(contentTypeFor("a.json"), "application/json");
    EXPECT_EQ(contentTypeFor("a.png"), "image/png");
    EXPECT_EQ(contentTypeFor("favicon.ico"), "image/x-icon");
    EXPECT_EQ(contentTypeFor("a.txt"), "application/octet-stream");
}

}  // namespace
}  // namespace vakor::web
