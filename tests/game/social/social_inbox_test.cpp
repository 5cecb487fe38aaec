// The social inbox: notices from successive friend-graph views, the file they live in (its name
// only ever the SHA-256 of account and pilot), and files that are damaged, foreign or oversized.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "game/social/social_inbox.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::test_support {
namespace {

using game::SocialInbox;

// Zeros fill the id up to 32 characters after the prefix: pilot(7) is "p_", 31 zeros and a 7. The
// width is reckoned from the length of the decimal text, so n must have no more than 32 digits and
// should not be negative, which would put a minus sign among the zeros.
std::string pilot(int n) {
    std::string hex = std::to_string(n);
    return "p_" + std::string(32 - hex.size(), '0') + hex;
}

// Every row has a name beside the id, as a friends list would, although the record the inbox
// writes keeps ids alone.
Record rows(std::initializer_list<int> ids) {
    Record out = Record::array();
    for (int id : ids) out.push_back(Record{{"pilot", pilot(id)}, {"name", "P" + std::to_string(id)}});
    return out;
}

Record view(std::initializer_list<int> friends, std::initializer_list<int> incoming, std::initializer_list<int> outgoing) {
    return Record{{"friends", rows(friends)}, {"incoming", rows(incoming)}, {"outgoing", rows(outgoing)}, {"blocked", Record::array()}};
}

// A file that is missing or is not JSON makes parse throw, which fails the test instead of
// comparing against an empty record.
Record read(const std::string& path) {
    std::ifstream in(path);
    return Record::parse(in);
}

// The pair bound in most tests. Pilot 99 lies outside the ids the views use (0 to 30), so the
// owner never turns up in its own lists.
class InboxTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string owner = "user-a";
    const std::string me = pilot(99);
};

TEST_F(InboxTest, FirstViewAnnouncesRequestsOnlyAndWritesTheExactRecord) {
    SocialInbox inbox;
    inbox.bind(owner, me);
    const std::string binding = hash::sha256_hex(owner + ":" + me);
    EXPECT_EQ(inbox.path(), (files::user_path("social_notices") / (binding + ".json")).string());
    // Friend 1 goes into the seen list without a notice: with no earlier view to compare against,
    // a new friend cannot be told from an old one. A waiting request still needs an answer, so
    // pilot 2 gets one.
    inbox.observe(view({1}, {2}, {}), "view", "");
    EXPECT_EQ(inbox.count(), 1);
    EXPECT_TRUE(inbox.unread_requests());
    // Comparing records takes the order of keys into account, so the keys stand here in the order
    // in which the file holds them.
    const Record expected{{"schema", 1},
                          {"binding", binding},
                          {"seen", Record{{"friends", Record::array({pilot(1)})},
                                          {"incoming", Record::array({pilot(2)})},
                                          {"outgoing", Record::array()}}},
                          {"events", Record::array({Record{{"kind", "request"}, {"pilot", pilot(2)}}})}};
    EXPECT_EQ(read(inbox.path()), expected);
    // A ".tmp" file left beside the record would mean a write that was not carried through to its
    // final name.
    EXPECT_FALSE(std::filesystem::exists(inbox.path() + ".tmp"));
}

TEST_F(InboxTest, NoticesFollowTheLists) {
    SocialInbox inbox;
    inbox.bind(owner, me);
    // Requests we sent give no notice, but 1 and 2 are now in the seen outgoing list. That is what
    // lets the next view read 1's move to friends as an acceptance.
    inbox.observe(view({}, {}, {1, 2}), "view", "");
    EXPECT_EQ(inbox.count(), 0);
    // 1 accepted our request: one notice, and the same view again gives none.
    inbox.observe(view({1}, {}, {2}), "view", "");
    inbox.observe(view({1}, {}, {2}), "view", "");
    ASSERT_EQ(inbox.events(), (std::vector<SocialInbox::Notice>{{"accepted", pilot(1)}}));
    // Accepting 2's own request while ours was out: no "accepted" notice for what we did.
    inbox.observe(view({1}, {2}, {2}), "view", "");
    // Pilot 2 moves from outgoing to friends just as pilot 1 did. Only the last two arguments, our
    // own action and its target, tell the two cases apart. The request notice that 2 raised in the
    // view before is gone as well, because 2 has left the incoming list.
    inbox.observe(view({1, 2}, {}, {}), "accept", pilot(2));
    EXPECT_EQ(inbox.events(), (std::vector<SocialInbox::Notice>{{"accepted", pilot(1)}}));
    // A friend removed takes its notice with it; a request withdrawn too.
    inbox.observe(view({2}, {3}, {}), "view", "");
    // Pilot 2 was already a seen friend, so staying one adds nothing; the only notice left is the
    // new request from 3.
    EXPECT_EQ(inbox.events(), (std::vector<SocialInbox::Notice>{{"request", pilot(3)}}));
    inbox.observe(view({2}, {}, {}), "view", "");
    EXPECT_EQ(inbox.count(), 0);
}

