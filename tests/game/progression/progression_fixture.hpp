// A fresh per-user data directory with a brand-new installation prepared, and helpers to read
// the files the progression writes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/files.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"
#include "game/services/age_access.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::test_support {
using namespace velkstra::game;

// SetUp clears module state but prepares no installation: that waits for prepare_installation, so
// a test can plant files beforehand.
class ProgressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        profiles::reset_state();
        profiles::set_fault_hook(nullptr);
        age_access::reset();
    }
    void TearDown() override {
        // Hooks may capture a test's locals by reference. A fatal assertion can leave the test
        // before it clears its hook, so it is cleared here too.
        profiles::set_fault_hook(nullptr);
        profiles::reset_state();
        age_access::reset();
    }

    // A new installation with one selected pilot.
    std::string fresh_pilot(const std::string& name = "Léa") {
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void. After a failure the helper carries on and may return an empty id.
        EXPECT_TRUE(ok(profiles::prepare_installation()));
        const std::string id = profiles::create(name);
        EXPECT_FALSE(id.empty());
        EXPECT_TRUE(ok(profiles::select(id)));
        return id;
    }

    std::filesystem::path user(const std::string& name) const { return files::user_path(name); }
    bool exists(const std::string& name) const { return files::exists(user(name)); }
    std::string bytes(const std::string& name) const { return files::read_file(user(name)).bytes; }
    void write(const std::string& name, const std::string& text) const { files::write_file(user(name), text); }

    // Built before SetUp and destroyed after TearDown, so the state is reset while the directory
    // object still exists.
    TempDir dir;
};

}  // namespace velkstra::test_support
