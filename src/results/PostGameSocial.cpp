/*
 * Fills the last panel from the round's game and wires the ways off it. Populate keeps the game,
 * which resigning needs later, and points the screen's dismiss button at OnClickHome. Both home
 * and resign end in Leave, but only home switches screens here.
 */
#include "results/PostGameSocial.h"

#include "social/Game.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/SocialVsScreen.h"

namespace Kestrix {

void PostGameSocial::Populate(std::shared_ptr<Game> game, const Match& /*match*/) {
    _game = std::move(game);
    ContentType = PostGameContentType::Social;
    Modal = true;
    DisplayDuration = 0;
    // The score panel shows the game's current match, the one the round was played in.
    if (SocialStatsPanel* stats = SocialStats.Get()) stats->Populate(_game);
    if (Text* text = ResignButtonText.Get()) text->text = Localization::Get("buttons", "resign");
    // Without a game, or once it is completed, there is nothing to resign, so the button is
    // hidden.
    if (Node* resign = ResignButton.Get()) resign->SetActive(_game && !_game->IsCompleted());
    Ref<PostGameSocial> self = this;
    DismissButtonClick = [self] {
        if (PostGameSocial* panel = self.Get()) panel->OnClickHome();
    };
}

void PostGameSocial::Leave() {
    SetVisible(false);
}

void PostGameSocial::OnClickHome() {
    SocialTurnFlow::Click();
    Leave();
    if (ScreenManager* screens = ScreenManager::TryInstance())
        screens->ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromLeft);
}

void PostGameSocial::OnClickResign() {
    SocialTurnFlow::Click();
    Ref<PostGameSocial> self = this;
    // Leave runs from Resign's callback, so the panel stays visible until then.
    SocialTurnFlow::Resign(_game, [self] {
        if (PostGameSocial* panel = self.Get()) panel->Leave();
    });
}

}  // namespace Kestrix
