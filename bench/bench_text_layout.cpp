// Cost of laying out text the first time it is shown (the shaping cache missed): French labels in
// the body face alone, which must not pay for the script fallbacks, and for comparison pilot
// names in Arabic, CJK and emoji that go through the fallback chain and the bidi pass; then an
// ellipsis fitted to a cell, which measures many prefixes. Each text is made distinct by a
// counter so the cache does not answer.
// The fonts come from VELKSTRA_ASSETS_DIR, else the build's assets folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/files.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/text_layout.hpp"

using namespace velkstra;

namespace {

void use_build_assets() {
    if (const char* env = std::getenv("VELKSTRA_ASSETS_DIR"); env && *env) return;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) files::set_assets_dir(exe.parent_path().parent_path() / "assets");
}

FontRef body(benchmark::State& state) {
    use_build_assets();
    FontRef f = Font::default_font();
    if (!f) state.SkipWithError("no body font: run scripts/setup");
    return f;
}

const char* const LATIN[] = {"Défends la remorque jusqu’à la fin", "Pilote 48213", "Manche 2 sur 3 · 1 min 30 s",
                             "Rejoindre la salle de Léa", "«\u00A0Victoire\u00A0»\u00A0!"};
const char* const WORLD[] = {"محمد العربي", "李小龙", "さくら 🌸", "김민준", "Léa 🔥🏁", "שלום 42"};

template <std::size_t N>
void shape_fresh(benchmark::State& state, const char* const (&texts)[N]) {
    const FontRef f = body(state);
    if (!f) return;
    unsigned long n = 0;
    for (auto _ : state) {
        const std::string text = std::string(texts[n % N]) + " " + std::to_string(n);
        benchmark::DoNotOptimize(f->shape(text, 18).width);
        ++n;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(n));
}

void BM_ShapeLatin(benchmark::State& state) { shape_fresh(state, LATIN); }
void BM_ShapeWorldNames(benchmark::State& state) { shape_fresh(state, WORLD); }

void BM_EllipsizeLatin(benchmark::State& state) {
    const FontRef f = body(state);
    if (!f) return;
    unsigned long n = 0;
    for (auto _ : state) {
        const std::string text = "Défends la remorque jusqu’à la fin, coûte que coûte " + std::to_string(n++);
        benchmark::DoNotOptimize(text_layout::ellipsize(*f, text, 18, 160.0f));
    }
}

}  // namespace

BENCHMARK(BM_ShapeLatin);
BENCHMARK(BM_ShapeWorldNames);
BENCHMARK(BM_EllipsizeLatin);
BENCHMARK_MAIN();
