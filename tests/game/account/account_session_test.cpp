/*
 * Exercises the shared account session state through Probe objects that act as both operation
 * owners and session watchers. An owner must begin an operation before it can finish it or reserve
 * a Google ticket, while suspensions, publications and policy changes end or clear that work from
 * outside. The literal ids and ticket numbers hold only when a test starts from fresh session
 * state, so the order of calls inside a test matters. The last test covers the purge of old
 * session files on disk.
 */
#include "game/account/account_session.hpp"

#include <gtest/gtest.h>

#include "account_fixture.hpp"
#include "engine/core/clock.hpp"

namespace velkstra::test_support {
namespace {

// A watcher that records what it was told.
class Probe final : public Object, public SessionWatcher {
public:
    // The count is needed beside the value: an empty last can mean either that nothing was
    // delivered or that the absence of a session was.
    int told = 0;
    MaybeSession last;
    void shared_session_changed(const MaybeSession& s, const std::string&) override {
        ++told;
        last = s;
    }
};

net::GameServerSession session_of(const std::string& uid) {
    net::GameServerSession s;
    s.token = "t";
    s.user_id = uid;
    return s;
}

using AccountSessionTest = AccountTest;

TEST_F(AccountSessionTest, OneOperationAtATimeAndStaleContinuationsAreRefused) {
    auto a = std::make_unique<Probe>();
    auto b = std::make_unique<Probe>();
    EXPECT_EQ(account_session::begin(a.get()), 1);
    EXPECT_TRUE(account_session::auth_busy());
    EXPECT_EQ(account_session::begin(b.get()), -1);
    // Taken once after begin, so the two checks below differ in the owner alone.
    const auto rev = account_session::revision();
    EXPECT_TRUE(account_session::current(a.get(), 1, rev));
    EXPECT_FALSE(account_session::current(b.get(), 1, rev));
    account_session::finish(b.get(), 1);  // not its operation: nothing changes
    EXPECT_TRUE(account_session::auth_busy());
    account_session::finish(a.get(), 1);
    // The refused begin used up no id: a held 1, b was turned away with -1, and b now gets 2.
    EXPECT_EQ(account_session::begin(b.get()), 2) << "ids keep growing after a finish";

    // A suspension overtakes the running operation.
    account_session::suspend();
    // The revision passed is the current one, so the refusal comes from the ended operation and
    // not from an old revision.
    EXPECT_FALSE(account_session::current(b.get(), 2, account_session::revision()));
    EXPECT_EQ(account_session::begin(a.get()), 3);

    // An owner that is freed stops counting at once.
    a.reset();
    EXPECT_FALSE(account_session::auth_busy());
    EXPECT_EQ(account_session::begin(b.get()), 4);
}

TEST_F(AccountSessionTest, PublicationsReachOtherWatchersAndLateWatchersCatchUp) {
    auto a = std::make_unique<Probe>();
    auto b = std::make_unique<Probe>();
    account_session::watch(a.get());
    // A second registration of the same watcher must add nothing, or the publication below would
    // raise the count to 2.
    account_session::watch(a.get());
    EXPECT_EQ(a->told, 0) << "nothing published yet";
    account_session::publish(b.get(), session_of("u1"), "");
    EXPECT_EQ(a->told, 1) << "watched once";
    account_session::publish(a.get(), session_of("u2"), "");
    EXPECT_EQ(a->told, 1) << "the publisher is not told";
    account_session::watch(b.get());
    ASSERT_TRUE(b->last);
    EXPECT_EQ(b->last->user_id, "u2");

    // After a suspension a new watcher is told nothing.
    account_session::suspend();
    auto c = std::make_unique<Probe>();
    account_session::watch(c.get());
    EXPECT_EQ(c->told, 0);

    // While account use is closed, a publication delivers the absence of a session.
    gate->band_value = "under12";
    // A null publisher leaves no watcher out. The count of c going from 0 to 1 shows that the
    // empty value was delivered and the call not skipped.
    account_session::publish(nullptr, session_of("u3"), "ab***@x");
    EXPECT_FALSE(a->last);
    EXPECT_FALSE(c->last);
    EXPECT_EQ(c->told, 1);
}

TEST_F(AccountSessionTest, GoogleTicketBelongsToTheOperationOwnerAndLapses) {
    clock::FakeClock fake;
    auto a = std::make_unique<Probe>();
    auto b = std::make_unique<Probe>();
    EXPECT_EQ(account_session::reserve_google(a.get()), -1) << "no operation";
    ASSERT_GT(account_session::begin(a.get()), 0);
    EXPECT_EQ(account_session::reserve_google(b.get()), -1) << "not the owner";
    const auto ticket = account_session::reserve_google(a.get());
    ASSERT_EQ(ticket, 1);
    EXPECT_TRUE(account_session::google_waiting());

    // A waiting sign-in survives a suspension (the account picker sends the game to the
    // background) and keeps other operations out.
    account_session::suspend();
    EXPECT_TRUE(account_session::google_current(a.get(), ticket));
    EXPECT_EQ(account_session::begin(b.get()), -1);

    fake.advance_seconds(121);
    EXPECT_FALSE(account_session::google_waiting()) << "lapsed after 120 s";
    // Lapsing ends the waiting but not the ownership, so the owner can still hand the ticket back.
    // That works once; the second release finds nothing.
    EXPECT_TRUE(account_session::google_owned(a.get(), ticket));
    EXPECT_TRUE(account_session::release_google(a.get(), ticket));
    EXPECT_FALSE(account_session::release_google(a.get(), ticket));

    // A change of the age policy also ends it; a publication clears it.
    ASSERT_GT(account_session::begin(a.get()), 0);
    const auto second = account_session::reserve_google(a.get());
    ++gate->policy;
    EXPECT_FALSE(account_session::google_current(a.get(), second));
    // The publisher is b, not the ticket's owner: the ticket goes whoever publishes.
    account_session::publish(b.get(), std::nullopt, "");
    EXPECT_FALSE(account_session::google_owned(a.get(), second));
}

TEST_F(AccountSessionTest, LegacySessionFilesArePurgedOncePerRun) {
    for (const char* name : {"store_session.cfg", "store_session.cfg.tmp", "store_session.cfg.bak"})
        files::write_file(user(name), "old");
    // The first call removes all three names, the second leaves the recreated file alone.
    EXPECT_TRUE(ok(account_session::prepare()));
    for (const char* name : {"store_session.cfg", "store_session.cfg.tmp", "store_session.cfg.bak"})
        EXPECT_FALSE(files::exists(user(name))) << name;
    files::write_file(user("store_session.cfg"), "again");
    EXPECT_TRUE(ok(account_session::prepare()));
    EXPECT_TRUE(files::exists(user("store_session.cfg"))) << "later calls do not touch the disk";
}

}  // namespace
}  // namespace velkstra::test_support
