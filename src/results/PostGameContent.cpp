/*
 * Fills the post-game panels and runs their entrances, from the score count to the opening of
 * chests. Fill writes a panel's texts and shrinks what is to grow, PlayIntro then drives the
 * animator through the shared Sweep helper, and InvokeContentWait tells the screen that the
 * entrance is over. The score panel chains several sweeps in a small state machine; the message,
 * city and collectable panels run one. The chest panel stores no counts: it reads chests from the
 * round controller and keys from the profile, and leaves through the Advance callback.
 */
#include "results/PostGameContent.h"

#include <algorithm>
#include <cmath>

#include "backend/Global.h"
#include "platform/Log.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "round/GameTimer.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

void PlaySound(const std::string& sound) {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect(sound);
}

// Replaces the first {0} and returns a template without one unchanged: "X {0}" with "4" gives "X
// 4". The 3 is the placeholder's length.
std::string Format(const std::string& templ, const std::string& value) {
    std::string out = templ;
    if (auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
    return out;
}

// Accepts null so that a sweep can run to its end, and report it, even when there is nothing to
// grow.
void Grow(Node* node, float t) {
    if (node) node->scale = {t, t};
}

}  // namespace

const char* ToString(PostGameContentType type) {
    switch (type) {
        case PostGameContentType::Chests:
            return "Chests";
        case PostGameContentType::Collectables:
            return "Collectables";
        case PostGameContentType::Message:
            return "Message";
        case PostGameContentType::Score:
            return "Score";
        case PostGameContentType::CityUnlock:
            return "CityUnlock";
        case PostGameContentType::Social:
            return "Social";
    }
    return "Unknown";
}

// ---- rewards row -------------------------------------------------------------------

std::string RewardItem::IconFor(RewardItemType type) {
    switch (type) {
        case RewardItemType::Xp:
            return RewardTypes::Xp.Icon;
        case RewardItemType::Coins:
            return RewardTypes::Coins.Icon;
        case RewardItemType::Chips:
            return RewardTypes::Chips.Icon;
        case RewardItemType::Chests:
            return RewardTypes::Chests.Icon;
        case RewardItemType::Keys:
            return "pickup_key";
        case RewardItemType::Powerups:
            return RewardTypes::Powerups.Icon;
        case RewardItemType::ElitePowerups:
            return RewardTypes::ElitePowerups.Icon;
        case RewardItemType::CollectionItem:
            return "";
    }
    return "";
}

void RewardItem::Set(RewardItemType type, int32_t count) {
    Type = type;
    Count = count;
    if (Text* text = CountText.Get()) text->text = "+" + Localization::FormatNumber(count);
    if (Image* icon = Icon.Get()) {
        if (std::string sprite = IconFor(type); !sprite.empty()) icon->sprite = sprite;
    }
}

// Rebuilds the row from scratch, so it can be called again with other rewards. Without a holder or
// a template it returns early and leaves the label and the opacity as they were.
void RewardsPanel::Fill(const RewardsData& rewards, bool showLabel) {
    Node* holder = ItemHolder.Get();
    if (!holder || !ItemTemplate) return;
    while (!holder->Children().empty()) holder->Children().back()->Detach();
    const float pitch = 150;
    // Centres the row: two items sit at -75 and 75, three at -150, 0 and 150. The size becomes a
    // float before 1 is taken off, because an unsigned 0 - 1 would wrap to a huge number.
    const float start = -pitch * (static_cast<float>(rewards.size()) - 1) / 2;
    for (size_t i = 0; i < rewards.size(); ++i) {
        Node& item = holder->AddChild(ItemTemplate());
        item.position = {start + pitch * static_cast<float>(i), 0};
        if (auto* reward = item.GetComponent<RewardItem>())
            reward->Set(rewards[i].RewardType, rewards[i].RewardCount);
    }
    if (Text* label = Label.Get()) {
        label->text = showLabel ? Localization::Get("results", "reward") : "";
    }
    if (auto* group = GetNode().GetComponent<CanvasGroup>()) group->alpha = rewards.empty() ? 0 : 1;
}

size_t RewardsPanel::ItemCount() const {
    Node* holder = ItemHolder.Get();
    return holder ? holder->Children().size() : 0;
}

bool RewardsPanel::Shown() const {
    // Fill cannot hide a row that has no opacity group, so it counts as shown.
    // PostGameContent::Visible answers the opposite for a panel without one.
    auto* group = GetNode().GetComponent<CanvasGroup>();
    return !group || group->alpha > 0;
}

// ---- base --------------------------------------------------------------------------

