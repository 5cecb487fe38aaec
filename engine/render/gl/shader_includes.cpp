/*
 * Replaces include lines with the text of the files they name, recursively. expand clears the
 * error and the stack of open files, then expand_into copies ordinary lines and calls itself for
 * each include not yet placed. The set of placed names lasts as long as the object, so a second
 * expand drops includes the first one placed.
 */
#include "engine/render/gl/shader_includes.hpp"

#include <algorithm>

#include "engine/render/material.hpp"

namespace velkstra::gl {
namespace {

constexpr std::string_view DIRECTIVE = "#include";
constexpr std::string_view SUFFIX = ".glsl";

std::string_view trimmed(std::string_view s) {
    // '\r' counts as blank because lines are split at '\n': a CRLF line would otherwise not end in
    // its closing quote.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The quoted name of an include line's argument, or nullopt when it is not one valid name.
std::optional<std::string> include_name(std::string_view argument) {
    argument = trimmed(argument);
    if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') return std::nullopt;
    const std::string name(argument.substr(1, argument.size() - 2));
    // The name must be longer than the suffix, so ".glsl" alone is refused.
    if (name.size() <= SUFFIX.size() || !name.ends_with(SUFFIX)) return std::nullopt;
    if (!is_valid_shader_name(name.substr(0, name.size() - SUFFIX.size()))) return std::nullopt;
    return name;
}

std::string shown(const std::string& name) { return "shaders/" + name; }

}  // namespace

ShaderIncludes::ShaderIncludes(Reader read) : read_(std::move(read)) {}

std::optional<std::string> ShaderIncludes::expand(const std::string& name, const std::string& text) {
    error_.clear();
    // A failed run returns without popping its files, so the stack is emptied here.
    open_.clear();
    done_.insert(name);
    std::string out;
    if (!expand_into(name, text, out)) return std::nullopt;
    return out;
}

bool ShaderIncludes::expand_into(const std::string& name, const std::string& text, std::string& out) {
    open_.push_back(name);
    std::size_t start = 0;
    int line_number = 0;
    while (start < text.size()) {
        // A last line without a newline makes find return npos; min turns that into the end of the
        // text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        ++line_number;
        const std::string_view body = trimmed(line);
        if (!body.starts_with(DIRECTIVE)) {
            out.append(line);
            if (end < text.size()) out.push_back('\n');
            start = end + 1;
            continue;
        }
        const std::optional<std::string> included = include_name(body.substr(DIRECTIVE.size()));
        const std::string where = shown(name) + ":" + std::to_string(line_number);
        if (!included) {
            error_ = where + ": malformed include (expected #include \"<name>.glsl\")";
            return false;
        }
        // This test must come before done_: an open file is already in that set, so a cycle would
        // be dropped silently instead of reported.
        if (std::find(open_.begin(), open_.end(), *included) != open_.end()) {
            std::string chain;
            for (const std::string& open : open_) chain += shown(open) + " -> ";
            error_ = where + ": include cycle " + chain + shown(*included);
            return false;
        }
        if (done_.insert(*included).second) {
            const std::optional<std::string> part = read_ ? read_(*included) : std::nullopt;
            if (!part) {
                error_ = where + ": includes \"" + *included + "\", which cannot be read";
                return false;
            }
            if (!expand_into(*included, *part, out)) return false;
            // The include line's own newline is not copied, so without this a part lacking a final
            // newline would run into the next line.
            if (!out.empty() && out.back() != '\n') out.push_back('\n');
        }
        start = end + 1;
    }
    open_.pop_back();
    return true;
}

}  // namespace velkstra::gl