TEST_F(InboxTest, ThirtyFirstNoticeDropsTheOldestAndMarkReadKeepsTheOtherKind) {
    SocialInbox inbox;
    inbox.bind(owner, me);
    Record incoming = Record::array();
    // Ids 0 to 30 make 31 requests in list order. The inbox holds 30 notices, so pilot 0 drops out
    // and pilot 1 becomes the front.
    for (int i = 0; i < 31; ++i) incoming.push_back(Record{{"pilot", pilot(i)}, {"name", "x"}});
    inbox.observe(Record{{"friends", Record::array()}, {"incoming", incoming}, {"outgoing", Record::array()}}, "view", "");
    ASSERT_EQ(inbox.count(), 30);
    EXPECT_EQ(inbox.events().front().pilot, pilot(1));
    // False says that no notice of this kind was there to clear; the 30 requests must survive the
    // call.
    EXPECT_FALSE(inbox.mark_read("accepted"));
    EXPECT_TRUE(inbox.mark_read("request"));
    EXPECT_EQ(inbox.count(), 0);
    // The emptied list has to reach the file too, or the next bind would bring the read notices
    // back.
    EXPECT_EQ(read(inbox.path())["events"], Record::array());
}

TEST_F(InboxTest, UnchangedViewWritesNothingAndEachPairHasItsFile) {
    SocialInbox inbox;
    inbox.bind(owner, me);
    inbox.observe(view({1}, {}, {}), "view", "");
    // Deleting the file makes a write visible: if the second, identical view saved anything, the
    // file would be there again.
    std::filesystem::remove(inbox.path());
    inbox.observe(view({1}, {}, {}), "view", "");
    EXPECT_FALSE(std::filesystem::exists(inbox.path()));
    SocialInbox other_account, other_pilot;
    other_account.bind("user-b", me);
    other_pilot.bind(owner, pilot(98));
    // Changing either half of the pair must change the name. The three comparisons cover another
    // account, another pilot and the two against each other.
    EXPECT_NE(other_account.path(), inbox.path());
    EXPECT_NE(other_pilot.path(), inbox.path());
    EXPECT_NE(other_account.path(), other_pilot.path());
}

TEST_F(InboxTest, DamagedForeignOrOversizedFilesAreIgnoredWhole) {
    const std::string binding = hash::sha256_hex(owner + ":" + me);
    const Record good{{"schema", 1},
                      {"binding", binding},
                      {"seen", Record{{"friends", Record::array()}, {"incoming", Record::array({pilot(2)})}, {"outgoing", Record::array()}}},
                      {"events", Record::array({Record{{"kind", "request"}, {"pilot", pilot(2)}}})}};
    struct Case {
        const char* name;
        std::string text;
    };
    // Each variant starts from the good record and changes one value, so the refusal can only come
    // from that value.
    Record foreign = good, bad_event = good, bad_list = good;
    foreign["binding"] = hash::sha256_hex("someone:else");
    bad_event["events"][0]["kind"] = "hello";
    bad_list["seen"]["incoming"] = Record::array({"../../escape"});
    // The oversized text is the good record followed by 70000 spaces. That is still valid JSON
    // with the right binding, so only its length can rule it out.
    const std::vector<Case> cases{{"not json", "{"},
                                  {"not an object", "[]"},
                                  {"foreign binding", foreign.dump()},
                                  {"bad event", bad_event.dump()},
                                  {"bad seen list", bad_list.dump()},
                                  {"oversized", good.dump() + std::string(70000, ' ')}};
    // An output stream does not create folders, and no inbox has written here yet.
    std::filesystem::create_directories(files::user_path("social_notices"));
    const auto path = files::user_path("social_notices") / (binding + ".json");
    {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before bind reads it. This round shows that the unaltered record is accepted, without
        // which the refusals below would prove little.
        std::ofstream(path) << good.dump();
        SocialInbox inbox;
        inbox.bind(owner, me);
        ASSERT_TRUE(inbox.initialized());
        EXPECT_EQ(inbox.count(), 1);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::trunc) << c.text;
        SocialInbox inbox;
        inbox.bind(owner, me);
        // Nothing is salvaged from a refused file: not even its intact events count.
        EXPECT_FALSE(inbox.initialized());
        EXPECT_EQ(inbox.count(), 0);
        // The next view replaces the file as a first view would.
        inbox.observe(view({}, {2}, {}), "view", "");
        EXPECT_EQ(read(path.string())["binding"], binding);
    }
}

TEST_F(InboxTest, OtherFilesInTheFolderAreNeverRead) {
    std::filesystem::create_directories(files::user_path("social_notices"));
    // A file named after the pair's text instead of its digest is not the pair's file.
    std::ofstream(files::user_path("social_notices") / (owner + ":" + me + ".json")) << "{}";
    SocialInbox inbox;
    inbox.bind(owner, me);
    EXPECT_FALSE(inbox.initialized());
    // 64 hex digits of the SHA-256 and the 5 characters of ".json".
    EXPECT_EQ(std::filesystem::path(inbox.path()).filename().string().size(), 64u + 5u);
}

}  // namespace
}  // namespace velkstra::test_support
