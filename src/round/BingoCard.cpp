/*
 * Runs one bingo card through a round: it deals the numbers, finds and claims completed patterns,
 * switches to the blackout goal and drives the spotlight effects. Awake collects the slots and
 * patterns from the node tree, and NewCard then deals onto them, so Awake has to come first.
 * ClaimBingo is the centre: it takes patterns out of the shared list, pays through the
 * GameController and lets CheckBlackoutMode swap that list for a single whole-card pattern.
 * Tablets give the card its own bingo button, while phones use the one on the game screen.
 */
#include "round/BingoCard.h"

#include <string>

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Assets.h"
#include "platform/Device.h"
#include "platform/ProcessState.h"
#include "platform/Random.h"
#include "platform/Shuffle.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Scene.h"
#include "profile/UserData.h"
#include "round/BingoCardSlot.h"
#include "round/GameBingoButton.h"
#include "round/GameController.h"
#include "round/GameScreen.h"
#include "tutorial/Tutorial.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix {
namespace {

// Null while there is no controller, so callers have to test the result.
GameController* Controller() {
    return GameController::TryInstance();
}

GameBingoButton* SharedBingoButton() {
    GameController* controller = Controller();
    GameScreen* screen = controller ? controller->Screen() : nullptr;
    return screen ? screen->BingoButton.Get() : nullptr;
}

}  // namespace

void BingoCard::Awake() {
    // A seed of 0 means none has been chosen yet. With any other value the random sequence is left
    // running and not started afresh.
    if (_bingoCardRNGSeed == 0) {
        _bingoCardRNGSeed = Random::Range(0, 2147483647);
        Random::InitState(static_cast<uint32_t>(_bingoCardRNGSeed));
    }
    _allBingoPatterns = GetNode().GetComponentsInChildren<BingoPattern>();
    // The order of the slots matters: PrepCard expects them row by row, five to a row. The order
    // of the patterns decides which of several completed ones is claimed first.
    _allBingoCardslots = GetNode().GetComponentsInChildren<BingoCardSlot>();
    Log::Info("Initializing " + std::to_string(_allBingoCardslots.size()) +
              " slots on BingoCard: " + GetNode().Name() + "\n");
    for (BingoCardSlot* slot : _allBingoCardslots) {
        // The free square is recognised by its node name alone, so renaming that node in the
        // layout would turn it into an ordinary square.
        if (slot->GetNode().Name() == FREE_SQUARE) slot->IsFreeCenterSpot = true;
    }
    // Missing parts are only logged. The code that uses them tests for null, so the card plays on
    // without that picture, effect or button.
    if (!BoardImage) Log::Error("[BingoCard] Missing board image on " + GetNode().Name());
    if (!BoardImageTablet)
        Log::Error("[BingoCard] Missing tablet board image on " + GetNode().Name());
    if (!SpotlightEmitter)
        Log::Error("[BingoCard] Missing spotlight emitter on " + GetNode().Name());
    if (!PickupDropEmitter)
        Log::Error("[BingoCard] Missing pickup-drop emitter on " + GetNode().Name());
    if (!BingoButtonTablet)
        Log::Error("[BingoCard] Missing tablet bingo button on " + GetNode().Name());
}

Image* BingoCard::ActiveBoard() const {
    return Device::CurrentIsTablet() ? BoardImageTablet.Get() : BoardImage.Get();
}

void BingoCard::NewCard() {
    const bool tablet = Device::CurrentIsTablet();
    // Must be set before LoadBoardPicture, which puts it in front of the name: "bingo_card"
    // becomes "tablet/bingo_card" on a tablet.
    _artPrefix = tablet ? "tablet/" : "";
    if (Image* other = tablet ? BoardImage.Get() : BoardImageTablet.Get()) {
        other->GetNode().SetActive(false);
    }
    LoadBoardPicture("bingo_card", false);
    PrepCard();
    AddItems();
    NumValidDaubs = 0;
    // Only stored here. The button itself changes at the next UpdateBingoButton, for example when
    // Show makes the card visible.
    _bingoButtonType = BingoButtonType::Bingo1;
}

void BingoCard::LoadBoardPicture(const std::string& name, bool final) {
    AssetStore* assets = AssetStore::TryInstance();
    if (!assets) return;
    const std::string sprite = _artPrefix + name;
    Ref<BingoCard> self = this;
    // The callback may run after the card is gone, so it holds a Ref and checks it first.
    assets->LoadSprite(sprite, [self, sprite, final](bool loaded) {
        BingoCard* card = self.Get();
        if (!card || !loaded) return;  // a failed load keeps the previous picture
        if (Image* board = card->ActiveBoard()) board->sprite = sprite;
        // The slots are hidden only once the final picture is in place. If loading fails they stay
        // visible on the old board.
        if (final) {
            for (BingoCardSlot* slot : card->_allBingoCardslots) slot->GetNode().SetActive(false);
        }
    });
}

