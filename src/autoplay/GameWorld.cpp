/*
 * Loads content, builds the scenes and starts rounds for the derived games, and clears the
 * class-level state at the end. Templates must be installed before a round starts, because the
 * controller and screen pointers are null until then.
 */
#include "autoplay/GameWorld.h"

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "round/BingoCard.h"
#include "round/RoundTemplates.h"
#include "ui/PopupManager.h"
#include "ui/ShellTemplates.h"

namespace Kestrix {

GameWorld::~GameWorld() {
    // The member components and the hooks are still alive here, since members are destroyed after
    // this body.
    PopupManager::Reset();
    GameDataManager::Reset();
    Global::Reset();
    BingoCard::ResetRNGSeed();
}

void GameWorld::LoadContent(const std::string& contentFile) {
    GameDataManager::ClearSessionData();
    if (!contentFile.empty()) {
        // Without a file the flag keeps its initial true, so only a failed read reports false.
        _contentLoaded = GameDataManager::LoadFromFile(contentFile, nullptr);
    }
}

void GameWorld::InstallTemplates(Node& root) {
    ShellTemplates::Install(root, _tablet);
    RoundTemplates::InstallRound(root, _tablet);
    _controller = root.GetComponentsInChildren<GameController>().front();
    _screen = root.GetComponentsInChildren<GameScreen>().front();
}

void GameWorld::RaiseStartGame() {
    Global::StartGame().Raise();
    // Dropping the listeners makes the signal one-shot for whoever registered before it.
    Global::StartGame().RemoveAllListeners();
}

void GameWorld::StartSoloRound(int numCards) {
    _controller->NewGame(numCards, nullptr);
    ShowRound();
}

void GameWorld::ShowRound() {
    // Play again: the round's screen is still current and enters once more.
    if (screens.CurrentScreenType() == KestrixScreenType::Game) {
        Screen().EnterAgain();
        return;
    }
    screens.ShowScreen(KestrixScreenType::Game, TransitionSlideDirection::FromRight);
}

}  // namespace Kestrix