bool PostGameContent::Visible() const {
    auto* group = GetNode().GetComponent<CanvasGroup>();
    return group && group->alpha > 0;
}

void PostGameContent::SetVisible(bool visible) {
    auto* group = GetNode().GetComponent<CanvasGroup>();
    if (!group) {
        Log::Error(std::string("[PostGameContent] ") + GetNode().Name() + " has no opacity group");
        return;
    }
    group->alpha = visible ? 1.0f : 0.0f;
    // Opacity alone would leave a hidden panel catching touches, so input is switched together
    // with it.
    group->interactable = group->blocksRaycasts = visible;
}

// Reports the end of the entrance at most once, since nothing resets the flag. The flag is set
// before the callback so that a call made from inside it returns at once.
void PostGameContent::InvokeContentWait() {
    if (_introFinished) return;
    _introFinished = true;
    if (ContentWait) ContentWait(*this);
}

// Replaces the animator's curves, speed and both handlers, so an animator serves one sweep at a
// time and the score panel can reuse its own for each step.
void PostGameContent::Sweep(UIAnimator& animator, float speed, std::function<void(float)> progress,
                            std::function<void()> done) {
    animator.Curves = UIAnimatorCurves::Sweep();
    animator.IntroSpeed = speed;
    animator.OnUpdateProgress = [progress = std::move(progress)](UIAnimator& a) {
        if (progress) progress(a.Position);
    };
    animator.OnNotifyIntroComplete = [done = std::move(done)](UIAnimator&) {
        if (done) done();
    };
    animator.TriggerIntro();
}

// ---- score -------------------------------------------------------------------------

float PostGameScore::CountingSpeed(int score) {
    // A score of 200 gives 0.5 and 1000 gives 0.9. At 100 the formula yields 0 and at 50 it yields
    // -1, so both fall back to 1. The early return keeps 0 out of the division.
    if (score <= 0) return 1;
    const float speed = 1.0f - 100.0f / static_cast<float>(score);
    return speed <= 0 ? 1.0f : speed;
}

std::string PostGameScore::FormatScore(int64_t value) {
    return Localization::FormatNumber(value);
}

// Puts the panel in its state before the entrance, with the score transparent and the medals
// shrunk. The counts stored here later decide which steps run.
void PostGameScore::Fill(int score, int numBingos, int numBlackouts, const RewardsData& rewards,
                         bool showRewardsLabel) {
    _score = score;
    _numBingos = numBingos;
    _numBlackouts = numBlackouts;
    if (Text* t = ScoreText.Get()) {
        t->text = "0";
        t->color.a = 0;
    }
    if (Node* medals = MedalsContainer.Get()) {
        MedalsContainerHeight = std::max(MedalsContainerHeight, medals->size.y);
        // Flattened to no height; the BingosContainer step unfolds it by raising y to 1.
        medals->scale = {1, 0};
    }
    if (Text* t = BingoCountText.Get()) t->text = std::to_string(numBingos);
    if (Text* t = BingoLabelText.Get()) t->text = Localization::Get("results", "bingos");
    if (Text* t = BlackoutLabelText.Get()) {
        Localization* l10n = Localization::TryInstance();
        t->text = l10n ? l10n->GetString("results", "blackout_bingos", 0) + "\n" +
                             l10n->GetString("results", "blackout_bingos", 1)
                       : std::string("blackout_bingos");
    }
    if (Text* t = BlackoutCountText.Get()) t->text = std::to_string(numBlackouts);
    for (Node* medal : {BingoMedal.Get(), BlackoutMedal.Get()}) {
        if (medal) medal->scale = {0, 0};
    }
    // Without blackouts only the bingo medal shows, centred in half the width.
    if (Node* bingo = BingoMedal.Get()) {
        // The home position is remembered on the first fill only, because the next line may
        // overwrite it with 0. Read again on a later fill, that 0 would keep the medal centred in
        // a round with blackouts.
        if (!_bingoHomeX) _bingoHomeX = bingo->position.x;
        bingo->position.x = numBlackouts == 0 ? 0 : *_bingoHomeX;
    }
    if (Node* blackout = BlackoutMedal.Get()) blackout->SetActive(numBlackouts > 0);
    if (RewardsPanel* row = Rewards.Get()) row->Fill(rewards, showRewardsLabel);
}

