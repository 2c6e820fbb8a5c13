/*
 * Watches the game controller and puts up a results panel some time after a round ends. Update
 * notes in _roundRunning that a round was seen running, then lets _sinceEnd count up to DELAY and
 * calls Show once. The panel's buttons call the PlayAgain and Quit hooks, which the owner sets; an
 * unset hook is skipped. A new round takes the panel down.
 */
#include "app/window/RoundSummary.h"

#include "app/window/UiBuild.h"
#include "round/GameController.h"
#include "ui/Localization.h"
#include "ui/PopupManager.h"

namespace Kestrix {

using namespace UiBuild;

RoundSummary& RoundSummary::Install(Node& root) {
    Node& node = Child(root, "RoundSummary", {}, root.size);
    node.pivot = {0, 0};
    // Lower than DialogOverlay's 500, so a dialog is drawn over this panel.
    node.SetDrawOrder(DRAW_ORDER);
    return node.AddComponent<RoundSummary>();
}

void RoundSummary::Update(float dt) {
    GameController* controller = GameController::TryInstance();
    if (!controller) return;
    const bool running = controller->HasStarted() && !controller->Finished;
    if (running) {
        _roundRunning = true;
        // Reset on every running frame, so a round that starts during the delay cancels the
        // pending panel.
        _sinceEnd = -1;
        if (_panel) Hide();
        return;
    }
    // No panel comes up before a first round has been seen running, nor a second time for the same
    // round.
    if (!_roundRunning) return;
    // -1 means the end has not been noticed yet. The first frame after it starts from 0, so at 0.1
    // seconds a frame the panel comes after about 22 frames.
    if (_sinceEnd < 0) _sinceEnd = 0;
    _sinceEnd += dt;
    if (_sinceEnd >= DELAY) {
        // Cleared before Show, so the following frames stop at the check above.
        _roundRunning = false;
        Show();
    }
}

Node* RoundSummary::PlayAgainButton() const {
    Node* panel = _panel.Get();
    return panel ? panel->FindDescendant("PlayAgain") : nullptr;
}

// The figures are read from the controller once, here; the panel does not follow later changes.
void RoundSummary::Show() {
    GameController* controller = GameController::TryInstance();
    if (!controller) return;
    // This panel is where the player lands after a round, as on the main menu: the
    // popups queued for the menu (the round's multi-bingo rewards) come up over it.
    PopupManager::Flush(PopupManager::PopupGroup::MAIN_MENU);
    Node& root = GetNode();
    Node& layer = Child(root, "Summary", {root.size.x / 2, root.size.y / 2}, root.size);
    _panel = &layer;
    AddImage(layer, "dialog_scrim", true, {0, 0, 0, 0.55f});
    Node& panel = Child(layer, "Panel", {0, 0}, {620, 400});
    AddImage(panel, "dialog_panel", true);
    auto line = [&](const char* id, const char* placeholder, int value) {
        return Localization::Get("debug_round", id, {{placeholder, std::to_string(value)}});
    };
    AddText(Child(panel, "Title", {0, -150}, {540, 60}),
            Localization::Get("debug_round", "round_over"), 40, {1, 0.86f, 0.3f, 1});
    AddText(Child(panel, "Score", {0, -82}, {540, 64}),
            line("score", "{score}", controller->GetScore()), 48);
    const std::string counts = line("bingos", "{bingos}", controller->NumBingosClaimed) + "   " +
                               line("blackouts", "{blackouts}", controller->GetStat("blackouts"));
    AddText(Child(panel, "Counts", {0, -18}, {540, 40}), counts, 26);
    // The icons are written into the text as sprite tags, so one text node holds both amounts.
    const std::string earned =
        "<sprite name=\"hud/xp_icon\"> " + std::to_string(controller->GetTotalXp()) +
        "     <sprite name=\"hud/coin_icon\"> " + std::to_string(controller->GetTotalCoins());
    AddText(Child(panel, "Earned", {0, 36}, {540, 44}), earned, 30);
    // The handlers hold this Ref and check it when pressed, instead of relying on a bare this.
    Ref<RoundSummary> self = this;
    Node& again = Child(panel, "PlayAgain", {-130, 130}, {230, 76});
    AddButton(again, "button_accept", Localization::Get("debug_round", "play_again"), 28).onClick =
        [self] {
            RoundSummary* summary = self.Get();
            if (!summary) return;
            // The panel goes first, so the hook starts the next round with Showing() already
            // false.
            summary->Hide();
            if (summary->PlayAgain) summary->PlayAgain();
        };
    Node& quit = Child(panel, "Quit", {130, 130}, {230, 76});
    // Unlike "Play again", this leaves the panel up and only calls the hook.
    AddButton(quit, "button_cancel", Localization::Get("debug_round", "quit"), 28).onClick =
        [self] {
            RoundSummary* summary = self.Get();
            if (summary && summary->Quit) summary->Quit();
        };
}

// Does nothing harmful without a panel. The Ref is emptied by hand, so Showing() is false as soon
// as this returns.
void RoundSummary::Hide() {
    if (Node* panel = _panel.Get()) Node::Destroy(panel);
    _panel = Ref<Node>();
}

}  // namespace Kestrix
