// Include lines of the shader files: expanded in place, once per program, with a clear error for
// a missing file, a cycle or a malformed line; and every shipped shader expands.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/core/files.hpp"
#include "engine/render/gl/shader_includes.hpp"

using namespace velkstra;
using velkstra::gl::ShaderIncludes;

namespace {

// Serves files from a map instead of the disk. The lambda owns the map, so the reader stays usable
// after this function returns; an unknown name gives nullopt, which expand reports as a file that
// cannot be read.
ShaderIncludes::Reader reader_of(std::map<std::string, std::string> files) {
    return [files = std::move(files)](const std::string& name) -> std::optional<std::string> {
        const auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace

TEST(ShaderIncludes, ExpandsNestedIncludesInPlaceAndEachFileOnce) {
    ShaderIncludes includes(reader_of({
        {"noise.glsl", "float n;\n"},
        {"parts/rock.glsl", "  #include \"noise.glsl\"  \nfloat rock;"},  // blanks around, no final newline
    }));
    // noise.glsl is reached twice, first through parts/rock.glsl and then directly from the top
    // file.
    const auto text = includes.expand("top.glsl", "uniform vec4 c;\n#include \"parts/rock.glsl\"\n#include \"noise.glsl\"\nvoid surface() {}\n");
    ASSERT_TRUE(text) << includes.error();
    // The first include of noise.glsl becomes its text. "float rock;" gains the newline its file
    // lacks, so the next line does not run into it, and the repeated include leaves nothing
    // behind, not even a blank line.
    EXPECT_EQ(*text, "uniform vec4 c;\nfloat n;\nfloat rock;\nvoid surface() {}\n");
}

TEST(ShaderIncludes, RefusesWhatItCannotExpandAndSaysWhere) {
    // a.glsl and b.glsl include each other, so that cycle closes inside b.glsl, on its second
    // line. The error must name that file and line, not the top file's.
    const std::map<std::string, std::string> files = {
        {"a.glsl", "#include \"b.glsl\"\n"},
        {"b.glsl", "float b;\n#include \"a.glsl\"\n"},
        {"self.glsl", "#include \"self.glsl\"\n"},
    };
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"#include \"gone.glsl\"", "shaders/top.glsl:2: includes \"gone.glsl\", which cannot be read"},
        {"#include \"a.glsl\"", "shaders/b.glsl:2: include cycle shaders/top.glsl -> shaders/a.glsl -> shaders/b.glsl -> shaders/a.glsl"},
        {"#include \"self.glsl\"", "shaders/self.glsl:1: include cycle shaders/top.glsl -> shaders/self.glsl -> shaders/self.glsl"},
        {"#include \"top.glsl\"", "shaders/top.glsl:2: include cycle shaders/top.glsl -> shaders/top.glsl"},
        {"#include noise.glsl", "shaders/top.glsl:2: malformed include"},
        {"#include \"../escape.glsl\"", "shaders/top.glsl:2: malformed include"},
        {"#include \"/etc/passwd.glsl\"", "shaders/top.glsl:2: malformed include"},
        {"#include \"noise.txt\"", "shaders/top.glsl:2: malformed include"},
        {"#include \"a.glsl\" \"b.glsl\"", "shaders/top.glsl:2: malformed include"},
    };
    for (const Case& c : cases) {
        ShaderIncludes includes(reader_of(files));
        EXPECT_FALSE(includes.expand("top.glsl", std::string("float t;\n") + c.line + "\n")) << c.line;
        // rfind with position 0 matches only at the start, so this is a prefix test: the message
        // may go on after the expected text.
        EXPECT_EQ(includes.error().rfind(c.error, 0), 0u) << c.line << " -> " << includes.error();
    }
}

TEST(ShaderIncludes, EveryShippedShaderExpandsAndTheGroundNoiseIsWrittenOnce) {
    const std::filesystem::path dir = files::assets_dir() / "shaders";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    // Names are resolved against the shaders folder, and a read is limited to 1 MiB (1 << 20
    // bytes). A failed read becomes nullopt, as the reader's contract asks.
    auto read = [&dir](const std::string& name) -> std::optional<std::string> {
        const files::ReadResult r = files::read_file(dir / name, 1u << 20);
        if (!r.ok()) return std::nullopt;
        return r.bytes;
    };
    int files_with_noise = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        // generic_string writes forward slashes on each platform, the form include lines use.
        const std::string name = std::filesystem::relative(entry.path(), dir).generic_string();
        ShaderIncludes includes(read);
        const auto text = includes.expand(name, *read(name));
        ASSERT_TRUE(text) << includes.error();
        EXPECT_EQ(text->find("#include"), std::string::npos) << name;
        // Searches the file as stored, not its expansion; the expanded text of a shader that
        // includes the noise contains the function too and would be counted.
        if (read(name)->find("float cell_hash(vec2") != std::string::npos) ++files_with_noise;
    }
    EXPECT_EQ(files_with_noise, 1) << "the noise functions live in noise.glsl alone";
}
