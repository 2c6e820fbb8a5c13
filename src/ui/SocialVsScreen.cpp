/*
 * Fills the head-to-head screen from one shared Game and turns its clicks into paying for a turn,
 * starting it, resigning or leaving. The screen's Populate hands the same game to the header and
 * the score panel, and both keep it for later refreshes and clicks. A play click goes from the
 * panel to SocialTurnFlow, which takes the payment first and then starts the round, shows a
 * reminder or leads to the shop. The panel can be filled again, so it clears ribbons, record and
 * running pulses before showing new ones. Animation and event callbacks hold a Ref to the widget
 * they change and check it on every call.
 */
#include "ui/SocialVsScreen.h"

#include "backend/Global.h"
#include "economy/StoreManager.h"
#include "gamedata/City.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "profile/AppUser.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "social/Game.h"
#include "social/MatchList.h"
#include "social/SocialTurn.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/StreamingAssets.h"

namespace Kestrix {
namespace {

// A reference that yields no text is skipped, so a view built without some of these texts can
// still be filled by the same code.
void Show(const Ref<Text>& ref, const std::string& text) {
    if (Text* t = ref.Get()) t->text = text;
}

// Sets the colour along with the text, as a refilled text would otherwise keep the colour of its
// previous content.
void Show(const Ref<Text>& ref, const std::string& text, Color color) {
    if (Text* t = ref.Get()) {
        t->text = text;
        t->color = color;
    }
}

void SetActive(const Ref<Node>& ref, bool active) {
    if (Node* node = ref.Get()) node->SetActive(active);
}

// Takes references to components, such as a Text, and switches the node that carries them. A Ref
// to a Node picks the plain overload above, because a non-template function wins when both match
// equally well.
template <class T>
void SetActive(const Ref<T>& ref, bool active) {
    if (T* component = ref.Get()) component->GetNode().SetActive(active);
}

// Puts the chip icon, the formatted cost and the label in one string: a cost shown as 5 with the
// label Play reads as the icon followed by "5 Play".
std::string PlayNowText(const std::string& label) {
    return "<sprite name=\"chip_icon\">" + Localization::FormatNumber(SocialTurn::Cost()) + " " +
           label;
}

DialogScreenManager* Dialogs() {
    return DialogScreenManager::TryInstance();
}

// One scale pulse: 1 -> 1.15 -> 1, repeated by the caller.
std::shared_ptr<const UIAnimatorCurves> PulseCurves() {
    // Built on the first call and then shared by later pulses. The curve begins and ends at 1, so
    // one pulse can follow another without a jump in size.
    static const auto curves = [] {
        auto c = std::make_shared<UIAnimatorCurves>();
        c->IntroCurveScale = AnimationCurve({{0, 1, 0, 0}, {0.5f, 1.15f, 0, 0}, {1, 1, 0, 0}});
        return c;
    }();
    return curves;
}

}  // namespace

// ---- the shared flows ------------------------------------------------------------------

void SocialTurnFlow::Click() {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect(AudioEngine::CLICK);
}

void SocialTurnFlow::PayAndStart(std::shared_ptr<Game> game, std::function<void()> started) {
    if (!game) return;
    // Captures by value, because a reminder dialog may call this after PayAndStart has returned;
    // the copied pointer keeps the game alive until then.
    auto start = [game, started] {
        if (started) started();
        // The controller receives the game before the Game screen is asked for, so the screen does
        // not open ahead of its round.
        if (GameController* controller = GameController::TryInstance())
            controller->NewGame(2, game);
        if (ScreenManager* screens = ScreenManager::TryInstance())
            screens->ShowScreen(KestrixScreenType::Game, TransitionSlideDirection::FromRight);
    };
    // Playing anyway starts the turn; the reminder's shop, or closing it, leaves the
    // paid turn unstarted.
    auto reminder = [start](DialogScreenType type, DialogScreenType shop) {
        auto giveUp = [] { SocialTurn::GiveUp(Global::CurrentUserData()); };
        auto toShop = [giveUp, shop] {
            giveUp();
            Dialogs()->ShowDialog(shop);
        };
        // The dialog tells its callbacks apart by position alone: the first leads to the shop, the
        // second starts the paid turn and the last gives it up. The empty ones between them hold
        // the places.
        Dialogs()->ShowDialog(type, toShop, start, {}, {}, {}, giveUp);
    };
    // Payment comes before any reminder, which is why a declined reminder has to report the turn
    // as given up. NeedChips returns without running start, so `started` is not called and the
    // play button stays usable.
    switch (SocialTurn::Pay(Global::CurrentUserData())) {
        case SocialTurn::Outcome::NeedChips:
            StoreManager::ShowSlotsOrShop();
            return;
        case SocialTurn::Outcome::NoPowerupsReminder:
            // Without a dialog manager the reminder cannot be shown, so the case leaves the switch
            // and the paid turn starts at once.
            if (Dialogs())
                return reminder(DialogScreenType::NoPowerups, DialogScreenType::ShopPowerups);
            break;
        case SocialTurn::Outcome::NoKeysReminder:
            if (Dialogs()) return reminder(DialogScreenType::NoKeys, DialogScreenType::ShopKeys);
            break;
        case SocialTurn::Outcome::Start:
            break;
    }
    start();
}

void SocialTurnFlow::Resign(std::shared_ptr<Game> game, std::function<void()> leaving) {
    DialogScreenManager* dialogs = Dialogs();
    if (!game || !dialogs) return;
    auto resign = [game, leaving] {
        // The overlay's Ref travels into the completion callback, which closes this very overlay
        // before it changes the screen.
        Ref<DialogScreen> loading = DialogScreenManager::ShowOverlay(DialogScreenType::Loading);
        game->ResignFromGame([leaving, loading](bool, const Error&) {
            DialogScreenManager::CloseOverlay(loading);
            if (leaving) leaving();
            if (ScreenManager* screens = ScreenManager::TryInstance())
                screens->ShowScreen(KestrixScreenType::MainMenu,
                                    TransitionSlideDirection::FromLeft);
        });
    };
    // Opening the dialog resigns nothing yet; the work is in the fifth callback and runs when the
    // dialog calls it.
    dialogs->ShowDialog(DialogScreenType::ResignGame, {}, {}, {}, {}, resign);
}

// ---- indicator and rows ----------------------------------------------------------------

void SocialStatsIndicator::SetOn(bool on) {
    // One flag switches the two nodes in opposite directions, so they do not show together. Awake
    // calls this with false, which makes Normal the starting look.
    _isOn = on;
    SetActive(Selected, on);
    SetActive(Normal, !on);
}

void SocialStatsRow::Populate(Game& game, const Round& round, int roundNum,
                              bool& currentRoundFound) {
    // The flag belongs to the caller and is carried from row to row, so rows have to be filled in
    // round order with the same variable.
    const MatchList::StatsRow row =
        MatchList::PopulateRow(game, round, roundNum, currentRoundFound);
    Show(RowNumberObject, row.RoundNumber, Color::White());
    const Ref<Text>* texts[2] = {&Player1Text, &Player2Text};
    const Ref<SocialStatsIndicator>* indicators[2] = {&Player1Indicator, &Player2Indicator};
    for (int side = 0; side < 2; ++side) {
        const auto turn = row.Turn[side];
        // White is set explicitly for ordinary texts too, which clears the turn colour a row may
        // still have from an earlier filling.
        const Color color = turn == MatchList::TurnLabel::Yours    ? RED
                            : turn == MatchList::TurnLabel::Theirs ? WAITING
                                                                   : Color::White();
        Show(*texts[side], row.Texts[side], color);
        if (SocialStatsIndicator* indicator = indicators[side]->Get())
            indicator->SetOn(row.IndicatorOn[side]);
    }
}

// ---- score panel -----------------------------------------------------------------------

void SocialStatsPanel::Start() {
    if (ScreenManager* screens = ScreenManager::TryInstance()) {
        Ref<SocialStatsPanel> self = this;
        // A started turn leaves _buttonClicked set and so blocks further play clicks; entering the
        // main menu is what frees the button again.
        _mainMenuEnter = screens->MainMenuEnter.Subscribe([self] {
            if (SocialStatsPanel* panel = self.Get()) panel->_buttonClicked = false;
        });
    }
}

void SocialStatsPanel::Populate(std::shared_ptr<Game> game) {
    if (!game) {
        Log::Error(std::string(LOG_TAG) + " Invalid Game Data");
        return;
    }
    // The loop below reads one round per row, so three rows need at least three rounds. Both early
    // returns come before _game is replaced, leaving the panel with the game and the look it had.
    if (game->CurrentMatch.Rounds.size() < StatsRows.size()) {
        Log::Error(std::string(LOG_TAG) + " Invalid Match Data");
        return;
    }
    _game = std::move(game);
    Show(RoundTab, Localization::Get("social", "round"));
    bool currentRoundFound = false;
    for (size_t i = 0; i < StatsRows.size(); ++i) {
        if (SocialStatsRow* row = StatsRows[i].Get())
            row->Populate(*_game, _game->CurrentMatch.Rounds[i], static_cast<int>(i) + 1,
                          currentRoundFound);
    }
    // The code below only switches these three on, so they have to start hidden or a previous
    // game's result would stay visible.
    SetActive(Player1WinRibbon, false);
    SetActive(Player2WinRibbon, false);
    SetActive(WinRecord, false);
    const bool complete = _game->IsMatchComplete();
    ShowTotals(complete);
    if (complete) {
        SetActive(WaitingForText, false);
        SetActive(PlayNowButton, false);
        SetActive(PlayNowButtonComplete, true);
        Show(PlayNowButtonTextComplete, PlayNowText(Localization::Get("social", "new_match_cost")));
        // StartPulse repeats the ribbon's test on `winner`, so ribbon and pulse mark the same
        // side. The return below also keeps the win record hidden for a complete match.
        const int32_t winner = _game->GetWinningPlayerInd();
        SetActive(winner == Game::PLAYER_2 ? Player2WinRibbon : Player1WinRibbon, true);
        StartPulse(winner);
        return;
    }
    SetActive(PlayNowButtonComplete, false);
    const bool myTurn = _game->GetCurrentPlayerIsActive();
    SetActive(PlayNowButton, myTurn);
    SetActive(WaitingForText, !myTurn);
    if (myTurn) {
        Show(PlayNowButtonText, PlayNowText(Localization::Get("buttons", "play_now")));
    } else {
        const SocialBotUser* opponent = _game->GetOtherPlayer();
        Show(WaitingForText, Localization::Get("social", "waiting_for",
                                               {{"{name}", opponent ? opponent->Name : ""}}));
    }
    // The record line appears only when MatchList has a text for it; an empty result leaves it
    // hidden.
    if (const auto record = MatchList::WinRecordText(*_game)) {
        SetActive(WinRecord, true);
        Show(WinRecord, *record);
    }
}

void SocialStatsPanel::ShowTotals(bool complete) {
    SetActive(TotalText, complete);
    SetActive(Player1TotalText, complete);
    SetActive(Player2TotalText, complete);
    // A winner's pulse repeats until it is stopped, and stopping can catch it between sizes, say
    // at 1.1. The scale is therefore set back to 1, after the animators have stopped so that they
    // cannot overwrite it.
    for (const Ref<UIAnimator>* animator : {&Player1TotalAnimator, &Player2TotalAnimator}) {
        if (UIAnimator* a = animator->Get()) a->StopRunningAnimations();
    }
    for (const Ref<Text>* total : {&Player1TotalText, &Player2TotalText}) {
        if (Text* t = total->Get()) t->GetNode().scale = {1, 1};
    }
    if (!complete) return;
    Show(TotalText, Localization::Get("generic", "total"));
    Show(Player1TotalText,
         Localization::FormatNumber(Game::GetMatchScore(Game::PLAYER_1, _game->CurrentMatch)),
         TOTAL_RED);
    Show(Player2TotalText,
         Localization::FormatNumber(Game::GetMatchScore(Game::PLAYER_2, _game->CurrentMatch)),
         TOTAL_GREEN);
}

void SocialStatsPanel::StartPulse(int32_t winner) {
    UIAnimator* animator =
        (winner == Game::PLAYER_2 ? Player2TotalAnimator : Player1TotalAnimator).Get();
    Text* total = (winner == Game::PLAYER_2 ? Player2TotalText : Player1TotalText).Get();
    if (!animator || !total) return;
    animator->Curves = PulseCurves();
    Ref<Text> target = total;
    animator->OnUpdateProgress = [target](UIAnimator& a) {
        if (Text* t = target.Get()) t->GetNode().scale = {a.Scale, a.Scale};
    };
    // Each finished intro triggers the next one, so the pulse keeps running until ShowTotals stops
    // it at the next Populate.
    animator->OnNotifyIntroComplete = [](UIAnimator& a) { a.TriggerIntro(); };
    animator->TriggerIntro();
}

void SocialStatsPanel::OnClickPlayNow() {
    // Ignored clicks end here, before the click sound is played.
    if (_buttonClicked || !_game) return;
    SocialTurnFlow::Click();
    // The next match has to be open before the payment flow begins, because the turn that follows
    // is played in the game's current match.
    if (_game->IsMatchComplete()) _game->StartNextMatch();
    StartGame(_game);
}

void SocialStatsPanel::StartGame(std::shared_ptr<Game> game) {
    Ref<SocialStatsPanel> self = this;
    // The flag is set by the flow's `started` callback and not by the click, so a click that ends
    // in the shop leaves the button usable.
    SocialTurnFlow::PayAndStart(std::move(game), [self] {
        if (SocialStatsPanel* panel = self.Get()) panel->_buttonClicked = true;
    });
}

// ---- header ------------------------------------------------------------------------------

int SocialHeader::PlayerSlot() const {
    // Both the player's and the opponent's slot are derived from this value, so the two cannot
    // collide. Without a game the player takes the second slot.
    return _game ? _game->GetCurrentPlayerInd() : Game::PLAYER_2;
}

void SocialHeader::Populate(std::shared_ptr<Game> game) {
    // Has to be set before the calls below, since PlayerSlot and ShowScores read it.
    _game = std::move(game);
    // The player's counts follow the inventory of the profile signed in now.
    Ref<SocialHeader> self = this;
    // Storing the new subscription in _inventory replaces the one from an earlier Populate, which
    // may belong to another profile.
    _inventory = Global::CurrentUserData().InventoryChanged.Subscribe([self] {
        if (SocialHeader* header = self.Get()) header->PopulateUserData();
    });
    PopulateUserData();
    ShowScores();
    const SocialBotUser* opponent = _game ? _game->GetOtherPlayer() : nullptr;
    if (!opponent) {
        Log::Error(std::string(LOG_TAG) + "::Populate(): SocialBotUser data not provided");
        return;
    }
    // The slots are 0 and 1, so subtracting gives the other one: a player in slot 1 puts the
    // opponent in slot 0.
    const Slot& slot = Players[static_cast<size_t>(1 - PlayerSlot())];
    Show(slot.NameText, opponent->Name);
    Show(slot.PowerupCountText, std::to_string(opponent->NumNormalPowerups));
    Show(slot.EliteCountText, std::to_string(opponent->NumElitePowerups));
    if (Image* picture = slot.Picture.Get()) {
        picture->sprite = opponent->ProfilePic.value_or(NoProfileSprite);
        // A load starts only when the game has no picture yet and there is an address; until it
        // completes, the placeholder set above is shown.
        if (!opponent->ProfilePic && !opponent->PicUrl.empty()) {
            std::weak_ptr<Game> weakGame = _game;
            Ref<Image> target = picture;
            StreamingAssets::LoadServerTexture(
                opponent->PicUrl, [weakGame, target](std::optional<std::string> sprite) {
                    // The weak pointer lets the game go while a load is still running, and the
                    // result is then dropped. Otherwise the game gets the sprite even if the image
                    // no longer exists.
                    auto game = weakGame.lock();
                    if (!sprite || !game) return;
                    game->SetOpponentPicture(*sprite);
                    if (Image* image = target.Get()) image->sprite = *sprite;
                });
        }
    }
}

void SocialHeader::ShowScores() {
    for (int side = 0; side < 2; ++side) {
        const int32_t score = _game ? Game::GetMatchScore(side, _game->CurrentMatch) : 0;
        Show(Players[static_cast<size_t>(side)].ScoreText, std::to_string(score));
    }
}

void SocialHeader::PopulateUserData() {
    const Slot& slot = Players[static_cast<size_t>(PlayerSlot())];
    const AppUser* me = Global::CurrentAppUser();
    Show(slot.NameText, me ? me->Name() : "Anonymous");
    const UserData& profile = Global::CurrentUserData();
    const int32_t elite = profile.GetNumPowerups(true);
    // The count asked for with false includes the elite ones, so they are taken off: 7 in total
    // with 2 elite shows 5 and 2.
    Show(slot.PowerupCountText, std::to_string(profile.GetNumPowerups(false) - elite));
    Show(slot.EliteCountText, std::to_string(elite));
    if (Image* picture = slot.Picture.Get()) picture->sprite = NoProfileSprite;
}

void SocialHeader::PlayIntro() {
    UIAnimator* animator = Animator.Get();
    Node& node = GetNode();
    // The resting place is read once, before the first intro moves the node. Reading it again
    // during an intro would take a halfway position for the resting one.
    if (!_placed) {
        _placed = true;
        _startingPosY = node.position.y;
        _height = node.size.y;
    }
    if (!animator) return;
    const float start = _startingPosY;
    const float height = _height;
    Ref<Node> self = &node;
    animator->OnUpdateProgress = [self, start, height](UIAnimator& a) {
        // Position counts in header heights: with a resting y of 60 and a height of 100, -1 puts
        // the header at -40 and 0 puts it in place.
        if (Node* n = self.Get()) n->position.y = start + a.Position * height;
    };
    animator->TriggerIntro();
}

// ---- the screen --------------------------------------------------------------------------

void SocialVsScreen::Populate(std::shared_ptr<Game> game) {
    _game = std::move(game);
    if (SocialHeader* header = Header.Get()) {
        header->Populate(_game);
        header->PlayIntro();
    }
    if (SocialStatsPanel* stats = SocialStats.Get()) stats->Populate(_game);
    // A null game counts as not complete, so the resign button is shown; SocialTurnFlow::Resign
    // then ignores the click.
    const bool complete = _game && _game->IsMatchComplete();
    SetActive(ResignButton, !complete);
    if (!complete) Show(ResignButtonText, Localization::Get("buttons", "resign"));
    const City* city = _game ? _game->GetLocale() : nullptr;
    Image* background = BackgroundImage.Get();
    if (!background || !city) return;
    background->sprite = city->CityName + "_background.png";
    // 1.33125 is 852 / 640, the ratio of the tablet canvas height to the phone's.
    const float scale = Device::CurrentIsTablet() ? TABLET_BACKGROUND_SCALE : 1.0f;
    background->GetNode().scale = {scale, scale};
    // The picture starts black and is lifted by raising its three colour channels together. Its
    // own alpha stays 1, so nothing behind it shines through during the fade.
    background->color = {0, 0, 0, 1};
    if (UIAnimator* animator = BackgroundAnimator.Get()) {
        Ref<Image> target = background;
        animator->OnUpdateProgress = [target](UIAnimator& a) {
            if (Image* image = target.Get()) image->color = {a.Alpha, a.Alpha, a.Alpha, 1};
        };
        animator->TriggerIntro();
    }
}

void SocialVsScreen::OnClickHome() {
    SocialTurnFlow::Click();
    if (ScreenManager* screens = ScreenManager::TryInstance())
        screens->ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromLeft);
}

void SocialVsScreen::OnClickResign() {
    SocialTurnFlow::Click();
    // This screen has nothing to do before leaving, so the callback is empty; Resign tests it
    // before calling.
    SocialTurnFlow::Resign(_game, {});
}

}  // namespace Kestrix
