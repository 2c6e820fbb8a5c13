#include "autoplay/HeadlessGame.h"

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "round/RoundTemplates.h"
#include "ui/PopupManager.h"
#include "ui/ShellTemplates.h"

namespace Kestrix {

HeadlessGame::HeadlessGame(const Options& options)
    : platform(options.platform), _tablet(options.platform.tablet) {
    GameDataManager::ClearSessionData();
    if (!options.contentFile.empty()) {
        _contentLoaded = GameDataManager::LoadFromFile(options.contentFile, nullptr);
    }
    if (!options.stringsDir.empty()) localization.Load(options.stringsDir, "en");
    if (options.installRound) InstallRound();
}

void HeadlessGame::InstallRound() {
    if (_controller) return;
    ShellTemplates::Install(platform.scene.Root(), _tablet);
    RoundTemplates::InstallRound(platform.scene.Root(), _tablet);
    auto controllers = platform.scene.Root().GetComponentsInChildren<GameController>();
    auto screens = platform.scene.Root().GetComponentsInChildren<GameScreen>();
    _controller = controllers.front();
    _screen = screens.front();
    // First frame: components start (the controller makes its balls); then the
    // start signal lets the controller find the screen's widgets.
    platform.Step();
    Global::StartGame().Raise();
    Global::StartGame().RemoveAllListeners();
}

HeadlessGame::~HeadlessGame() {
    PopupManager::Reset();
    GameDataManager::Reset();
    Global::Reset();
    BingoCard::ResetRNGSeed();
    GameController::ResetClassState();
}

void HeadlessGame::StartSoloRound(int numCards) {
    _controller->NewGame(numCards, nullptr);
    ShowRound();
}

void HeadlessGame::StartTutorialRound() {
    _controller->NewTutorialGame();
    ShowRound();
}

void HeadlessGame::ShowRound() {
    // Play again: the round's screen is still current and enters once more.
    if (screens.CurrentScreenType() == KestrixScreenType::Game) {
        Screen().EnterAgain();
        return;
    }
    screens.ShowScreen(KestrixScreenType::Game, TransitionSlideDirection::FromRight);
}

}  // namespace Kestrix