std::string PostGameScore::EndingLine(const GameController::RoundEnding& ending) {
    using Reason = GameController::RoundEnding::Reason;
    switch (ending.reason) {
        case Reason::Perfect:
            // Rounds down, so 12.9 seconds left are passed on as 12.
            return Localization::Get(
                "results", "ended_perfect",
                {{"{time}", GameTimer::Format(static_cast<int>(std::floor(ending.timeLeft)))}});
        case Reason::LastChance:
            return Localization::Get("results", "ended_last_chance");
        case Reason::TimeUp:
            break;
    }
    return Localization::Get("results", "ended_time_up");
}

// Touches neither the stored counts nor the texts that Fill writes, so the two can run in either
// order.
void PostGameScore::FillRound(const GameController::RoundEnding& ending, int daubs) {
    if (Text* t = EndingText.Get()) t->text = EndingLine(ending);
    if (Text* t = DaubLabelText.Get()) t->text = Localization::Get("results", "daubs");
    if (Text* t = DaubCountText.Get()) t->text = FormatScore(daubs);
    if (Text* t = TimeBonusLabelText.Get()) t->text = Localization::Get("results", "time_bonus");
    if (Text* t = TimeBonusText.Get()) {
        // Rounds up, unlike the time left in EndingLine: 4.2 seconds added read as 5.
        const int seconds = static_cast<int>(std::ceil(ending.timeExtended));
        t->text = Localization::Get("results", "time_bonus_seconds",
                                    {{"{seconds}", std::to_string(seconds)}});
    }
}

void PostGameScore::PlayIntro() {
    if (Text* t = ScoreText.Get()) t->color.a = 1;
    // With no score there is nothing to count, so the entrance starts at the pulse and the counter
    // sounds are skipped.
    if (_score <= 0) {
        Enter(AnimState::ScorePulse);
        return;
    }
    PlaySound("score_counter_start");
    Enter(AnimState::ScoreCount);
}

// Starts one step of the entrance. The state is stored before the sweep because the progress
// callback and OnStateComplete read it to know which step they serve.
void PostGameScore::Enter(AnimState state) {
    _state = state;
    UIAnimator* animator = Animator.Get();
    // Without an animator each step completes at once: Enter and OnStateComplete call each other
    // through the remaining steps until Finish, so the screen still gets its report.
    if (!animator) {
        OnStateComplete();
        return;
    }
    float speed = 2.5f;
    // A score of 1000 sweeps at 0.8 * 0.9 = 0.72. A score of 125 would give 0.2, is raised to 0.35
    // and sweeps at 0.28.
    if (state == AnimState::ScoreCount)
        speed = COUNT_BASE_SPEED * std::max(CountingSpeed(_score), MIN_COUNT_SPEED);
    if (state == AnimState::ScorePulse) speed = PULSE_SPEED;
    // The callbacks hold a Ref and test it on each call, as the panel may be gone before the sweep
    // ends.
    Ref<PostGameScore> self = this;
    Sweep(
        *animator, speed,
        [self](float t) {
            PostGameScore* p = self.Get();
            if (!p) return;
            switch (p->_state) {
                case AnimState::ScoreCount:
                    // The cast drops the fraction, so a score of 1001 reads 500 half way. Float
                    // also loses digits in large scores, which is why OnStateComplete writes the
                    // exact number.
                    if (Text* text = p->ScoreText.Get())
                        text->text =
                            FormatScore(static_cast<int64_t>(t * static_cast<float>(p->_score)));
                    break;
                case AnimState::ScorePulse:
                    if (Node* n = p->ScoreText.Get() ? &p->ScoreText->GetNode() : nullptr) {
                        // Half a sine wave: scale 1 at t = 0, 1.25 at 0.5 and back to about 1 at
                        // the end.
                        const float s = 1 + 0.25f * std::sin(t * 3.14159265f);
                        n->scale = {s, s};
                    }
                    break;
                case AnimState::BingosContainer:
                    if (Node* medals = p->MedalsContainer.Get()) medals->scale = {1, t};
                    break;
                case AnimState::Bingos:
                case AnimState::Blackout: {
                    Node* medal = p->_state == AnimState::Bingos ? p->BingoMedal.Get()
                                                                 : p->BlackoutMedal.Get();
                    if (medal) {
                        // Lands from twice its size, fading in.
                        const float s = 2 * (1 - t) + 1 * t;
                        // The scale runs from 2 at t = 0 through 1.5 at 0.5 to 1 at the end. It
                        // replaces the 0 set by Fill, so at the start it is the opacity group that
                        // keeps the medal unseen.
                        medal->scale = {s, s};
                        if (auto* group = medal->GetComponent<CanvasGroup>()) group->alpha = t;
                    }
                    break;
                }
            }
        },
        [self] {
            if (PostGameScore* p = self.Get()) p->OnStateComplete();
        });
}

