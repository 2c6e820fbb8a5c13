// What the post-login sequence leaves behind belongs to its test world: a world's end
// takes it away, so nothing of one sign-in reaches the next world.
#include <gtest/gtest.h>

#include <memory>

#include "backend/Login.h"
#include "backend/Session.h"
#include "gamedata/GameDataManager.h"
#include "platform/AnalyticsService.h"
#include "profile/AppUser.h"
#include "profile/UserData.h"
#include "support/BackendWorld.h"

namespace Kestrix::Testing {
namespace {

// One test world, begun and ended inside a test.
struct World : BackendWorldTest {
    void TestBody() override {}
};

// A profile signed in in one world and still held when the next begins (by a test, a
// callback or the cache): its changes must no longer drive the sign-in's listener, which
// would report the next world's profile as the user's properties.
TEST(LoginState, TheSignInsInventoryListenerEndsWithItsWorld) {
    auto profile = std::make_shared<UserData>();
    {
        World first;
        GameDataManager::LoadFromFile(KESTRIX_SOURCE_DIR "/content/static_data.json", nullptr);
        Session::CurrentUser = std::make_shared<AppUser>();
        Session::CurrentUserData = profile;
        Login::OnUserChanged();
        ASSERT_EQ(profile->InventoryChanged.ListenerCount(), 1u);
    }
    World second;
    AnalyticsService analytics;
    profile->AddChips(5);
    EXPECT_EQ(profile->InventoryChanged.ListenerCount(), 0u);
    EXPECT_TRUE(analytics.Recorded().empty()) << analytics.Recorded().back().dump();
}

}  // namespace
}  // namespace Kestrix::Testing