void BingoCard::PrepCard() {
    Log::Info("PrepCard: resetting Bingos on this card and shuffling card: " + GetNode().Name() +
              "\n");
    BlackoutMode = false;
    _maxBingos = GameDataManager::GetGlobal<int32_t>("max_bingos", 3);
    _claimedBingos.clear();
    // Column c draws from its own 15 numbers: 1 to 15 for c = 0, 61 to 75 for c = 4. Taking the
    // first five of a shuffled column means no number appears twice on the card.
    for (int c = 0; c < 5; ++c) {
        std::vector<int> numbers;
        for (int n = 15 * c + 1; n <= 15 * c + 15; ++n) numbers.push_back(n);
        Shuffle(numbers);
        for (int r = 0; r < 5; ++r) {
            // Turns column and row into the row-by-row slot order: column 2, row 3 is slot 2 + 5 *
            // 3 = 17.
            const size_t index = static_cast<size_t>(c + 5 * r);
            if (index < _allBingoCardslots.size())
                _allBingoCardslots[index]->Reset(numbers[static_cast<size_t>(r)]);
        }
    }
    GameController* controller = Controller();
    // Comes after the deal so that the tutorial's numbers replace the random ones; the other way
    // round the deal would overwrite them.
    if (controller && controller->CurrentTutorial()) {
        controller->CurrentTutorial()->ChangeCardNumbers(_allBingoCardslots);
    }
    if (GameBingoButton* own = BingoButtonTablet.Get()) {
        own->GetNode().SetActive(Device::CurrentIsTablet());
    }
}

// Returns the first completed pattern in list order, or null. Further completed ones are found by
// later calls, once ClaimBingo has removed this one.
BingoPattern* BingoCard::CheckBingo() const {
    for (BingoPattern* pattern : _allBingoPatterns) {
        const bool claimed = std::find(_claimedBingos.begin(), _claimedBingos.end(), pattern) !=
                             _claimedBingos.end();
        if (!claimed && CheckBingoPattern(*pattern)) return pattern;
    }
    return nullptr;
}

bool BingoCard::CheckBingoPattern(const BingoPattern& pattern) {
    for (auto& ref : pattern.BingoPatterns) {
        BingoCardSlot* slot = ref.Get();
        // A slot that no longer exists counts as open, so its pattern can't be completed.
        if (!slot || !slot->IsFilled()) return false;
    }
    return true;
}

// Claims one pattern, then calls itself until none is left. If one daub completes a row and a
// column on a fresh card, the outer call pays bingo 1, the inner call pays bingo 2, and the third
// finds nothing and returns false. The result is true when at least one pattern was claimed.
bool BingoCard::ClaimBingo(bool recursive) {
    GameController* controller = Controller();
    if (!controller || controller->Finished) return false;
    BingoPattern* pattern = CheckBingo();
    if (!pattern) return false;
    for (auto& ref : pattern->BingoPatterns) {
        if (BingoCardSlot* slot = ref.Get()) slot->PlayDaubBrightnessAnimation();
    }
    _claimedBingos.push_back(pattern);
    std::erase(_allBingoPatterns, pattern);
    const int n = GetNumBingos();
    // The count is cast straight to the button type, so the enum's values have to match it. It
    // stops at 3 because the blackout claim can raise the count further.
    _bingoButtonType = static_cast<BingoButtonType>(std::min(n, 3));
    UpdateBingoButton();
    // The blackout claim comes after the last ordinary bingo, so with a maximum of 3 it is number
    // 4 and skips this reward; CheckBlackoutMode pays it instead.
    if (n <= _maxBingos) {
        controller->AddScore(
            GameDataManager::GetGlobal<int32_t>("bingo" + std::to_string(n) + "_points"));
        controller->AddXp(GameDataManager::GetGlobal<int32_t>("bingo_xp"));
        controller->AddCoins(GameDataManager::GetGlobal<int32_t>("bingo_coins"));
        controller->IncrementStat("bingos", 1);
        if (n > 1) controller->IncrementStat("bingo" + std::to_string(n), 1);
    }
    // Must run before the recursive call. At the last ordinary bingo it replaces the remaining
    // patterns, so a further line completed by the same daub is no longer paid as a bingo.
    CheckBlackoutMode(n);
    ClaimBingo(true);
    // Only the outermost call speaks, after the inner ones are done, so a double claim gives one
    // "double bingo!" and not two announcements.
    if (!recursive) {
        static const char* FANFARES[] = {"bingo!", "double bingo!", "triple bingo!", "blackout!"};
        const int claimed = GetNumBingos();
        if (AudioEngine* audio = AudioEngine::TryInstance()) {
            audio->PlayAnnouncer(claimed >= 1 && claimed <= 4 ? FANFARES[claimed - 1] : "bingo!");
        }
    }
    return true;
}

