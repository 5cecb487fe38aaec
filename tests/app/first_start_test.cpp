// A player's first start of the built program, with no game server to reach: the language
// picker, then the login choice, the age question, the first pilot and the garage; the choices
// are on disk afterwards, and the next start asks none of it again. Run headless, and in a
// window where xvfb-run exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "support/program_run.hpp"
#include "support/refusing_folder.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_dump_reader.hpp"
#include "program_paths.hpp"

using velkstra::Record;

namespace {

using velkstra::test_support::ProgramRun;
using velkstra::test_support::read_dump;
using velkstra::test_support::TempDir;

ProgramRun run(const TempDir& data, const std::string& args, const std::string& prefix) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true XDG_DATA_HOME='" +
                                data.path().string() + "' timeout 120 " + prefix + " '" + VELKSTRA_BINARY + "' " + args + " 2>&1";
    return velkstra::test_support::run_command(command);
}

std::string text_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has(const Record& dump, const std::string& name) { return velkstra::test_support::find_control(dump, name) != nullptr; }

struct Step {
    double at;
    std::string line;  // the script line's action, without its time
};

std::string script(const TempDir& data, const std::string& name, const std::vector<Step>& steps) {
    const auto path = data / name;
    std::ofstream out(path);
    for (const Step& s : steps) out << "{\"at\": " << s.at << ", " << s.line << "}\n";
    return path.string();
}

std::string dump_at(const TempDir& data, const std::string& name) { return "\"dump\": \"" + (data / name).string() + "\""; }

// `skip_age`: the player answers the age question with "CONTINUER SANS RENSEIGNER" instead of a
// range; the garage must take taps all the same.
void first_start(const std::string& prefix, bool skip_age = false) {
    TempDir data;
    // The skip comes in the age screen's first frame, the next action after the login choice, as
    // a quick player (or a slow window) meets it.
    const std::string age_at_09 = skip_age ? "\"tap\": \"AgeSecondary\"" : dump_at(data, "age.json");
    const std::string age_first = skip_age ? dump_at(data, "age.json") : "\"tap\": \"AgeRange_25_34\"";
    const std::string age_second = skip_age ? dump_at(data, "skipped.json") : "\"tap\": \"AgeConfirm\"";
    const ProgramRun r = run(data, (prefix.empty() ? "--headless " : "") + std::string("--ui-script=") +
                                       script(data, "first.jsonl",
                                              {{0.3, dump_at(data, "picker.json")},
                                               {0.4, "\"tap\": \"Language_fr\""},
                                               {0.6, dump_at(data, "login.json")},
                                               {0.7, "\"tap\": \"ContinueGuest\""},
                                               {0.9, age_at_09},
                                               {1.0, age_first},
                                               {1.1, age_second},
                                               // One action a frame: these leave a slow window the
                                               // frames the login screen takes to close.
                                               {1.2, dump_at(data, "settle.json")},
                                               {1.2, dump_at(data, "settle.json")},
                                               {1.2, dump_at(data, "settle.json")},
                                               {1.2, dump_at(data, "settle.json")},
                                               {1.2, dump_at(data, "settle.json")},
                                               {1.2, dump_at(data, "settle.json")},
                                               {1.4, dump_at(data, "garage.json")},
                                               {1.5, "\"tap\": \"HomePlay\""},
                                               {1.55, "\"tap\": \"HomeMode_solo\""},
                                               {1.6, "\"tap\": \"ModeAction\""},
                                               {3.0, dump_at(data, "round.json")},
                                               {3.1, "\"quit\": true"}}),
                             prefix);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    if (!prefix.empty() && r.out.find("renderer gl x11") == std::string::npos) GTEST_SKIP() << "no window on this machine: " << r.out;

    // Each screen in its turn, and never two of them at once.
    const Record picker = read_dump(data / "picker.json");
    EXPECT_TRUE(has(picker, "Language_fr")) << picker.dump(1);
    EXPECT_FALSE(has(picker, "AgeConfirm"));
    const Record login = read_dump(data / "login.json");
    EXPECT_FALSE(has(login, "LanguagePickerScreen"));
    EXPECT_TRUE(has(login, "ContinueGuest")) << login.dump(1);
    EXPECT_FALSE(has(login, "AgeConfirm")) << "no age question before a login choice";
    const Record age = read_dump(data / "age.json");
    EXPECT_EQ(has(age, "AgeRange_25_34"), !skip_age) << age.dump(1);
    const Record garage = read_dump(data / "garage.json");
    EXPECT_FALSE(has(garage, "AgeConfirm"));
    EXPECT_FALSE(has(garage, "ContinueGuest")) << "the login screen closed with the first pilot";
    EXPECT_TRUE(has(garage, "HomePlay")) << garage.dump(1);
    EXPECT_TRUE(has(read_dump(data / "round.json"), "GameUI")) << "the garage started a round";

    // What that road left on disk: a guest login, an active pilot, and the pilot's declared range.
    const auto home = data.path() / "velkstra";
    EXPECT_NE(text_of(home / "login_choice_v2.cfg").find("mode=\"guest\""), std::string::npos) << text_of(home / "login_choice_v2.cfg");
    const std::string pilots = text_of(home / "pilots.cfg");
    std::smatch active;
    ASSERT_TRUE(std::regex_search(pilots, active, std::regex("\nactive=\"([0-9a-f]{16})\"\n"))) << pilots;
    const std::string ages = text_of(home / "age_access.cfg");
    if (skip_age) {
        EXPECT_EQ(ages.find("25_34"), std::string::npos) << "nothing declared: " << ages;
    } else {
        EXPECT_NE(ages.find(active[1].str() + "=\"25_34\""), std::string::npos) << "the new pilot holds the declaration: " << ages;
        EXPECT_EQ(ages.find("pending="), std::string::npos) << "the declaration moved off \"pending\": " << ages;
    }

    // The next start goes straight to the garage.
    const ProgramRun next = run(data, (prefix.empty() ? "--headless " : "") + std::string("--ui-script=") +
                                          script(data, "next.jsonl", {{0.6, dump_at(data, "next.json")}, {0.7, "\"quit\": true"}}),
                                prefix);
    ASSERT_EQ(next.exit_code, 0) << next.out;
    const Record second = read_dump(data / "next.json");
    EXPECT_TRUE(has(second, "HomePlay")) << second.dump(1);
    for (const char* name : {"LanguagePickerScreen", "ContinueGuest"}) EXPECT_FALSE(has(second, name)) << name;
    // A skipped question is asked again at the next start; an answered one is not.
    EXPECT_EQ(has(second, "AgeConfirm"), skip_age);
}

}  // namespace

