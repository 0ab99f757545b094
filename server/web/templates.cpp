/*
 * Turns template text into flat lists of pieces when it is added, and walks those lists to build a
 * page when it is rendered. add checks the nesting of sections up front, so renderInto can follow
 * them with a single counter. Includes are looked up by name only while rendering, so templates
 * may be added in any order, and a missing one is noticed only when a page reaches it. The text is
 * kept beside the pieces for inlineScriptHashes, which needs the scripts whole.
 */
#include "server/web/templates.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "server/config/crypto.h"
#include "server/core/strings.h"
#include "server/web/static_files.h"

namespace vakor::web {

namespace {

// Includes deeper than this are a loop.
constexpr int kMaxIncludeDepth = 8;

}  // namespace

Status TemplateSet::loadDirectory(const std::string& dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".html") files.push_back(entry.path());
    }
    // A directory that cannot be opened sets ec and yields an empty range, so the loop above is
    // skipped and the failure surfaces here.
    if (ec) return Error{"read template dir: " + ec.message()};
    // Directory order is unspecified; sorting makes the template named in the first error the same
    // on every run.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        // The generic form has forward slashes on every platform, so the name equals what an
        // include tag writes, such as "partials/sidebar.html".
        std::string name = path.lexically_relative(dir).generic_string();
        if (!file && !file.eof()) return Error{"read template " + name};
        if (auto added = add(name, text.str()); !added) return added;
    }
    return {};
}

// Parses into locals and stores only at the end, so a failed add leaves the set, including an
// earlier template of the same name, as it was. Adding a name again replaces it.
Status TemplateSet::add(const std::string& name, const std::string& source) {
    // Versions are put in before parsing, so the pieces and the kept source come from the same
    // text.
    const std::string text = withContentVersions(source);
    std::vector<Piece> pieces;
    std::vector<std::string> openSections;
    std::size_t at = 0;
    while (at < text.size()) {
        auto open = text.find("{{", at);
        if (open == std::string::npos) break;
        auto close = text.find("}}", open);
        if (close == std::string::npos) return Error{"template " + name + ": unclosed {{"};
        pieces.push_back({PieceKind::Text, text.substr(at, open - at)});
        std::string tag = trimCopy(text.substr(open + 2, close - open - 2));
        at = close + 2;
        if (startsWith(tag, "!")) continue;
        if (startsWith(tag, ">")) {
            pieces.push_back({PieceKind::Include, trimCopy(tag.substr(1))});
        } else if (startsWith(tag, "#")) {
            openSections.push_back(trimCopy(tag.substr(1)));
            pieces.push_back({PieceKind::SectionStart, openSections.back()});
        } else if (startsWith(tag, "/")) {
            std::string section = trimCopy(tag.substr(1));
            // Only the innermost open section may be closed. In "{{#a}}{{#b}}{{/a}}" the back is
            // "b", so the crossing is an error.
            if (openSections.empty() || openSections.back() != section) {
                return Error{"template " + name + ": {{/" + section + "}} closes no open section"};
            }
            openSections.pop_back();
            pieces.push_back({PieceKind::SectionEnd, section});
        } else {
            pieces.push_back({PieceKind::Value, tag});
        }
    }
    if (!openSections.empty()) return Error{"template " + name + ": section " + openSections.back() + " is not closed"};
    pieces.push_back({PieceKind::Text, text.substr(at)});
    templates_[name] = std::move(pieces);
    sources_[name] = text;
    return {};
}

Result<std::string> TemplateSet::render(const std::string& name,
                                        const std::map<std::string, std::string>& values) const {
    std::string out;
    if (auto rendered = renderInto(name, values, out, 0); !rendered) return rendered.error();
    return out;
}

Status TemplateSet::renderInto(const std::string& name, const std::map<std::string, std::string>& values,
                               std::string& out, int depth) const {
    // The page itself has depth 0 and depth 8 is still rendered; the ninth nested include is
    // refused. This is what ends a template that includes itself.
    if (depth > kMaxIncludeDepth) return Error{"html/template: \"" + name + "\" includes itself"};
    auto it = templates_.find(name);
    if (it == templates_.end()) return Error{"html/template: \"" + name + "\" is undefined"};
    auto valueOf = [&values](const std::string& key) -> const std::string* {
        auto value = values.find(key);
        return value == values.end() ? nullptr : &value->second;
    };
    // The number of sections, from the outermost skipped one inward, whose content is left out.
    int skipping = 0;
    for (const auto& piece : it->second) {
        if (piece.kind == PieceKind::SectionStart) {
            const std::string* value = valueOf(piece.text);
            // Inside a skipped section every start counts, whatever its value, so that the ends
            // pair up. With a empty and b set, "{{#a}}{{#b}}{{/b}}{{/a}}" takes the counter
            // through 1, 2, 1, 0.
            if (skipping > 0 || value == nullptr || value->empty()) ++skipping;
            continue;
        }
        if (piece.kind == PieceKind::SectionEnd) {
            if (skipping > 0) --skipping;
            continue;
        }
        if (skipping > 0) continue;
        if (piece.kind == PieceKind::Text) {
            out += piece.text;
        } else if (piece.kind == PieceKind::Value) {
            // A name without a value renders as nothing and is no error.
            if (const std::string* value = valueOf(piece.text)) out += htmlEscape(*value);
        } else if (auto included = renderInto(piece.text, values, out, depth + 1); !included) {
            return included;
        }
    }
    return {};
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
            // Scripts loaded by address have no inline text to hash.
            if (tag.find("src=") == std::string::npos) {
                // The hash covers the exact bytes between the tags, spaces and line breaks
                // included. An inline script must therefore hold no template tags: rendering would
                // change its bytes, and the browser's hash would no longer match.
                hashes.insert("'sha256-" + crypto::base64Encode(crypto::sha256(text.substr(tagEnd + 1, close - tagEnd - 1))) + "'");
            }
            at = close;
        }
    }
    return {hashes.begin(), hashes.end()};
}

}  // namespace vakor::web
