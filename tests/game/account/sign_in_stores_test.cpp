/*
 * Exercises the small stores behind sign-in: the device id file, the login choice, the activity
 * log and the saved session. The tests plant good, damaged or foreign content where a store keeps
 * its data, call the store's functions, then look at both the answer and what is left behind.
 * Stores kept as files are reached through the fixture's user() paths, while the saved session
 * goes through an in-memory plugin, which has to be installed before a save can succeed.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "account_fixture.hpp"
#include "engine/core/hash.hpp"
#include "game/account/account_activity.hpp"
#include "game/account/device_identity.hpp"
#include "game/account/login_choice.hpp"

namespace velkstra::test_support {
namespace {

using SignInStoresTest = AccountTest;

// Gives the permission bits alone, without the file type. A failed stat answers 0, so a missing
// file cannot pass a comparison with 0600.
unsigned mode_of(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0u;
}

std::string bytes(const std::filesystem::path& p) { return files::read_file(p).bytes; }

const std::string ID_A(64, 'a');

TEST_F(SignInStoresTest, DeviceIdFilesKeepGoodIdsAndNeverReplaceOneSilently) {
    struct Case {
        const char* what;
        std::optional<std::string> content;  // none: no file
        bool kept;                           // the old id is answered
        bool set_aside;                      // a ".damaged" copy is made
    };
    const Case cases[] = {
        {"no file", std::nullopt, false, false},
        {"id with a line break", ID_A + "\n", true, false},
        {"upper-case hex id", std::string(64, 'F'), true, false},
        {"torn id", std::string(40, 'a'), false, true},
        {"not hexadecimal", std::string(63, 'a') + "z", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = user(std::string(device_identity::GUEST_FILE));
        // The rows share one path, so the id and the ".damaged" copy of the row before have to go;
        // otherwise the set-aside check could pass on an old copy.
        std::filesystem::remove(path);
        std::filesystem::remove(path.string() + ".damaged");
        if (c.content) files::write_file(path, *c.content);
        const auto id = device_identity::get_id();
        ASSERT_TRUE(device_identity::valid_id(id));
        if (c.kept) {
            // The stored text may carry a line break: 65 bytes go in and the first 64 are the id.
            // Upper-case digits come back as they were, not lowered.
            EXPECT_EQ(id, c.content->substr(0, 64));
        } else {
            EXPECT_EQ(bytes(path), id);
            EXPECT_EQ(mode_of(path), 0600u);
        }
        EXPECT_EQ(files::exists(path.string() + ".damaged"), c.set_aside);
        if (c.set_aside) { EXPECT_EQ(bytes(path.string() + ".damaged"), *c.content); }
        EXPECT_EQ(device_identity::get_id(), id) << "a second read answers the same id";
    }
}

TEST_F(SignInStoresTest, AnUnreadableIdFileIsNeitherReplacedNorAnswered) {
    // Something that exists but cannot be read as a file (a directory stands for it here, which
    // also holds when the tests run as root).
    const auto path = user(std::string(device_identity::GUEST_FILE));
    // Creating the child turns the id path itself into a directory. The child is then checked to
    // show that get_id left the contents alone.
    std::filesystem::create_directories(path / "inside");
    EXPECT_EQ(device_identity::get_id(), "");
    EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
    EXPECT_FALSE(files::exists(path.string() + ".damaged"));
}

TEST_F(SignInStoresTest, ANewGuestIdReplacesTheOldOneWholeAndLeavesNoTemporaryFile) {
    const auto first = device_identity::get_id();
    // A temporary file left by an interrupted write does not disturb the kept id...
    files::write_file(user(std::string(device_identity::GUEST_FILE) + ".tmp"), "a3");
    EXPECT_EQ(device_identity::get_id(), first);
    const auto second = device_identity::new_guest();
    ASSERT_TRUE(device_identity::valid_id(second));
    EXPECT_NE(second, first);
    EXPECT_EQ(device_identity::get_id(), second);
    EXPECT_FALSE(files::exists(user(std::string(device_identity::GUEST_FILE) + ".tmp")));
    EXPECT_EQ(mode_of(user(std::string(device_identity::GUEST_FILE))), 0600u);
    // ...and the login device id is a separate one.
    EXPECT_NE(device_identity::get_login_id(), second);
}

TEST_F(SignInStoresTest, LoginChoiceReadsOnlyKnownModesAndKeepsWhatItDoesNotOwn) {
    const auto path = user(std::string(login_choice::FILE));
    // The guest section holds the SHA-256 of the device id, not the id itself. A guest uid is
    // answered when the hash of the id asked about matches, so ID_A finds g1 and 64 times b finds
    // nothing.
    files::write_file(path, "[login]\nmode=\"admin\"\nuid=\"u1\"\n[guest]\nuid=\"g1\"\ndevice=\"" + hash::sha256_hex(ID_A) +
                                "\"\n[extra]\nnote=\"kept\"\n");
    EXPECT_EQ(login_choice::mode(), "none");
    EXPECT_EQ(login_choice::guest_uid(ID_A), "g1");
    EXPECT_EQ(login_choice::guest_uid(std::string(64, 'b')), "") << "another device id";
    // Without a known uid the scope falls back to the device id behind a "guest:" prefix; once a
    // uid is stored for that id, the uid itself is the scope.
    EXPECT_EQ(login_choice::guest_scope(std::string(64, 'b')), "guest:" + std::string(64, 'b'));
    EXPECT_EQ(login_choice::guest_scope(ID_A), "g1");

    ASSERT_TRUE(ok(login_choice::choose("google", "u2", "ab***@mail.test")));
    EXPECT_EQ(login_choice::address("u2"), "ab***@mail.test");
    EXPECT_EQ(login_choice::address("u3"), "");
    // Choosing guest without a uid must blank the uid and address of the google login before it,
    // or they would be read as the guest's. The guest section and the foreign extra section stay.
    ASSERT_TRUE(ok(login_choice::choose("guest")));
    const auto settings = login_choice::read();
    EXPECT_EQ(settings.get_text("login", "mode"), "guest");
    EXPECT_EQ(settings.get_text("login", "uid"), "");
    EXPECT_EQ(settings.get_text("login", "address"), "");
    EXPECT_EQ(settings.get_text("guest", "uid"), "g1");
    EXPECT_EQ(settings.get_text("extra", "note"), "kept");
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(login_choice::choose("admin"), Status::InvalidParameter);
    EXPECT_EQ(login_choice::mode(), "guest");
}

// Every save keeps a backup with the same bytes: a damaged file reads from it, and only when both
// are damaged does the choice read as none, with damaged() telling why it is asked again.
TEST_F(SignInStoresTest, ADamagedLoginChoiceReadsFromItsBackup) {
    struct Case {
        const char* what;
        std::string main;
        std::optional<std::string> backup;  // none: the backup the saves left
        bool kept;
    };
    // A file can parse and still count as damaged: a bare "[login]" line has no mode, 3 is no
    // text, and a guest section with a uid may lack its device line.
    const Case cases[] = {
        {"cut to nothing", "", std::nullopt, true},
        {"cut after its section line", "[login]\n", std::nullopt, true},
        {"cut inside the guest section", "[login]\nmode=\"guest\"\nuid=\"u1\"\naddress=\"\"\n[guest]\nuid=\"g1\"\n", std::nullopt, true},
        {"mode of another type", "[login]\nmode=3\n", std::nullopt, true},
        {"unreadable", "[login\n\x01\xff", std::nullopt, true},
        {"backup damaged too", "[login\n", std::string("[login]\n"), false},
    };
    const auto path = user(std::string(login_choice::FILE));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the backup of the row before, so the one compared below comes from this row's
        // saves. The main file still holds the bad text of that earlier row, so choose must also
        // succeed over a damaged file.
        std::filesystem::remove(path.string() + ".bak");
        ASSERT_TRUE(ok(login_choice::choose("guest", "u1")));
        ASSERT_TRUE(ok(login_choice::remember_guest("g1", ID_A)));
        // The backup matches the latest save, not the one before it. Were it one save behind, it
        // would lack the g1 written by remember_guest and the guest uid check below would fail.
        EXPECT_EQ(bytes(path.string() + ".bak"), bytes(path));
        EXPECT_EQ(mode_of(path.string() + ".bak"), 0600u) << "the backup is as private as the file";
        EXPECT_FALSE(login_choice::damaged());
        files::write_file(path, c.main);
        if (c.backup) files::write_file(path.string() + ".bak", *c.backup);
        EXPECT_EQ(login_choice::mode(), c.kept ? "guest" : "none");
        EXPECT_EQ(login_choice::uid(), c.kept ? "u1" : "");
        EXPECT_EQ(login_choice::guest_uid(ID_A), c.kept ? "g1" : "");
        EXPECT_EQ(login_choice::damaged(), !c.kept);
    }
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + ".bak");
    EXPECT_FALSE(login_choice::damaged()) << "a first start is no damage";
}

TEST_F(SignInStoresTest, ActivityLogKeepsTheLast32AndRefusesUnknownActions) {
    EXPECT_FALSE(account_activity::record("", "sign_out"));
    EXPECT_FALSE(account_activity::record("u1", "login"));
    // 33 rows go in, one more than is kept, and row 0 alone has another action. If 32 remain and
    // they all say guest_connected, it was the oldest that went.
    for (int i = 0; i < 33; ++i)
        ASSERT_TRUE(account_activity::record("u1", i == 0 ? "google_sign_in" : "guest_connected"));
    const auto rows = account_activity::entries("u1");
    ASSERT_EQ(rows.size(), 32u);
    for (const auto& row : rows) EXPECT_EQ(row["action"], "guest_connected") << "the oldest row was dropped";
    EXPECT_TRUE(account_activity::entries("u2").empty());

    // Rows of another shape are passed over; an oversized file reads as nothing.
    const auto name = account_activity::file_name("u3");
    files::write_file(user(name), "[activity]\nevents=[{\"action\":\"sign_out\",\"at\":5},{\"action\":\"hack\",\"at\":1},"
                                  "{\"action\":\"sign_in\",\"at\":\"x\"},7]\n");
    const auto cleaned = account_activity::entries("u3");
    ASSERT_EQ(cleaned.size(), 1u);
    EXPECT_EQ(cleaned[0], (Record{{"action", "sign_out"}, {"at", 5}}));
    files::write_file(user(name), "[activity]\nevents=[]\n;" + std::string(40000, 'x') + "\n");
    EXPECT_TRUE(account_activity::entries("u3").empty());
}

TEST_F(SignInStoresTest, SavedSessionIsBoundToOneServerAndErasedWhenForeign) {
    // Without the plugin the login lasts for this run only.
    net::GameServerSession s;
    s.token = "t";
    s.user_id = "u1";
    s.refresh_token = "r";
    EXPECT_FALSE(secure_session::save(s, "http://127.0.0.1:7350"));
    EXPECT_TRUE(secure_session::clear());
    EXPECT_TRUE(secure_session::load_data("http://127.0.0.1:7350").empty());

    // The test keeps its own pointer to the plugin, so it can plant text in `kept` without going
    // through save and see what remains after a load.
    auto plugin = std::make_shared<MemoryPlugin>();
    account_plugin::install(plugin);
    ASSERT_TRUE(secure_session::save(s, "http://127.0.0.1:7350"));
    EXPECT_EQ(secure_session::saved_uid(), "u1");
    EXPECT_EQ(secure_session::load_data("http://127.0.0.1:7350")["refresh"], "r");

    struct Case {
        const char* what;
        std::string text;
    };
    // The first three rows are valid JSON with one thing changed each: the origin, the schema
    // number, an extra key. The last is one byte over 16 KiB.
    const Case foreign[] = {
        {"another origin", R"({"schema":1,"origin":"https://other:443","refresh":"r","uid":"u1"})"},
        {"schema 2", R"({"schema":2,"origin":"http://127.0.0.1:7350","refresh":"r","uid":"u1"})"},
        {"a fifth key", R"({"schema":1,"origin":"http://127.0.0.1:7350","refresh":"r","uid":"u1","x":1})"},
        {"not json", "{schema"},
        {"too long", std::string(16385, ' ')},
    };
    for (const auto& c : foreign) {
        SCOPED_TRACE(c.what);
        plugin->kept = c.text;
        EXPECT_TRUE(secure_session::load_data("http://127.0.0.1:7350").empty());
        EXPECT_EQ(plugin->kept, "") << "erased as soon as read";
    }
}

}  // namespace
}  // namespace velkstra::test_support
