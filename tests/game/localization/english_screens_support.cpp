#include "english_screens_support.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "engine/core/regex.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/core/translation.hpp"
#include "game/core/text.hpp"
#include "game/dressing/bot_names.hpp"
#include "game/localization/english_translation.hpp"
#include "game/menu/preparation_views.hpp"
#include "game/room/progress_model.hpp"
#include "game/screens/pause_panel.hpp"

namespace velkstra::test_support {

namespace {

bool french_letters(const std::string& text) {
    static const Regex accents = Regex::compile("[àâçéèêëîïôùûüœÀÂÇÉÈÊËÎÏÔÙÛÜŒ]").value();
    return accents.search(text).has_value();
}

void collect(Node* node, std::vector<std::pair<std::string, std::string>>& out) {
    for (const auto& child : node->children()) {
        auto* c = dynamic_cast<Control*>(child.get());
        if (c && !c->is_visible_in_tree()) continue;
        if (c && !c->tooltip_text.empty()) out.emplace_back(c->path() + " (tooltip)", c->tooltip());
        if (auto* l = dynamic_cast<Label*>(child.get())) out.emplace_back(l->path(), l->displayed_text());
        if (auto* b = dynamic_cast<Button*>(child.get())) out.emplace_back(b->path(), b->displayed_text());
        if (auto* e = dynamic_cast<LineEdit*>(child.get()); e && e->text().empty() && !e->placeholder_text.empty())
            out.emplace_back(e->path(), e->translated(e->placeholder_text));
        collect(child.get(), out);
    }
}

}  // namespace

std::vector<std::string> words_of(const std::string& text) {
    static const Regex word = Regex::compile("[\\p{L}]{2,}").value();
    std::vector<std::string> out;
    for (const auto& m : word.search_all(text)) out.push_back(text.substr(m.begin, m.end - m.begin));
    return out;
}

EnglishLocale::EnglishLocale() { translation::set_locale("en"); }
EnglishLocale::~EnglishLocale() { translation::set_locale("fr"); }

EnglishWords::EnglishWords() {
    vocabulary = {"km", "XP", "VELKSTRA"};
    // The round-end pieces pick their English when they are built, never through the catalogue.
    for (const char* w : {"VIEW", "RESULTS", "ACTION", "DETAILS", "BOARDS", "TRIES", "DEFENSES", "ABOARD", "AI", "TIME", "UP",
                          "No", "winner", "this", "round", "Time", "up", "ROUND", "OVER", "SHARED", "VICTORY", "wins", "win",
                          "the", "Hold", "confirmed", "seconds", "Overtime", "ended", "trailer", "cleared", "limit", "reached",
                          "DRIVER", "DRIVERS", "YOU", "POINTS", "WINS", "SERIES", "STANDINGS", "PENDING", "Lv", "SEASON",
                          "PASS", "RACING", "Driver"})
        vocabulary.insert(w);
    // The friends page and the privacy screen pick their English when they are built, as their
    // services' sentences do.
    for (const char* w : {"ADD", "Account", "BLOCKED", "Blocked", "Community", "DATA", "Drivers", "MAKE", "NAME", "REQUEST",
                          "REQUESTS", "Recent", "Refresh", "Request", "TOGETHER", "Understand", "activity", "associated",
                          "availability", "choices", "every", "list", "load", "policy", "refresh", "respectful", "saves"})
        vocabulary.insert(w);
    // Words of texts a screen picks in both languages whose French has another catalogue English
    // ("Partie terminée"), the language button's codes, and the arena's place.
    for (const char* w : {"Series", "FR", "EN", "ROMA"}) vocabulary.insert(w);
    // The start checklist's steps and their state suffixes carry their English in their own table.
    for (const char* plan : {"global", "local_host", "local_guest"}) {
        game::ProgressModel model;
        model.begin(plan);
        for (const Record& row : model.rows("en"))
            for (const char* state : {"done", "active", "error", "cancelled"})
                for (const std::string& w : words_of(game::PrepStepList::title_of(row.value("label", ""), state, true)))
                    vocabulary.insert(w);
    }
    // The pause panel's key help is built in each language, with the keyboard's own letters.
    using Keys = game::PausePanel::KeyHelp;
    for (const Keys mode : {Keys::King, Keys::Fugitif, Keys::Coliseum})
        for (const std::string& w : words_of(game::PausePanel::keys_text(mode, true, nullptr))) vocabulary.insert(w);
    const game::EnglishTranslation en;
    for (const auto& [key, value] : en.entries())
        for (const std::string& w : words_of(value)) vocabulary.insert(w);
    // The bots' names and the default pilot's are names, shown as they are in any language.
    // The rear warning shows a car's name cut to 12 characters ("[BOT] Charli"): a cut name is
    // still a name.
    for (const std::string_view bot : game::bot_names::NAMES) {
        const std::string shown = std::string(game::bot_names::PREFIX) + std::string(bot);
        add_names(shown);
        add_names(game::text::left(shown, 12));
    }
    names.insert("Pilote");
}

EnglishWords::~EnglishWords() {
    if (installed_) translation::remove(installed_.get());
}

void EnglishWords::install_english() {
    if (installed_) return;
    installed_ = std::make_shared<game::EnglishTranslation>();
    translation::add(installed_);
}

void EnglishWords::add_names(std::string_view text) {
    for (const std::string& w : words_of(std::string(text))) names.insert(w);
}

bool EnglishWords::check_text(const std::string& where, const std::string& text) {
    std::string french, unknown;
    for (const std::string& w : words_of(text)) {
        if (names.count(w)) continue;
        if (french_letters(w)) french += " " + w;
        else if (!vocabulary.count(w)) unknown += " " + w;
    }
    if (french.empty() && unknown.empty()) return true;
    ADD_FAILURE() << where << ": \"" << text << "\"" << (french.empty() ? "" : "\n  French letters:") << french
                  << (unknown.empty() ? "" : "\n  not in the English catalogues:") << unknown;
    return false;
}

std::size_t EnglishWords::check(Node* root, const std::string& stop) {
    SCOPED_TRACE(stop);
    std::vector<std::pair<std::string, std::string>> texts;
    collect(root, texts);
    std::size_t seen = 0;
    for (const auto& [path, text] : texts) {
        if (text.empty()) continue;
        ++seen;
        check_text(path, text);
    }
    texts_seen += seen;
    return seen;
}

}  // namespace velkstra::test_support
