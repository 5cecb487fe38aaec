// Draws the interface art into a build's asset folder: the pause panel reference picture and the
// controls strip (ui/), the login screen's paddock (progression/), the badge artworks
// (qz_badges/assets/art/*.png, through librsvg) and icons (qz_badges/assets/icons/*.svg), and the
// badge visuals file (qz_badges/data/catalogue_visuals.json) built from the career badge catalogue.
//
//   velkstra_ui_art_gen <assets dir> <catalog_v2.json> [fonts dir]
//
// The fonts dir (the build's assets/fonts) is added to fontconfig's search path so the captions
// are set in the game's own title face. Nothing here is committed; the build runs it again when
// the generator or the catalogue changes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "art_svg.hpp"
#include "engine/render/svg_image.hpp"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

bool write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

bool render(const fs::path& path, const std::string& svg, int w, int h) {
    std::string error;
    std::optional<velkstra::Image> image = velkstra::svg::rasterise_text(svg, w, h, &error);
    if (!image) {
        std::fprintf(stderr, "ui_art_gen: %s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    fs::create_directories(path.parent_path());
    return image->save_png(path);
}

void use_fonts(const fs::path& dir) {
    if (dir.empty() || !fs::is_directory(dir)) return;
    const fs::path conf = fs::temp_directory_path() / ("velkstra_ui_art_fonts_" + std::to_string(::getpid()) + ".conf");
    write_text(conf, "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                     "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n<dir>" +
                         fs::absolute(dir).string() + "</dir>\n</fontconfig>\n");
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
}

// The badge pages' families, modes and sessions for the catalogue's own words.
std::string family_of(const std::string& stat) {
    static const std::map<std::string, std::string> FAMILIES = {
        {"rounds", "parcours"},    {"successes", "maitrise"},      {"streak_best", "maitrise"}, {"occupied", "maitrise"},
        {"useful_boardings", "combat"}, {"defenses", "combat"},    {"damage", "combat"},        {"eliminations", "combat"},
        {"distance", "exploration"}, {"assists", "reseau"},       {"survival", "survie"}};
    const auto it = FAMILIES.find(stat);
    return it == FAMILIES.end() ? "parcours" : it->second;
}

std::string mode_of(const std::string& mode) { return mode == "ramp" ? "king" : mode; }
std::string session_of(const std::string& session) { return session == "local" ? "lan" : session; }

ordered_json visuals(const fs::path& catalog_path) {
    ordered_json rows = ordered_json::array();
    std::ifstream in(catalog_path);
    ordered_json catalog = ordered_json::parse(in, nullptr, false);
    if (!catalog.is_array()) return {{"catalogue", rows}};
    for (const auto& badge : catalog) {
        if (!badge.is_object() || !badge.contains("id")) continue;
        const std::string stat = badge.value("stat", "");
        ordered_json modes = ordered_json::array(), sessions = ordered_json::array();
        for (const auto& m : badge.value("modes", ordered_json::array()))
            if (m.is_string()) modes.push_back(mode_of(m.get<std::string>()));
        for (const auto& s : badge.value("sessions", ordered_json::array()))
            if (s.is_string()) sessions.push_back(session_of(s.get<std::string>()));
        rows.push_back({{"id", badge["id"]},
                        {"art", badge.value("art", "helmet_career")},
                        {"icon", stat.empty() ? "all" : stat},
                        {"name_en", badge.value("name_en", "")},
                        {"condition_fr", badge.value("condition_fr", "")},
                        {"condition_en", badge.value("condition_en", "")},
                        {"modes", modes},
                        {"family", family_of(stat)},
                        {"sessions", sessions},
                        {"tracks", badge.value("tracks", ordered_json::array())},
                        {"vehicles", badge.value("vehicles", ordered_json::array())},
                        {"display_scale", 1}});
    }
    return {{"catalogue", rows}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velkstra_ui_art_gen <assets dir> <catalog_v2.json> [fonts dir]\n");
        return 2;
    }
    const fs::path out = argv[1];
    use_fonts(argc > 3 ? fs::path(argv[3]) : out / "fonts");
    bool ok = true;
    ok &= render(out / "ui/pause_reference.png", velkstra::art::pause_reference(1664, 936), 1664, 936);
    ok &= render(out / "ui/controls.png", velkstra::art::controls_strip(1536, 1024), 1536, 1024);
    ok &= render(out / "progression/paddock.png", velkstra::art::paddock(960, 1080), 960, 1080);
    for (const auto& art : velkstra::art::badge_arts())
        ok &= render(out / "qz_badges/assets/art" / (art.key + ".png"), velkstra::art::badge_art(art, 480, 600), 480, 600);
    for (const std::string& key : velkstra::art::icon_keys())
        ok &= write_text(out / "qz_badges/assets/icons" / (key + ".svg"), velkstra::art::icon(key));
    ok &= write_text(out / "qz_badges/data/catalogue_visuals.json", visuals(argv[2]).dump(1) + "\n");
    return ok ? 0 : 1;
}