void BingoCard::CheckBlackoutMode(int bingoNum) {
    GameController* controller = Controller();
    // An empty list means the last pattern, normally the whole card, was just claimed. This test
    // and its return must come first: claim 4 also passes the limit below, and a new whole-card
    // pattern, already complete, would be claimed again by the recursion without end.
    if (_allBingoPatterns.empty()) {
        if (controller) {
            controller->AddScore(GameDataManager::GetGlobal<int32_t>("blackout_points"));
            controller->AddXp(GameDataManager::GetGlobal<int32_t>("blackout_xp"));
            controller->AddCoins(GameDataManager::GetGlobal<int32_t>("blackout_coins"));
            controller->IncrementStat("blackouts", 1);
        }
        _bingoButtonType = BingoButtonType::None;
        UpdateBingoButton();
        LoadBoardPicture("blackout_bingo_card_final", true);
        return;
    }
    if (bingoNum < _maxBingos) return;
    // The new pattern lives on a child node of the card, which owns it; the list holds just a
    // pointer.
    Node& node = GetNode().CreateChild("Blackout Pattern");
    auto& blackout = node.AddComponent<BingoPattern>();
    for (BingoCardSlot* slot : _allBingoCardslots) blackout.BingoPatterns.push_back(slot);
    // Replaces the ordinary patterns that are left, so from here on only a full card counts.
    _allBingoPatterns.assign(1, &blackout);
    BlackoutMode = true;
    LoadBoardPicture("blackout_bingo_card", false);
    for (BingoCardSlot* slot : _allBingoCardslots) slot->ChangeDaubSprite(BlackoutDaubSprite);
    UserData& profile = Global::CurrentUserData();
    DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
    // Shown once per profile. The flag is set only when the dialog can really be shown, so a
    // missing dialog manager or controller does not use it up.
    if (!profile.HasSeenFlag("blackout_tutorial_dialog") && dialogs && controller) {
        profile.SetSeenFlag("blackout_tutorial_dialog");
        profile.SaveIfChanged();  // no save follows before the round's end
        controller->Pause();
        auto resume = [] {
            if (GameController* c = GameController::TryInstance()) c->Unpause();
        };
        // The same resume function is passed for two of the dialog's callbacks, so the round
        // continues by either way out. It looks the controller up again, as the round may be gone
        // by then.
        dialogs->ShowDialog(DialogScreenType::TutorialBlackout, resume, {}, {}, {}, {}, resume);
    }
}

// Finds the number's slot only if its state matches: with daubed false it returns an open square,
// with true a filled one, otherwise null.
BingoCardSlot* BingoCard::HasNumber(int number, bool daubed) const {
    BingoCardSlot* slot = Contains(number);
    return slot && slot->IsFilled() == daubed ? slot : nullptr;
}

BingoCardSlot* BingoCard::Contains(int bingoNumber) const {
    for (BingoCardSlot* slot : _allBingoCardslots) {
        if (slot->BingoNumber() == bingoNumber) return slot;
    }
    return nullptr;
}

std::vector<BingoCardSlot*> BingoCard::GetOpenSlots(bool withNoPickups,
                                                    bool ignoreDoubleCoin) const {
    std::vector<BingoCardSlot*> open;
    for (BingoCardSlot* slot : _allBingoCardslots) {
        if (slot->IsFilled()) continue;
        if (withNoPickups) {
            Pickup* pickup = slot->GetPickup();
            const bool hasPickup = pickup && pickup->IsOn();
            const bool doubleCoin = hasPickup && pickup->Type == Pickup::PickupType::DoubleCoins;
            // An active pickup rules a square out, unless it is a double coin and ignoreDoubleCoin
            // is set. That flag has no effect when withNoPickups is false.
            if (hasPickup && !(ignoreDoubleCoin && doubleCoin)) continue;
        }
        open.push_back(slot);
    }
    return open;
}

// Counts the filled slots afresh on each call and does not read the NumValidDaubs field.
int BingoCard::GetNumValidDaubs() const {
    int daubed = 0;
    for (BingoCardSlot* slot : _allBingoCardslots) daubed += slot->IsFilled() ? 1 : 0;
    return daubed;
}

void BingoCard::Show(bool isVisible) {
    auto* group = GetNode().GetComponent<CanvasGroup>();
    if (!group) group = &GetNode().AddComponent<CanvasGroup>();
    // Hides the card through its opacity and input flags and leaves the node active, so its slots
    // keep their state and can still be daubed.
    group->alpha = isVisible ? 1.0f : 0.0f;
    group->interactable = isVisible;
    group->blocksRaycasts = isVisible;
    IsVisible = isVisible;
    // On phones the cards share one button, so the card that becomes visible has to put its own
    // state on it.
    if (isVisible) UpdateBingoButton();
}

