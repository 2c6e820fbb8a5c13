// Sessions end a set time after their last use, and registering a device again ends its
// earlier sessions. The service runs on a clock the tests move by hand.
#include <gtest/gtest.h>

#include <atomic>

#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

constexpr int64_t DAY = 24 * 3600;
// Ten days, 864,000 seconds. The tests step around this limit by single seconds, so it must be the
// value that the server is given in `Options`.
constexpr int64_t LIFETIME = 10 * DAY;

class SessionTest : public BackendTest {
  protected:
    // `SetUp` calls this when it builds the server. The clock keeps a pointer to the fixture,
    // which is sound because `TearDown` destroys the server before the fixture's own members go.
    BackendOptions Options() override {
        BackendOptions options;
        options.sessionLifetimeSeconds = LIFETIME;
        options.clock = [this] { return _now.load(); };
        return options;
    }

    // The time counts from `START`, not from the previous call, so calls do not add up.
    void At(int64_t secondsAfterStart) { _now = START + secondsAfterStart; }

    // The error of reading the player's profile with `player`'s token.
    int ReadProfile(const Player& player) {
        return Server()
            .ClientFor(player)
            .Call("object.get", Json{{"id", player.userDataId}, {"className", "_ZUUserData"}})
            .Error();
    }

    static constexpr int64_t START = 1'800'000'000;
    // The test thread moves the time while the server's threads read it, so it has to be atomic.
    std::atomic<int64_t> _now{START};
};
KESTRIX_ALL_STORAGES(SessionTest);

// The read at exactly 864,000 seconds still succeeds and becomes the new last use. The next one,
// at 1,728,001, comes 864,001 seconds after it, one second too late. The last read shows that the
// refused one did not revive the session.
TEST_P(SessionTest, ASessionUnusedForItsLifetimeEnds) {
    Player player = Server().Register("idle-device");
    At(LIFETIME);
    EXPECT_EQ(ReadProfile(player), 0) << "still within its lifetime";
    At(2 * LIFETIME + 1);
    EXPECT_EQ(ReadProfile(player), 3);
    At(2 * LIFETIME + 2);
    EXPECT_EQ(ReadProfile(player), 3) << "an ended session stays ended";
}

// With a valid token these requests would end in different ways, some with an answer and some with
// another error. Getting 3 for each shows that the token is judged first. Even config.get, which
// works with no token, refuses a wrong one.
TEST_P(SessionTest, ATokenThatIsNotValidIsRefusedWhateverElseTheRequestAsks) {
    Player player = Server().Register("token-device");
    Player unknown = player;
    unknown.token = "no such token";
    struct Case {
        const char* name;
        const char* service;
        Json params;
    };
    const Case cases[] = {
        {"a readable object", "object.get",
         Json{{"id", player.userDataId}, {"className", "_ZUUserData"}}},
        {"an object that is not there", "object.get",
         Json{{"id", "12345"}, {"className", "_ZUUserData"}}},
        {"a bad request", "object.get", Json{{"className", "_ZUUserData"}}},
        {"what needs no session", "config.get", Json::object()},
        {"a query", "object.query", Json{{"className", "_ZUAppUser"}, {"attribute", "_Random"}}},
        {"a bulk fetch", "object.multi_get",
         Json{{"objects", {{{"id", player.appUserId}, {"className", "_ZUAppUser"}}}}}},
        {"a save", "object.set", NewGame(Json{{"n", 1}})},
    };
    for (const Case& item : cases) {
        Reply reply = Server().ClientFor(unknown).Call(item.service, item.params);
        EXPECT_EQ(reply.Error(), 3) << item.name << ": " << reply.raw;
    }
}

TEST_P(SessionTest, EveryUseKeepsASessionAlive) {
    Player player = Server().Register("busy-device");
    // Sixty days is six lifetimes, but no gap is longer than five days. A lifetime counted from
    // registration would fail at day 15.
    for (int64_t day = 5; day <= 60; day += 5) {
        At(day * DAY);
        EXPECT_EQ(ReadProfile(player), 0) << "day " << day;
    }
}

TEST_P(SessionTest, LastUseIsWrittenOnlyWhenItIsHoursOld) {
    // A use soon after the recorded one writes nothing, so the session ends a lifetime after
    // the recorded use.
    Player player = Server().Register("frugal-device");
    // The use at 60 seconds is too recent to be recorded, so the last use stays at 0 and the
    // session is 30 seconds past its end at the second read. Had it been recorded, 30 seconds
    // would remain and the read would succeed.
    At(60);
    EXPECT_EQ(ReadProfile(player), 0);
    At(LIFETIME + 30);
    EXPECT_EQ(ReadProfile(player), 3);
}

// Only the sessions of the device that registers again end. The neighbour's token shows that other
// accounts are left alone.
TEST_P(SessionTest, RegisteringADeviceAgainEndsItsEarlierSessions) {
    Player first = Server().Register("returning-device");
    Player neighbour = Server().Register("neighbour-device");
    Player again = Server().Register("returning-device");
    EXPECT_EQ(again.userDataId, first.userDataId);
    EXPECT_EQ(ReadProfile(first), 3);
    EXPECT_EQ(ReadProfile(again), 0);
    EXPECT_EQ(ReadProfile(neighbour), 0);
}

}  // namespace
}  // namespace Kestrix::Server::Testing
