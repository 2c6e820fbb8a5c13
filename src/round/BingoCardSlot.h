#pragma once
// BingoCardSlot: one square of a card — its number, its daub mark, its number text,
// its spotlight mark and the pickup lying on it. A tap on it is the player's main
// action and is judged against the ball just called.
#include <string>

#include "platform/scene/Animation.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

class BingoCard;
class Pickup;

class BingoCardSlot : public Component {
  public:
    static constexpr const char* LOG_TAG = "BingoCardSlot";

    // Kind of the last daub attempt, also the key of its sound.
    enum class DaubType { DaubDown = 0, DaubUp = 1, DaubInvalid = 2 };
    static const char* SoundFor(DaubType type);

    // Template references.
    Ref<Button> Daub;             // the tap button (on the square's own node)
    Ref<Image> DaubImage;         // the mark
    Ref<Text> DaubText;           // the number
    Ref<Text> PickupText;         // the floating status text
    Ref<Image> SpotlightReticle;  // the spotlight mark
    Ref<Pickup> PickupRef;        // the square's pickup (always present)

    DaubType LastDaubType = DaubType::DaubDown;
    bool IsFreeCenterSpot = false;

    BingoCard* MyCard() const;
    Pickup* GetPickup() const { return PickupRef.Get(); }

    int BingoNumber() const { return _bingoNumber; }
    void SetBingoNumber(int number);
    bool IsFilled() const { return _isDaubed; }
    bool IsDaubVisible() const { return _isDaubVisible; }

    // The square was tapped.
    void OnClickDaub();
    // Judges a tap against the current number; true for a correct daub.
    bool CheckDaub(int curBingoNumber);
    // Clears the square for a new round; the free centre gets -1 and is daubed.
    void Reset(int newBingoNumber);
    // free == false: daubs without a tap (no pay, no pickup). free == true: mark only.
    void PlaceDaub(bool free);
    void SetFontColor();
    void ChangeDaubSprite(const std::string& sprite);
    void SetDaubVisibility(bool visible);
    void PlayDaubTextWiggle();
    void PlayDaubBrightnessAnimation();
    bool SpotlightReticleVisible() const { return _spotlightReticleVisible; }
    void SetSpotlightReticleVisible(bool visible);
    bool SpotlightParticlesVisible() const { return _spotlightParticlesVisible; }
    void SetSpotlightParticlesVisible(bool visible) { _spotlightParticlesVisible = visible; }
    void PlayPickupTextMessage();

  protected:
    void Awake() override;

  private:
    void DaubSuccess();
    void DaubFailure(bool resetMultiplier);
    void ShowMark();
    void HideMark();
    Animation* MarkAnimation() const;
    Animation* TextAnimation() const;

    int _bingoNumber = 0;
    bool _isDaubed = false;
    bool _isDaubVisible = false;
    bool _spotlightReticleVisible = false;
    bool _spotlightParticlesVisible = false;
    bool _textWiggling = false;
};

}  // namespace Kestrix
