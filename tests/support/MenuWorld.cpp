/*
 * Builds the game on the shipped content with its round held back, loads an empty profile whose
 * tutorial flags are already set, and only then installs the round. On the way out the game is
 * destroyed before the process state is emptied.
 */
#include "support/MenuWorld.h"

#include "backend/Global.h"
#include "base/Value.h"
#include "gamedata/GameDataManager.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "support/HeadlessWorld.h"
#include "ui/PopupManager.h"

namespace Kestrix::Testing {

MenuTest::MenuTest(bool tablet) {
    Log::SetSink(&log);
    ResetProcessState();
    HeadlessGame::Options options;
    options.platform.tablet = tablet;
    options.contentFile = std::string(KESTRIX_SOURCE_DIR) + "/content/static_data.json";
    options.stringsDir = std::string(KESTRIX_SOURCE_DIR) + "/content/strings";
    options.installRound = false;
    game = std::make_unique<HeadlessGame>(options);
    UserData& profile = Global::CurrentUserData();
    profile.Load(ValueMap{});
    profile.SetSeenFlag("finishedFTUI");
    profile.SetSeenFlag("card_wheel_tutorial_dialog");
    profile.SetSeenFlag("blackout_tutorial_dialog");
    game->InstallRound();
}

MenuTest::~MenuTest() {
    game.reset();
    ProcessState::ResetAll();
}

UserData& MenuTest::Profile() const {
    return Global::CurrentUserData();
}

void MenuTest::SetLevel(int level) {
    const Level* record = GameDataManager::GetLevelById(std::to_string(level));
    // AddXp takes a difference, so the gap to the level's threshold is passed: at 30 XP with a
    // threshold of 100 that is 70. An unknown level adds nothing.
    if (record) Profile().AddXp(record->XpRequired - Profile().GetXp());
    Profile().GetPendingUnlocks().clear();
}

}  // namespace Kestrix::Testing