// Chooses the next step. The full path is count, pulse, container, bingo medal, blackout medal,
// Finish. A round without bingos ends after the pulse, whatever its blackouts, and one without
// blackouts ends after the bingo medal.
void PostGameScore::OnStateComplete() {
    switch (_state) {
        case AnimState::ScoreCount:
            if (Text* text = ScoreText.Get()) text->text = FormatScore(_score);
            PlaySound("score_counter_end");
            Enter(AnimState::ScorePulse);
            return;
        case AnimState::ScorePulse:
            if (Text* text = ScoreText.Get()) {
                // Written here as well because a score of 0 or less reaches the pulse without the
                // count. The scale is then set to exactly 1, since the sine may end slightly off.
                text->text = FormatScore(_score);
                text->GetNode().scale = {1, 1};
            }
            if (_numBingos > 0) {
                Enter(AnimState::BingosContainer);
            } else {
                Finish();
            }
            return;
        case AnimState::BingosContainer:
            PlaySound("medal");
            Enter(AnimState::Bingos);
            return;
        case AnimState::Bingos:
            if (_numBlackouts > 0) {
                PlaySound("medal");
                Enter(AnimState::Blackout);
            } else {
                Finish();
            }
            return;
        case AnimState::Blackout:
            Finish();
            return;
    }
}

// Sets the flag before reporting, so the screen's handler already finds Finished() true.
void PostGameScore::Finish() {
    _finished = true;
    InvokeContentWait();
}

// ---- message, city unlock, collectables -------------------------------------------

void PostGameMessage::Fill(const std::string& msg1, const std::string& msg2,
                           const RewardsData& rewards, bool showRewardsLabel) {
    if (Text* t = Text1.Get()) t->text = msg1;
    if (Text* t = Text2.Get()) {
        t->text = msg2;
        t->GetNode().scale = {0, 0};
    }
    if (RewardsPanel* row = Rewards.Get()) row->Fill(rewards, showRewardsLabel);
}

void PostGameMessage::PlayIntro() {
    UIAnimator* animator = Animator.Get();
    if (!animator) return InvokeContentWait();
    // May be null; the sweep then still runs its full time and reports its end.
    Ref<Node> grows = Text2.Get() ? &Text2->GetNode() : nullptr;
    Ref<PostGameMessage> self = this;
    Sweep(
        *animator, 3, [grows](float t) { Grow(grows.Get(), t); },
        [self] {
            if (PostGameMessage* p = self.Get()) p->InvokeContentWait();
        });
}

void PostGameCityUnlock::Fill(const std::string& msg1, const std::string& iconImage) {
    if (Text* t = Text1.Get()) t->text = msg1;
    if (Image* image = IconImage.Get()) {
        image->sprite = iconImage;
        image->GetNode().scale = {0, 0};
    }
}

void PostGameCityUnlock::PlayIntro() {
    UIAnimator* animator = Animator.Get();
    if (!animator) return InvokeContentWait();
    // The picture's node and the panel are held by separate Refs, so each callback tests just the
    // one it uses.
    Ref<Node> grows = IconImage.Get() ? &IconImage->GetNode() : nullptr;
    Ref<PostGameCityUnlock> self = this;
    Sweep(
        *animator, 2.5f, [grows](float t) { Grow(grows.Get(), t); },
        [self] {
            if (PostGameCityUnlock* p = self.Get()) p->InvokeContentWait();
        });
}

void PostGameCollectables::Fill(const std::string& msg1, const std::string& msg2,
                                const std::string& msg3, const std::string& iconImage) {
    if (Text* t = Text1.Get()) t->text = msg1;
    if (Text* t = Text2.Get()) t->text = msg2;
    if (Text* t = Text3.Get()) t->text = msg3;
    if (Image* image = IconImage.Get()) {
        image->sprite = iconImage;
        image->GetNode().scale = {0, 0};
    }
}

// Same entrance as the city panel: the picture grows while the three texts stand still.
void PostGameCollectables::PlayIntro() {
    UIAnimator* animator = Animator.Get();
    if (!animator) return InvokeContentWait();
    Ref<Node> grows = IconImage.Get() ? &IconImage->GetNode() : nullptr;
    Ref<PostGameCollectables> self = this;
    Sweep(
        *animator, 2.5f, [grows](float t) { Grow(grows.Get(), t); },
        [self] {
            if (PostGameCollectables* p = self.Get()) p->InvokeContentWait();
        });
}

