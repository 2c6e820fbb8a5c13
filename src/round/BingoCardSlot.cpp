/*
 * Judges a tap on one square against the ball in play and shows the outcome as a mark, a number
 * colour, a sound and a floating pickup text. A tap enters at OnClickDaub, is judged by CheckDaub
 * and ends in DaubSuccess or DaubFailure, which set LastDaubType before the sound is chosen from
 * it. Two flags must be kept apart: _isDaubed means the square counts, _isDaubVisible only that a
 * mark shows, so a wrong tap can leave a mark that counts for nothing. Coins, score and XP are
 * paid in OnClickDaub, so squares filled through PlaceDaub earn none.
 */
#include "round/BingoCardSlot.h"

#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "profile/Preferences.h"
#include "round/BingoCard.h"
#include "round/GameController.h"
#include "round/Pickup.h"
#include "ui/AudioEngine.h"

namespace Kestrix {

const char* BingoCardSlot::SoundFor(DaubType type) {
    switch (type) {
        case DaubType::DaubDown:
            return "daub_down";
        case DaubType::DaubUp:
            return "daub_up";
        case DaubType::DaubInvalid:
            return "daub_invalid";
    }
    return "";
}

// A missing reference is only reported here, with the node's name; the methods below test their
// references again and leave out the part they cannot show.
void BingoCardSlot::Awake() {
    const std::string& name = GetNode().Name();
    if (!Daub) Log::Error("[BingoCardSlot] Missing tap button on " + name);
    if (!DaubImage) Log::Error("[BingoCardSlot] Missing mark picture on " + name);
    if (!DaubText) Log::Error("[BingoCardSlot] Missing number text on " + name);
    if (!PickupText) Log::Error("[BingoCardSlot] Missing pickup text on " + name);
    if (!SpotlightReticle) Log::Error("[BingoCardSlot] Missing spotlight mark on " + name);
    if (!PickupRef) Log::Error("[BingoCardSlot] Missing pickup on " + name);
    if (Button* button = Daub.Get()) {
        // The handler holds a Ref and checks it at each tap instead of keeping a bare pointer to
        // the square.
        Ref<BingoCardSlot> self = this;
        button->onClick = [self] {
            if (BingoCardSlot* slot = self.Get()) slot->OnClickDaub();
        };
    }
}

BingoCard* BingoCardSlot::MyCard() const {
    return GetNode().GetComponentInParent<BingoCard>();
}

Animation* BingoCardSlot::MarkAnimation() const {
    Image* mark = DaubImage.Get();
    return mark ? mark->GetNode().GetComponent<Animation>() : nullptr;
}

Animation* BingoCardSlot::TextAnimation() const {
    Text* text = DaubText.Get();
    return text ? text->GetNode().GetComponent<Animation>() : nullptr;
}

// Numbers of 0 and below show no text, so the -1 that Reset gives the free centre leaves it blank.
void BingoCardSlot::SetBingoNumber(int number) {
    _bingoNumber = number;
    if (Text* text = DaubText.Get()) text->text = number > 0 ? std::to_string(number) : "";
}

// ---- taps --------------------------------------------------------------------------

void BingoCardSlot::OnClickDaub() {
    GameController* controller = GameController::TryInstance();
    if (!controller) {
        Log::Warning("game_controller expected to be defined here. Timing issue?\n");
        return;
    }
    if (controller->Finished) return;
    BingoBall* current = controller->CurBingoBall();
    // CheckDaub does more than test: on a hit it fills the square and may already call the next
    // ball, so `current` is not used after it.
    if (current && CheckDaub(current->Number())) {
        if (BingoCard* card = MyCard()) {
            // k is the card's count before this daub: k = 0 pays the first-daub coins, k = 4 and k
            // = 9 (the 5th and 10th daub) pay the coins for five, the others pay none.
            const int k = card->NumValidDaubs++;
            if (k == 0) {
                controller->AddCoins(GameDataManager::GetGlobal<int32_t>("first_daub_coins"));
            } else if ((k + 1) % 5 == 0) {
                controller->AddCoins(GameDataManager::GetGlobal<int32_t>("coins_per_5_daubs"));
            }
        }
        controller->AddScore(GameDataManager::GetGlobal<int32_t>("daub_points"));
        controller->IncrementStat("daub", 1);
        controller->AddXp(GameDataManager::GetGlobal<int32_t>("daub_xp"));
        if (_spotlightReticleVisible) SetSpotlightReticleVisible(false);
        if (Preferences::GetPref("extraDaubs")) controller->DaubRandom(3);
    }
    // Needed after misses as well, since a mark that was just shown or lifted changes the colour
    // the number must have.
    SetFontColor();
    if (AudioEngine* audio = AudioEngine::TryInstance())
        audio->PlaySoundEffect(SoundFor(LastDaubType));
}

// The order of the tests decides the price of a tap. A filled square ignores it, and a wrong
// number resets the score multiplier. If 42 was marked by mistake while 17 was called, then once
// 42 is called the first tap only lifts the stray mark, free of charge, and the second one daubs.
bool BingoCardSlot::CheckDaub(int curBingoNumber) {
    if (!Daub) {
        Log::Warning("Could not find Toggle component for daub in " + GetNode().Name() + "\n");
        return false;
    }
    if (_isDaubed) return false;
    if (_bingoNumber != curBingoNumber) {
        DaubFailure(true);
        return false;
    }
    if (_isDaubVisible) {
        DaubFailure(false);
        return false;
    }
    DaubSuccess();
    return true;
}

void BingoCardSlot::DaubSuccess() {
    LastDaubType = DaubType::DaubDown;
    ShowMark();
    // Must be set before ConditionallySkipBall, which looks for undaubed squares with the called
    // number; this square would otherwise still hold the ball back.
    _isDaubed = true;
    if (Pickup* pickup = GetPickup(); pickup && pickup->IsOn()) pickup->OnPickup();
    PlayPickupTextMessage();
    if (GameController* controller = GameController::TryInstance()) {
        controller->ConditionallySkipBall(false);
        controller->ChargePowerUp();
    }
}

// A mark already showing is taken off, whatever the number; only an unmarked square counts as an
// invalid tap.
void BingoCardSlot::DaubFailure(bool resetMultiplier) {
    GameController* controller = GameController::TryInstance();
    if (_isDaubVisible) {
        LastDaubType = DaubType::DaubUp;
        HideMark();
    } else {
        LastDaubType = DaubType::DaubInvalid;
        if (!controller || controller->MarksWrongTaps()) {
            ShowMark();
        } else {
            PlayDaubTextWiggle();  // no mark: the number shakes its head
        }
    }
    if (resetMultiplier && controller) controller->ResetScoreMultiplier();
}

// ---- the mark ----------------------------------------------------------------------

void BingoCardSlot::ShowMark() {
    _isDaubVisible = true;
    Image* mark = DaubImage.Get();
    if (!mark) return;
    mark->GetNode().SetActive(true);
    // HideMark leaves the alpha at 0, so it has to be raised again before the intro plays.
    mark->color.a = 1;
    if (Animation* anim = MarkAnimation()) anim->Play("intro");
}

// The flag drops at once while the picture may still be fading, so a quick second tap is judged as
// on an unmarked square.
void BingoCardSlot::HideMark() {
    _isDaubVisible = false;
    Image* mark = DaubImage.Get();
    if (!mark) return;
    Ref<Image> ref = mark;
    auto hide = [ref] {
        if (Image* m = ref.Get()) m->color.a = 0;
    };
    Animation* anim = MarkAnimation();
    // With no animation, or when Play returns false, the mark is hidden on the spot.
    if (!anim || !anim->Play("outro", hide)) hide();
}

// Sets the mark without a transition. The running clip is stopped first and the scale put back to
// 1, so nothing of a half-played clip remains.
void BingoCardSlot::SetDaubVisibility(bool visible) {
    _isDaubVisible = visible;
    if (Image* mark = DaubImage.Get()) {
        if (Animation* anim = MarkAnimation()) anim->Stop();
        mark->GetNode().scale = {1, 1};
        mark->color.a = visible ? 1.0f : 0.0f;
    }
}

void BingoCardSlot::ChangeDaubSprite(const std::string& sprite) {
    if (Image* mark = DaubImage.Get()) mark->sprite = sprite;
    // A square that does not count loses its stray mark when the sprite changes; filled squares
    // keep theirs.
    if (!_isDaubed) SetDaubVisibility(false);
    SetFontColor();
}

void BingoCardSlot::Reset(int newBingoNumber) {
    // Cleared before SetFontColor runs below, which would otherwise fade out the new number.
    _isDaubed = false;
    _textWiggling = false;
    if (Image* mark = DaubImage.Get()) mark->color = Color::White();
    SetDaubVisibility(false);
    if (Text* text = DaubText.Get()) {
        text->GetNode().SetActive(true);
        if (auto* group = text->GetNode().GetComponent<CanvasGroup>()) group->alpha = 1;
    }
    if (IsFreeCenterSpot) {
        SetBingoNumber(-1);
        // Passing false makes the centre count as filled; true would only draw the mark.
        PlaceDaub(false);
    } else {
        SetBingoNumber(newBingoNumber);
        SetFontColor();
    }
}

void BingoCardSlot::PlaceDaub(bool free) {
    if (!free) _isDaubed = true;
    ShowMark();
    if (!free) SetFontColor();
}

void BingoCardSlot::SetFontColor() {
    Text* text = DaubText.Get();
    if (!text) return;
    BingoCard* card = MyCard();
    const bool blackout = card && card->BlackoutMode;
    if (_isDaubed) {
        Animation* anim = TextAnimation();
        auto* group = text->GetNode().GetComponent<CanvasGroup>();
        // Without a playable outro the number of a filled square is made transparent directly;
        // Reset restores this alpha.
        if (!anim || !anim->Play("outro")) {
            if (group) group->alpha = 0;
        }
        return;
    }
    // White goes with a mark or with blackout mode, except that an unmarked square showing
    // spotlight particles keeps black in blackout mode.
    const bool white = _isDaubVisible || (blackout && !_spotlightParticlesVisible);
    text->color = white ? Color::White() : Color::Black();
    text->color.a = 1;
}

void BingoCardSlot::PlayDaubTextWiggle() {
    if (Animation* anim = TextAnimation()) anim->Play("wiggle");
}

void BingoCardSlot::PlayDaubBrightnessAnimation() {
    Image* mark = DaubImage.Get();
    auto* anim = mark ? mark->GetNode().GetComponent<Animation>() : nullptr;
    if (anim) anim->Play("brightness");
}

void BingoCardSlot::SetSpotlightReticleVisible(bool visible) {
    _spotlightReticleVisible = visible;
    if (Image* reticle = SpotlightReticle.Get()) reticle->GetNode().SetActive(visible);
}

void BingoCardSlot::PlayPickupTextMessage() {
    Pickup* pickup = GetPickup();
    const std::string status = pickup ? pickup->GetStatusText() : "";
    Text* floating = PickupText.Get();
    if (status.empty() || !floating) return;
    floating->text = status;
    floating->GetNode().SetActive(true);
    // On a square that is inactive in the scene the text is set but its animation is not started.
    if (!GetNode().ActiveInHierarchy()) return;
    if (auto* anim = floating->GetNode().GetComponent<Animation>()) anim->Play("float");
}

}  // namespace Kestrix
