#include "server/web/templates.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "server/config/crypto.h"
#include "server/core/strings.h"

namespace vakor::web {

Status TemplateSet::loadDirectory(const std::string& dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".html") files.push_back(entry.path());
    }
    if (ec) return Error{"read template dir: " + ec.message()};
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        if (!file && !file.eof()) return Error{"read template " + path.filename().string()};
        if (auto added = add(path.filename().string(), text.str()); !added) return added;
    }
    return {};
}

Status TemplateSet::add(const std::string& name, const std::string& text) {
    std::vector<Piece> pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        auto open = text.find("{{", at);
        if (open == std::string::npos) break;
        auto close = text.find("}}", open);
        if (close == std::string::npos) return Error{"template " + name + ": unclosed {{"};
        pieces.push_back({false, text.substr(at, open - at)});
        pieces.push_back({true, trimCopy(text.substr(open + 2, close - open - 2))});
        at = close + 2;
    }
    pieces.push_back({false, text.substr(at)});
    templates_[name] = std::move(pieces);
    sources_[name] = text;
    return {};
}

Result<std::string> TemplateSet::render(const std::string& name,
                                        const std::map<std::string, std::string>& values) const {
    auto it = templates_.find(name);
    if (it == templates_.end()) return Error{"html/template: \"" + name + "\" is undefined"};
    std::string out;
    for (const auto& piece : it->second) {
        if (!piece.isValue) {
            out += piece.text;
            continue;
        }
        auto value = values.find(piece.text);
        if (value != values.end()) out += htmlEscape(value->second);
    }
    return out;
}

std::vector<std::string> TemplateSet::inlineScriptHashes() const {
    std::set<std::string> hashes;
    for (const auto& [name, text] : sources_) {
        std::size_t at = 0;
        while ((at = text.find("<script", at)) != std::string::npos) {
            auto tagEnd = text.find('>', at);
            if (tagEnd == std::string::npos) break;
            std::string tag = text.substr(at, tagEnd - at);
            auto close = text.find("</script>", tagEnd);
            if (close == std::string::npos) break;
            if (tag.find("src=") == std::string::npos) {
                hashes.insert("'sha256-" + crypto::base64Encode(crypto::sha256(text.substr(tagEnd + 1, close - tagEnd - 1))) + "'");
            }
            at = close;
        }
    }
    return {hashes.begin(), hashes.end()};
}

}  // namespace vakor::web
