// Page templates, parsed once at start from the extracted template directory. A template names
// a value as {{name}}; rendering writes the value HTML-escaped, so server data is always text.
// Besides values a template may hold:
//   {{> partials/sidebar.html}}   another template of the set, rendered with the same values;
//   {{#name}} ... {{/name}}       a section kept only when the value `name` is not empty;
//   {{! comment }}                a note for the template's reader, never rendered.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/core/result.h"

namespace vakor::web {

class TemplateSet {
public:
    // Loads every *.html file of the directory and of its subdirectories, named by its path
    // relative to the directory ("index.html", "partials/sidebar.html").
    Status loadDirectory(const std::string& dir);
    // Static addresses in the text are given their files' content versions (withContentVersions).
    Status add(const std::string& name, const std::string& source);
    Result<std::string> render(const std::string& name,
                               const std::map<std::string, std::string>& values) const;
    bool has(const std::string& name) const { return templates_.count(name) != 0; }
    // SHA-256 hashes (base64) of the inline scripts of every template, for the
    // Content-Security-Policy.
    std::vector<std::string> inlineScriptHashes() const;

private:
    enum class PieceKind { Text, Value, Include, SectionStart, SectionEnd };
    struct Piece {
        PieceKind kind;
        std::string text;  // literal text, or the value's, section's or included template's name
    };
    Status renderInto(const std::string& name, const std::map<std::string, std::string>& values, std::string& out,
                      int depth) const;

    std::map<std::string, std::vector<Piece>> templates_;
    std::map<std::string, std::string> sources_;
};

}  // namespace vakor::web
