/*
 * Assembles the game world on the headless platform and starts its rounds. Installing steps one
 * frame before raising the start signal.
 */
#include "autoplay/HeadlessGame.h"

namespace Kestrix {

HeadlessGame::HeadlessGame(const Options& options)
    : HeadlessServices(options.platform), GameWorld(options.platform.tablet) {
    LoadContent(options.contentFile);
    if (!options.stringsDir.empty()) localization.Load(options.stringsDir, "en");
    if (options.installRound) InstallRound();
}

void HeadlessGame::InstallRound() {
    if (RoundInstalled()) return;
    InstallTemplates(platform.scene.Root());
    platform.Step();
    RaiseStartGame();
}

HeadlessGame::~HeadlessGame() {
    // Runs before the world's own resets, and the platform goes last, as base classes are
    // destroyed in reverse order.
    GameController::ResetClassState();
}

void HeadlessGame::StartTutorialRound() {
    Controller().NewTutorialGame();
    ShowRound();
}

}  // namespace Kestrix
