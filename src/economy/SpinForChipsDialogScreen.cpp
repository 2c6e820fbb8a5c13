/*
 * Puts a SpinForChips machine on screen and passes it the player's clicks and the frame time.
 * Populate creates the machine on the shared profile and subscribes to its events; before that,
 * the clicks and Update do nothing. The event handlers only refresh texts or set a timer to zero.
 * Update then advances the machine, moves the timers on and copies the reels' state to the nodes,
 * so the drawing holds no game rules of its own.
 */
#include "economy/SpinForChipsDialogScreen.h"

#include <cmath>

#include "backend/Global.h"
#include "profile/UserData.h"
#include "ui/AudioEngine.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

constexpr float PI = 3.14159265358979f;

// Returns a reference, so an index out of range, such as the -1 of an unknown symbol, yields a
// static empty name that outlives the call.
const std::string& SpriteOf(const std::vector<std::string>& sprites, int index) {
    static const std::string none;
    return index >= 0 && index < static_cast<int>(sprites.size()) ? sprites[index] : none;
}

}  // namespace

void SpinForChipsDialogScreen::Awake() {
    DialogScreen::Awake();
    SetWantsUpdate(true);
    // The array starts as zeros, which would count as a bounce just begun, so each reel is set to
    // -1, meaning none.
    _sinceStop.fill(-1);
    Ref<SpinForChipsDialogScreen> self = this;
    if (Button* spin = SpinButton.Get()) {
        spin->onClick = [self] {
            if (auto* dialog = self.Get()) dialog->OnClickSpin();
        };
    }
    if (Button* buy = BuyButton.Get()) {
        buy->onClick = [self] {
            if (auto* dialog = self.Get()) dialog->PurchaseSpin();
        };
    }
}

void SpinForChipsDialogScreen::Populate(const std::string& title) {
    _profile = Global::SharedUserData();
    // The machine keeps a reference to the profile, so _profile must hold it for as long as the
    // machine exists.
    _machine = std::make_unique<SpinForChips>(*_profile);
    _machine->Populate(title);
    ShowTitle(title.empty() ? Localization::Get("slots", "prompt_title") : title);
    SetText(SpinButtonText, Localization::Get("buttons", "spin"));
    SetText(BuyButtonText, Localization::Get("buttons", "buy"));
    Ref<SpinForChipsDialogScreen> self = this;
    _inventory = _profile->InventoryChanged.Subscribe([self] {
        if (auto* dialog = self.Get()) dialog->ShowSpinCount();
    });
    _reelStopped = _machine->ReelStopped.Subscribe([self](int reel) {
        if (auto* dialog = self.Get()) dialog->_sinceStop[reel] = 0;
    });
    _won = _machine->Won.Subscribe([self](const SlotMachine&) {
        auto* dialog = self.Get();
        if (!dialog) return;
        dialog->ShowTitle(dialog->_machine->Title());
        dialog->_sinceWin = 0;
    });
    ShowSpinCount();
    ShowReels();
}

void SpinForChipsDialogScreen::OnClickSpin() {
    if (!_machine || _machine->IsSpinning()) return;
    _machine->OnClickSpin();
    // The machine may decline, for example when the player has no spin item. The old title,
    // perhaps a reward's text, is replaced only when the reels really started.
    if (_machine->IsSpinning()) {
        _sinceStop.fill(-1);
        ShowTitle(Localization::Get("slots", "prompt_title"));
    }
}

void SpinForChipsDialogScreen::PurchaseSpin() {
    if (_machine) _machine->PurchaseSpin();
}

bool SpinForChipsDialogScreen::CanClose() const {
    return !_machine || _machine->CanClose();
}

// Half a sine wave over 0.3 seconds: 0 at the stop, the full 20 units at 0.15 seconds, and 0 again
// at the end.
float SpinForChipsDialogScreen::ReelOffset(int reel) const {
    const float t = _sinceStop[reel];
    if (t < 0 || t >= STOP_BOUNCE_SECONDS) return 0;
    return REEL_ANIM_OFFSET * std::sin(PI * t / STOP_BOUNCE_SECONDS);
}

void SpinForChipsDialogScreen::Update(float dt) {
    if (!_machine) return;
    _machine->Advance(dt);
    for (float& t : _sinceStop) {
        if (t >= 0) t += dt;
    }
    if (_sinceWin >= 0) {
        _sinceWin += dt;
        if (Text* title = DialogTitle.Get()) {
            // A pop: from nothing past full size and back.
            const float p = std::min(1.0f, _sinceWin / TITLE_POP_SECONDS);
            const float s = p + 0.25f * std::sin(PI * p);
            title->GetNode().scale = {s, s};
        }
        // p is capped at 1, so the frame that passes 0.45 seconds has already set the final scale
        // before the timer is switched off.
        if (_sinceWin >= TITLE_POP_SECONDS) _sinceWin = -1;
    }
    ShowReels();
}

void SpinForChipsDialogScreen::OnDestroy() {
    // The dialog can be torn down in mid-spin, so the sound is stopped here too. The engine is
    // looked up with TryInstance because it may not exist at this point.
    if (auto* audio = AudioEngine::TryInstance()) audio->StopSoundEffect("slot_spin");
    _inventory = Subscription();
    _reelStopped = Subscription();
    _won = Subscription();
}

void SpinForChipsDialogScreen::ShowSpinCount() {
    if (!_profile) return;
    SetText(SpinCountText, "X " + std::to_string(_profile->GetItemCount(SpinForChips::SPIN_ITEM)));
}

void SpinForChipsDialogScreen::ShowTitle(const std::string& title) {
    SetText(DialogTitle, title);
    if (Text* text = DialogTitle.Get()) text->GetNode().scale = {1, 1};
}

void SpinForChipsDialogScreen::ShowReels() {
    const auto& reels = _machine->Reels();
    for (int r = 0; r < SpinForChips::NUM_REELS; ++r) {
        if (Node* reel = ReelNodes[r].Get()) reel->position.y = ReelOffset(r);
        for (int i = 0; i < SpinForChips::NUM_SYMBOLS; ++i) {
            Image* image = Symbols[r][i].Get();
            if (!image) continue;
            const SpinForChips::Symbol& symbol = reels[r].Symbols[i];
            const auto& sprites = symbol.Blurred ? BlurredSymbolSprites : SymbolSprites;
            image->sprite = SpriteOf(sprites, symbol.SymbolIndex);
            Node& node = image->GetNode();
            // PAY_LINE is 459 - 155 + 71.5 = 375.5. A symbol with Y 375.5 lands at 0, and one a
            // pitch higher, at 530.5, lands at -155.
            node.position = {0, PAY_LINE - symbol.Y};  // the machine's y points up
            node.size = {SpinForChips::SYMBOL_SIZE, symbol.Blurred
                                                        ? SpinForChips::SYMBOL_HEIGHT_BLUR
                                                        : SpinForChips::SYMBOL_SIZE};
        }
    }
}

}  // namespace Kestrix
