/*
 * Checks the locale lookup against sets of environment variables, each applied to the real process
 * environment by a scoped object, then makes basic checks on the device model and processor count.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/os/os_info.hpp"

using namespace velkstra;

namespace {

// Sets the locale variables for one case and puts the old values back.
class LocaleEnv {
public:
    LocaleEnv(const char* all, const char* messages, const char* lang) {
        save_and_set("LC_ALL", all);
        save_and_set("LC_MESSAGES", messages);
        save_and_set("LANG", lang);
    }
    ~LocaleEnv() {
        for (const auto& [name, value] : saved_)
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
    }

private:
    void save_and_set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // Copied before the change, because setenv or unsetenv may invalidate the pointer from
        // getenv; nullopt marks a variable that was unset, so the destructor removes it rather
        // than leaving it empty.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(OsInfo, LocaleComesFromTheFirstMeaningfulVariable) {
    struct Case {
        const char *all, *messages, *lang, *want;
    };
    // With "C" in LC_ALL the lookup moves on to LC_MESSAGES, where es_ES.UTF-8 loses its suffix
    // and gives es_ES; an empty LC_ALL with LANG at POSIX falls back to "en".
    for (const Case c : {Case{nullptr, nullptr, "fr_FR.UTF-8", "fr_FR"}, Case{"de_DE@euro", nullptr, "fr_FR", "de_DE"},
                         Case{"C", "es_ES.UTF-8", "fr_FR", "es_ES"}, Case{"", nullptr, "POSIX", "en"},
                         Case{nullptr, nullptr, nullptr, "en"}}) {
        LocaleEnv env(c.all, c.messages, c.lang);
        EXPECT_EQ(os_info::locale(), c.want) << (c.lang ? c.lang : "(none)");
    }
    EXPECT_FALSE(os_info::device_model().empty());
    EXPECT_GE(os_info::processor_count(), 1);
}
