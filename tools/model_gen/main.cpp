// Writes the vehicle model files (glTF binary) into an assets directory, or checks that the files
// there are exactly what this generator makes:
//   velkstra_model_gen <assets dir>           write every file
//   velkstra_model_gen --check <assets dir>   exit 1, naming each stale or missing file
// The output is deterministic, so the committed files are checked in CI rather than rebuilt.
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/files.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "tools/model_gen/vehicle_designs.hpp"

namespace {

using namespace velkstra;

std::string generate(const std::string& file) {
    namespace cm = game::cartoon_models;
    if (file == cm::TRACTOR) return model_gen::write_glb(model_gen::tractor_design());
    if (file == cm::TRAILER) return model_gen::write_glb(model_gen::trailer_design());
    for (int id = 0; id < cm::COUNT; ++id)
        if (file == cm::CARS[static_cast<std::size_t>(id)].file) return model_gen::write_glb(model_gen::car_design(id));
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: velkstra_model_gen [--check] <assets dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    int failures = 0;
    for (const std::string& file : game::cartoon_models::model_files()) {
        const std::string bytes = generate(file);
        const auto path = dir / file;
        if (check) {
            const files::ReadResult have = files::read_file(path, 64u << 20);
            if (!have.ok() || have.bytes != bytes) {
                std::fprintf(stderr, "%s: %s\n", file.c_str(), have.ok() ? "differs from the generator's output" : "missing");
                ++failures;
            }
        } else if (!files::write_file(path, bytes)) {
            std::fprintf(stderr, "%s: cannot write\n", path.string().c_str());
            ++failures;
        } else {
            std::printf("%s %zu bytes\n", file.c_str(), bytes.size());
        }
    }
    return failures == 0 ? 0 : 1;
}
