// The translation layer: a current locale and the translations registered for locales. A text to
// show is asked of the translation of the current locale (an exact match of the locale, else of
// its language part: "en_US" asks "en"); with none, the text is shown as it is. Control texts pass
// through it unless their automatic translation is off (UiRoot's translator); code can ask too.
//
// Process-wide and main-thread only, like the fonts: one program shows one language. Every locale
// change bumps `revision()`, which the UI root watches to tell every control its text changed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velkstra {

class Translation {
public:
    explicit Translation(std::string locale) : locale_(std::move(locale)) {}
    virtual ~Translation() = default;
    const std::string& locale() const { return locale_; }
    // The text to show for a source text (the source itself when nothing covers it).
    virtual std::string message(const std::string& source) const = 0;

private:
    std::string locale_;
};

namespace translation {

// Registers a translation (a later one for the same locale is asked first); removing forgets it.
void add(std::shared_ptr<Translation> translation);
void remove(const Translation* translation);
bool has_translation(std::string_view locale);

void set_locale(std::string_view locale);
const std::string& locale();  // "fr" until set
// English is active when the locale begins with "en".
bool english();
unsigned revision();

std::string translate(const std::string& text);

}  // namespace translation
}  // namespace velkstra
