#include "app/window/WindowGame.h"

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Random.h"
#include "profile/Value.h"
#include "round/BingoCard.h"
#include "round/RoundTemplates.h"
#include "ui/PopupManager.h"
#include "ui/ShellTemplates.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix {

WindowGame::WindowGame(const Options& options, std::unique_ptr<AudioOutput> audio)
    : assets(options.contentDir), audioOutput(std::move(audio)), _tablet(options.tablet) {
    if (options.startUp && !options.dataDirectory.empty()) {
        store = std::make_unique<FileKeyValueStore>(options.dataDirectory / "preferences.json");
    } else {
        store = std::make_unique<MemoryKeyValueStore>();
    }
    Random::InitState(options.seed);
    UIParticleEmitter::ResetSeeds();  // the same decoration for the same seed, game after game
    device.SetDebugBuild(options.debugBuild);
    device.ForceTablet(options.tablet);
    scene.Root().size = ScreenManager::ReferenceCanvas(options.tablet);
    GameDataManager::ClearSessionData();
    if (!options.startUp && !options.contentFile.empty()) {
        _contentLoaded = GameDataManager::LoadFromFile(options.contentFile, nullptr);
    }
    if (!options.language.empty()) device.SetLanguage(options.language);
    localization.Load(options.contentDir / "strings", device.Language());
    if (!options.startUp) {
        // A new player's profile and first-time items, the first-time tutorial behind them.
        UserData& profile = Global::CurrentUserData();
        profile.Load(ValueMap{});  // a loaded profile levels up as XP comes in
        profile.ConditionallyAddFirstTimeItems();
        profile.SetSeenFlag("finishedFTUI");
    }
    ShellTemplates::Install(scene.Root(), options.tablet);
    RoundTemplates::InstallRound(scene.Root(), options.tablet);
    _controller = scene.Root().GetComponentsInChildren<GameController>().front();
    _screen = scene.Root().GetComponentsInChildren<GameScreen>().front();
    if (options.startUp) return;  // Main raises StartGame once everything is loaded
    // First frame: components start (the controller makes its balls); then the start
    // signal lets the controller find the screen's widgets.
    loop.Tick(1.0f / 60.0f);
    Global::StartGame().Raise();
    Global::StartGame().RemoveAllListeners();
}

WindowGame::~WindowGame() {
    PopupManager::Reset();
    GameDataManager::Reset();
    Global::Reset();
    BingoCard::ResetRNGSeed();
}

void WindowGame::StartSoloRound(int numCards) {
    _controller->NewGame(numCards, nullptr);
    // Play again: the round's screen is still current and enters once more.
    if (screens.CurrentScreenType() == KestrixScreenType::Game) {
        Screen().EnterAgain();
        return;
    }
    screens.ShowScreen(KestrixScreenType::Game, TransitionSlideDirection::FromRight);
}

void WindowGame::ShowMainMenu() {
    screens.ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromRight);
}

}  // namespace Kestrix