void BingoCard::UpdateBingoButton() {
    GameBingoButton* button =
        Device::CurrentIsTablet() ? BingoButtonTablet.Get() : SharedBingoButton();
    if (button) button->SetBingoButton(_bingoButtonType);
}

// Fills the first unclaimed pattern that contains the number and claims it; nothing happens if no
// pattern has it. In blackout mode the one pattern is the whole card, so the open squares are all
// daubed.
void BingoCard::InstantBingo(int includedBingoNumber) {
    for (BingoPattern* pattern : _allBingoPatterns) {
        if (std::find(_claimedBingos.begin(), _claimedBingos.end(), pattern) !=
            _claimedBingos.end())
            continue;
        bool hasNumber = false;
        for (auto& ref : pattern->BingoPatterns) {
            if (ref && ref->BingoNumber() == includedBingoNumber) hasNumber = true;
        }
        if (!hasNumber) continue;
        for (auto& ref : pattern->BingoPatterns) {
            if (BingoCardSlot* slot = ref.Get(); slot && !slot->IsFilled()) slot->PlaceDaub(false);
        }
        ClaimBingo(false);
        // Leaving at once is required: ClaimBingo erases from the list this loop walks, which
        // makes its iterator invalid.
        return;
    }
}

bool BingoCard::SpotlightNumber(int num) {
    // Only an open square qualifies, so false means the number is missing from this card or
    // already daubed.
    BingoCardSlot* slot = HasNumber(num, false);
    if (!slot) return false;
    slot->SetSpotlightReticleVisible(true);
    if (Image* reticle = slot->SpotlightReticle.Get()) {
        if (auto* anim = reticle->GetNode().GetComponent<Animation>()) anim->Play("in");
    }
    slot->SetSpotlightParticlesVisible(true);
    slot->SetFontColor();
    if (UIParticleMagnet* magnet = SpotlightMagnet()) {
        // There is one magnet for the card, so spotlighting a second number draws the particles to
        // that square instead. The target is set before the magnet is switched on.
        magnet->PositionProxy = &slot->GetNode();
        magnet->SetIsOn(true);
    }
    return true;
}

// Removes the reticles and stops the pull, but leaves the emitter running;
// SetSpotlightParticles(false) ends that.
void BingoCard::ClearSpotlightNumbers() {
    for (BingoCardSlot* slot : _allBingoCardslots) slot->SetSpotlightReticleVisible(false);
    if (UIParticleMagnet* magnet = SpotlightMagnet(); magnet && magnet->IsOn())
        magnet->SetIsOn(false);
    LandSpotlightParticles();
}

void BingoCard::SetSpotlightParticles(bool running) {
    if (Node* node = SpotlightEmitter.Get()) {
        // Switching on does not start the magnet: the particles have no target until
        // SpotlightNumber gives them one.
        node->SetActive(running);
        if (auto* sparks = node->GetComponent<UIParticleEmitter>()) {
            if (running) {
                sparks->ResetAndStartParticles();
            } else {
                sparks->StopAndResetParticles();
            }
        }
    }
    if (UIParticleMagnet* magnet = SpotlightMagnet(); magnet && magnet->IsOn() && !running)
        magnet->SetIsOn(false);
    if (!running) LandSpotlightParticles();
}

UIParticleMagnet* BingoCard::SpotlightMagnet() const {
    Node* node = SpotlightEmitter.Get();
    return node ? node->GetComponent<UIParticleMagnet>() : nullptr;
}

// No particles fly to any square any more: their numbers take their usual colour.
void BingoCard::LandSpotlightParticles() {
    for (BingoCardSlot* slot : _allBingoCardslots) {
        if (!slot->SpotlightParticlesVisible()) continue;
        slot->SetSpotlightParticlesVisible(false);
        // SetFontColor takes no colour, so it is called after the particle flag has changed, as in
        // SpotlightNumber; keep that order.
        slot->SetFontColor();
    }
}

// Passes the request to the controller and does not pick squares on this card itself; without a
// controller nothing is daubed.
void BingoCard::DaubRandom(int count) {
    if (GameController* controller = Controller()) controller->DaubRandom(count);
}

namespace {
// Constructing this static object registers ResetRNGSeed with ProcessState, so the reset needs no
// call from the card's own code.
const ProcessState::Registration registration{"BingoCard", ProcessState::RANK_ROUND,
                                              &BingoCard::ResetRNGSeed};
}  // namespace

}  // namespace Kestrix
