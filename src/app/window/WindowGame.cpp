#include "app/window/WindowGame.h"

#include "backend/Global.h"
#include "base/Value.h"
#include "gamedata/GameDataManager.h"
#include "platform/Random.h"
#include "profile/UserData.h"
#include "round/BingoCard.h"
#include "round/RoundTemplates.h"
#include "ui/PopupManager.h"
#include "ui/ShellTemplates.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix {

WindowGame::WindowGame(const Options& options, std::unique_ptr<AudioOutput> audio)
    : WindowServices(options.contentDir, std::move(audio)), GameWorld(options.tablet) {
    if (options.startUp && !options.dataDirectory.empty()) {
        store = std::make_unique<FileKeyValueStore>(options.dataDirectory / "preferences.json",
                                                    FileSystem::Posix());
    } else {
        store = std::make_unique<MemoryKeyValueStore>();
    }
    Random::InitState(options.seed);
    UIParticleEmitter::ResetSeeds();  // the same decoration for the same seed, game after game
    device.SetDebugBuild(options.debugBuild);
    device.ForceTablet(options.tablet);
    scene.Root().size = ScreenManager::ReferenceCanvas(options.tablet);
    LoadContent(options.startUp ? std::string() : options.contentFile);
    if (!options.language.empty()) device.SetLanguage(options.language);
    localization.Load(options.contentDir / "strings", device.Language());
    if (!options.startUp) {
        // A new player's profile and first-time items, the first-time tutorial behind them.
        UserData& profile = Global::CurrentUserData();
        profile.Load(ValueMap{});  // a loaded profile levels up as XP comes in
        profile.ConditionallyAddFirstTimeItems();
        profile.SetSeenFlag("finishedFTUI");
    }
    InstallTemplates(scene.Root());
    if (options.startUp) return;  // Main raises StartGame once everything is loaded
    loop.Tick(1.0f / 60.0f);
    RaiseStartGame();
}

void WindowGame::ShowMainMenu() {
    screens.ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromRight);
}

}  // namespace Kestrix
