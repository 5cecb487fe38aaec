/*
 * Drives the admin's way into the performance lab from a faked account up to the opened dialog.
 * The fixture installs the digest of one address as the admin's, so the address a session reports
 * decides whether attaching yields an entry or null. The test then walks one entry through its
 * buttons, and ends by flipping the expiry flag of a session that the entry keeps reading through
 * the shared pointer.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/hash.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/selectable_text.hpp"
#include "game/diagnostic_screens/admin_entry.hpp"
#include "game/diagnostic_screens/lab_dialog.hpp"
#include "game/diagnostics/admin_access.hpp"
#include "game/diagnostics/admin_capture.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

struct Session : AccountSession {
    bool expired = false;
    std::string address = "admin@example.org";
    bool is_valid() const override { return true; }
    std::string user_id() const override { return "user-1"; }
    bool is_expired() const override { return expired; }
    std::string verified_address() const override { return address; }
};

struct Account : AccountSource {
    std::shared_ptr<Session> current = std::make_shared<Session>();
    std::shared_ptr<const AccountSession> verified_session() const override { return current; }
};

// The digest is set through a free function, so it outlives the fixture. The destructor clears it,
// otherwise a later test in the same process would inherit this admin.
struct EntryFixture {
    test_support::TempDir dir;
    Account account;
    SceneTree tree;
    EntryFixture() { admin_access::set_admin_digest_for_tests(hash::sha256_hex("admin@example.org")); }
    ~EntryFixture() { admin_access::set_admin_digest_for_tests(""); }
};

}  // namespace

TEST(AdminEntry, OnlyTheAdminGetsTheLabAndLosesItWithTheSession) {
    EntryFixture f;
    Account player;
    player.current->address = "player@example.org";
    EXPECT_EQ(AdminEntry::attach(*f.tree.root(), player), nullptr);
    EXPECT_EQ(AdminEntry::attach(*f.tree.root(), NoAccount()), nullptr);
    AdminEntry* entry = AdminEntry::attach(*f.tree.root(), f.account);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name(), "AdminPerformanceEntry");
    entry->find_child_as<Button>("AdminPerformanceLab")->pressed.emit();
    LabDialog* dialog = entry->dialog();
    ASSERT_TRUE(dialog->is_open());
    EXPECT_EQ(dialog->state_text(), "Diagnostic désactivé");
    EXPECT_EQ(dialog->report_text(), "Aucune mesure dans cette ouverture du jeu.");
    // The report sits in a read-only field whose text can be selected and copied by hand.
    auto* report = dynamic_cast<SelectableText*>(f.tree.root()->find_child("LabReport"));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->autowrap);
    EXPECT_GE(report->custom_minimum_size().y, 220.0f);
    EXPECT_TRUE(f.tree.root()->find_child_as<Button>("LabCopy")->disabled()) << "no report to copy";
    EXPECT_TRUE(f.tree.root()->find_child_as<Button>("LabDisable")->disabled());
    f.tree.root()->find_child_as<Button>("LabArm")->pressed.emit();
    EXPECT_EQ(dialog->state_text(), "Armé — en attente d’une partie");
    EXPECT_NE(f.tree.root()->find_child(AdminCapture::NODE_NAME, false), nullptr);

    // Changes the very object the entry was attached with, so no second attach is needed. After
    // 0.6 s of tree time the dialog is closed and the entry hidden. The entry is not destroyed:
    // the same pointer is visible again once the session is back, also after 0.6 s.
    f.account.current->expired = true;
    f.tree.iteration(0.6);
    EXPECT_FALSE(dialog->is_open());
    EXPECT_FALSE(entry->is_visible());
    f.account.current->expired = false;
    f.tree.iteration(0.6);
    EXPECT_TRUE(entry->is_visible());
}
