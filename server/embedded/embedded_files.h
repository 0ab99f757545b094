// The pages, style sheets, scripts and fonts compiled into the program. Paths are relative and
// normalised ("static/css/style.css"); nothing else is ever read from disk in their place.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace vakor::embedded {

// An embedded file with what was made from it at build time.
struct Asset {
    std::string_view data;
    std::string_view gzip;  // the data gzip-compressed; empty when no copy was worth keeping
    std::string_view tag;   // from the content: differs whenever the bytes differ
};

// The bytes of an embedded file; nullopt for anything else (folders, "." or ".." segments).
std::optional<std::string_view> find(std::string_view path);
std::optional<Asset> findAsset(std::string_view path);

// Every embedded path that starts with prefix, in lexical order.
std::vector<std::string_view> listUnder(std::string_view prefix);

}  // namespace vakor::embedded
