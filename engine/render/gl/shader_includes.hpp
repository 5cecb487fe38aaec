// ShaderIncludes: expands the include lines of the GLSL files under assets/shaders/ before they
// are compiled (GLSL ES has no includes of its own), so shaders can share one copy of a function.
//
// An include line is a line whose text, blanks aside, is `#include "<name>.glsl"`; the name is
// relative to the shaders folder and follows the shader name rule (letters, digits, '_', '-',
// '/' between parts; no "..", no leading '/'). The line is replaced by the named file, itself
// expanded. Invariants: a file is expanded at most once per ShaderIncludes (the first include
// places it, later ones are dropped, so two files may include the same helper); a file that
// comes back to a file still being expanded (a cycle), a missing file and a malformed include
// line fail the whole expansion with an error naming the files involved.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velkstra::gl {

class ShaderIncludes {
public:
    // Reads a file by its name under the shaders folder; nullopt when it cannot be read.
    using Reader = std::function<std::optional<std::string>(const std::string& name)>;

    explicit ShaderIncludes(Reader read);

    // `text`, the contents of file `name`, with its includes expanded; nullopt on failure.
    std::optional<std::string> expand(const std::string& name, const std::string& text);
    // Why the last expansion failed, e.g.
    // `shaders/dirt.glsl:8: includes "noise.glsl", which cannot be read`.
    const std::string& error() const { return error_; }

private:
    bool expand_into(const std::string& name, const std::string& text, std::string& out);

    Reader read_;
    std::set<std::string> done_;
    std::vector<std::string> open_;
    std::string error_;
};

}  // namespace velkstra::gl