TEST(FirstStart, LanguageLoginAgePilotGarageHeadless) { first_start(""); }

TEST(FirstStart, LanguageLoginAgePilotGarageInAWindow) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    first_start("xvfb-run -a");
}

TEST(FirstStart, AfterSkippingTheAgeQuestionTheGarageTakesTapsHeadless) { first_start("", true); }

TEST(FirstStart, AfterSkippingTheAgeQuestionTheGarageTakesTapsInAWindow) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    first_start("xvfb-run -a", true);
}

// A data folder that takes no file (read-only, or one that cannot be made): every first-start
// screen still answers, the age given holds for the run so Play reaches the mode chooser, a
// notice in the player's language says nothing will be saved, and nothing is written.
TEST(FirstStart, AFolderThatTakesNoFilePlaysForTheRunAndSaysSo) {
    TempDir base;
    const velkstra::test_support::RefusingFolder refusing(base.path());
    const std::string steps = script(base, "first.jsonl",
                                     {{0.3, "\"wait\": \"Language_en\", \"timeout\": 30"},
                                      {0.4, "\"tap\": \"Language_en\""},
                                      {0.5, "\"wait\": \"ContinueGuest\", \"timeout\": 30"},
                                      {0.6, "\"tap\": \"ContinueGuest\""},
                                      {0.7, "\"wait\": \"AgeRange_25_34\", \"timeout\": 30"},
                                      {0.8, "\"tap\": \"AgeRange_25_34\""},
                                      {0.9, "\"tap\": \"AgeConfirm\""},
                                      {1.0, "\"wait\": \"HomePlay\", \"timeout\": 30"},
                                      {1.1, dump_at(base, "home.json")},
                                      {1.2, "\"tap\": \"HomePlay\""},
                                      {1.3, "\"wait\": \"HomeMode_solo\", \"timeout\": 30"},
                                      {1.4, dump_at(base, "chooser.json")},
                                      {1.5, "\"quit\": true"}});
    const ProgramRun r = velkstra::test_support::run_command(
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true XDG_DATA_HOME='" +
        refusing.data_home().string() + "' timeout 120 '" + VELKSTRA_BINARY + "' --headless --ui-script=" + steps + " 2>&1");
    EXPECT_EQ(r.exit_code, 0) << (refusing.read_only_mode() ? "mode 0555\n" : "under a file\n") << r.out;
    EXPECT_EQ(r.out.find("ui script line"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cannot be written: nothing of this run will be saved"), std::string::npos) << r.out;

    const Record home = read_dump(base / "home.json");
    const Record* notice = velkstra::test_support::find_control(home, "StorageNoticeText");
    ASSERT_NE(notice, nullptr) << home.dump(1);
    EXPECT_EQ(notice->value("text", ""), "Nothing can be saved on this device: your progress will not be kept.");
    EXPECT_FALSE(has(home, "AgeConfirm")) << "the age answered holds for the run";
    EXPECT_TRUE(has(read_dump(base / "chooser.json"), "HomeMode_solo")) << "Play reaches the mode chooser";
    EXPECT_TRUE(refusing.empty()) << "nothing written";
}