// ---- chests ------------------------------------------------------------------------

int PostGameChests::Chests() const {
    // Asks the round each time, so the number falls as chests are opened. With no controller it is
    // 0, and the panel acts as if all were open.
    GameController* controller = GameController::TryInstance();
    return controller ? controller->GetChests() : 0;
}

void PostGameChests::Fill(int chests, int keys) {
    if (Text* t = TitleText.Get()) t->text = Localization::Get("results", "chests_found");
    if (Text* t = ButtonText.Get()) t->text = Localization::Get("buttons", "open_chests");
    if (Text* t = ChestCountText.Get()) t->text = Format("X {0}", std::to_string(chests));
    if (Text* t = KeyCountText.Get()) t->text = std::to_string(keys);
    if (Text* t = PrizeText.Get()) t->text.clear();
    Ref<PostGameChests> self = this;
    // Takes over the dismiss button, so that leaving passes through OnDismiss and its question
    // about unopened chests.
    DismissButtonClick = [self] {
        if (PostGameChests* p = self.Get()) p->OnDismiss();
    };
}

void PostGameChests::RefreshCounts() {
    if (Text* t = ChestCountText.Get()) t->text = Format("X {0}", std::to_string(Chests()));
    if (Text* t = KeyCountText.Get())
        t->text = std::to_string(Global::CurrentUserData().GetItemCount("key"));
    if (Text* t = ButtonText.Get()) {
        // The label follows what OnClickOpen will do: with chests left it tries to open one, at 0
        // it moves on.
        t->text = Localization::Get("buttons", Chests() > 0 ? "open_chests" : "continue");
    }
    // WantsDismissButton depends on the same chest count, so opening the last chest turns it false
    // and the screen has to ask again.
    if (DismissButtonChanged) DismissButtonChanged();
}

void PostGameChests::OnClickOpen() {
    GameController* controller = GameController::TryInstance();
    if (!controller || controller->GetChests() <= 0) {
        if (Advance) Advance();
        return;
    }
    UserData& profile = Global::CurrentUserData();
    // No chest is opened on this path. The dialog's callback only starts a purchase, and the
    // player has to press open again to use the key.
    if (!profile.HasItem("key")) {
        Ref<PostGameChests> self = this;
        if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance()) {
            dialogs->ShowDialog(DialogScreenType::NotEnoughKeys, [self] {
                if (PostGameChests* p = self.Get()) p->BuyKey();
            });
        }
        return;
    }
    PlaySound("open_chest");
    // Key and chest are taken off before the reward is given, and the order matters. The results
    // scene's handler saves the profile, which must already lack the key, and asks the controller
    // for the remaining chests to decide whether to queue another chest panel.
    profile.RemoveItem("key", 1);
    controller->ChestOpened();
    const std::string prize = GiveChestItem ? GiveChestItem() : std::string();
    if (Text* t = PrizeText.Get()) t->text = prize;
    RefreshCounts();
}

void PostGameChests::BuyKey() {
    if (!PurchaseKey) {
        Log::Error("[PostGameContent] no way to buy a key: the game world did not set one");
        return;
    }
    Ref<DialogScreen> loading = DialogScreenManager::ShowOverlay(DialogScreenType::Loading);
    Ref<PostGameChests> self = this;
    // The answer may come after the panel has gone, so the overlay is closed first, for either
    // result, and the panel is tested last. No key is added here; RefreshCounts reads what the
    // profile holds by then.
    PurchaseKey("1_key_iap", [self, loading](bool succeeded, const std::string&) {
        DialogScreenManager::CloseOverlay(loading);
        if (!succeeded) return;
        PlaySound("pickup_key");
        if (PostGameChests* p = self.Get()) p->RefreshCounts();
    });
}

void PostGameChests::OnDismiss() {
    const int left = Chests();
    if (left <= 0) {
        if (Advance) Advance();
        return;
    }
    Ref<PostGameChests> self = this;
    DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
    // Null means that no question is on screen, with or without a dialog manager, and Advance then
    // runs directly below. With a dialog up, moving on is left to its callback, so the panel is
    // not left twice.
    const DialogScreen* asked =
        dialogs ? dialogs->ShowDialog(DialogScreenType::MessageChests, {}, {},
                                      {{"{numChests}", std::to_string(left)}}, {},
                                      [self] {
                                          if (PostGameChests* p = self.Get(); p && p->Advance)
                                              p->Advance();
                                      })
                : nullptr;
    // Without the question the player still leaves: the button never does nothing.
    if (!asked && Advance) Advance();
}

}  // namespace Kestrix
