#pragma once
// SpinForChipsDialogScreen: the slot machine's dialog (catalogue type SpinForChips). It shows
// the rules of SpinForChips: three masked reels of four symbol images each, which it moves to
// where the machine says every frame (sharp at rest, motion-blurred and taller while they
// scroll), a short bounce as each reel stops, the spin button with the player's spins
// ("X {0}", kept current while the dialog is open), the buy button, and the title — the
// prompt, then the reward's text, which pops in at the win.
//
// The machine plays on the current profile (Global); the dialog keeps it alive while open.
// The close control and the back key are ignored while the reels spin.
//
// Main thread only.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "economy/SpinForChips.h"
#include "ui/DialogScreen.h"

namespace Kestrix {

class UserData;

class SpinForChipsDialogScreen : public DialogScreen {
  public:
    static constexpr const char* LOG_TAG = "[SpinForChips]";
    // Where the pay line's symbol sits in the machine's reel coordinates (y up): the middle
    // of the three rows a stopped reel shows.
    static constexpr float PAY_LINE =
        SpinForChips::STOP_POSITION - SpinForChips::SYMBOL_PITCH + SpinForChips::SYMBOL_OFFSET;
    static constexpr float REEL_ANIM_OFFSET = 20;  // how far a reel dips as it stops
    static constexpr float STOP_BOUNCE_SECONDS = 0.3f;
    static constexpr float TITLE_POP_SECONDS = 0.45f;

    Ref<Text> DialogTitle, SpinCountText, SpinButtonText, BuyButtonText;
    Ref<Button> SpinButton, BuyButton;
    std::array<Ref<Node>, SpinForChips::NUM_REELS> ReelNodes;
    std::array<std::array<Ref<Image>, SpinForChips::NUM_SYMBOLS>, SpinForChips::NUM_REELS> Symbols;
    // Sprite names in the order of SpinForChips::SYMBOL_SPRITE_NAMES.
    std::vector<std::string> SymbolSprites, BlurredSymbolSprites;

    DialogKind Kind() const override { return DialogKind::SpinForChips; }
    // The title (the prompt "prompt_title" of table "slots" when empty), the buttons' labels,
    // the spin count and reels of random symbols.
    void Populate(const std::string& title);
    void OnClickSpin();
    void PurchaseSpin();
    bool CanClose() const override;

    // The machine, once populated.
    const SpinForChips* Machine() const { return _machine.get(); }
    // The vertical offset of reel `reel` now (its stop bounce), in layout units.
    float ReelOffset(int reel) const;

  protected:
    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;

  private:
    void ShowSpinCount();
    void ShowReels();
    void ShowTitle(const std::string& title);

    std::shared_ptr<UserData> _profile;
    std::unique_ptr<SpinForChips> _machine;
    Subscription _inventory, _reelStopped, _won;
    std::array<float, SpinForChips::NUM_REELS> _sinceStop{};  // seconds; < 0: no bounce
    float _sinceWin = -1;
};

}  // namespace Kestrix
