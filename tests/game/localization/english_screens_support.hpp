// The word check shared by the walks of the built screens in English: every visible text of a
// tree must read in English, with no French accents and only words that the English side of the
// catalogues uses (or a name or unit shown as it is).
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velkstra {
class Node;
class Translation;
}

namespace velkstra::test_support {

// The words (two letters or more) of a text, in order.
std::vector<std::string> words_of(const std::string& text);

// English for the object's life, French again after it (also when a test stops half-way).
struct EnglishLocale {
    EnglishLocale();
    ~EnglishLocale();
    EnglishLocale(const EnglishLocale&) = delete;
    EnglishLocale& operator=(const EnglishLocale&) = delete;
};

struct EnglishWords {
    std::set<std::string> vocabulary;  // the catalogues' English words and the fixed extras
    std::set<std::string> names;       // pilots', bots' and places' names, never translated
    std::size_t texts_seen = 0;

    EnglishWords();
    ~EnglishWords();
    EnglishWords(const EnglishWords&) = delete;
    EnglishWords& operator=(const EnglishWords&) = delete;
    // Registers the English translation with the translation layer for this object's life, as
    // the language node does in the program (for screens tested without one).
    void install_english();
    // Each word of `text` becomes a name (a pilot's, a bot's, a track's).
    void add_names(std::string_view text);
    // Every visible label, button, empty field's hint and tooltip under `root`, checked word by
    // word (gtest failures, traced with `stop` and the control's path). Returns the texts checked.
    std::size_t check(Node* root, const std::string& stop);
    // One text, checked the same way; false when it failed.
    bool check_text(const std::string& where, const std::string& text);

private:
    std::shared_ptr<Translation> installed_;
};

}  // namespace velkstra::test_support
