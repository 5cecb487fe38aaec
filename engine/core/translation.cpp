/*
 * Holds the process-wide list of translations and the current locale, which starts as "fr".
 * translate looks up the best translation for that locale on each call and returns the text
 * unchanged when there is none.
 */
#include "engine/core/translation.hpp"

#include <algorithm>
#include <vector>

namespace velkstra::translation {

namespace {

struct Layer {
    std::string locale = "fr";
    unsigned revision = 0;
    std::vector<std::shared_ptr<Translation>> translations;
};

Layer& layer() {
    static Layer l;
    return l;
}

const Translation* find(std::string_view locale) {
    const auto& all = layer().translations;
    // Searched from the newest, so a later add overrides an earlier one of the same locale.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->locale() == locale) return it->get();
    // Falls back to the part before the first separator: "pt_BR" tries "pt" next, then gives up.
    const std::size_t cut = locale.find_first_of("_-");
    if (cut != std::string_view::npos) return find(locale.substr(0, cut));
    return nullptr;
}

}  // namespace

void add(std::shared_ptr<Translation> translation) {
    if (translation) layer().translations.push_back(std::move(translation));
}

void remove(const Translation* translation) {
    auto& all = layer().translations;
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& t) { return t.get() == translation; }), all.end());
}

bool has_translation(std::string_view locale) { return find(locale) != nullptr; }

void set_locale(std::string_view locale) {
    if (locale == layer().locale) return;
    layer().locale = std::string(locale);
    // Moves only when the locale really changes; add and remove leave it as it is.
    ++layer().revision;
}

const std::string& locale() { return layer().locale; }
// A prefix test, so "en_GB" counts too.
bool english() { return layer().locale.rfind("en", 0) == 0; }
unsigned revision() { return layer().revision; }

std::string translate(const std::string& text) {
    const Translation* t = find(layer().locale);
    return t ? t->message(text) : text;
}

}  // namespace velkstra::translation
