#pragma once
// Pickup: what lies on a square — coins, a chest, a key, an instant bingo or an
// invisible double-coin bonus. Collected when the player daubs the square.
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

class BingoCard;
class BingoCardSlot;

class Pickup : public Component {
  public:
    static constexpr const char* LOG_TAG = "Pickup";

    enum class PickupType {
        Chest = 0,
        Coin = 1,
        Freeze = 2,
        InstantBingo = 3,
        Key = 4,
        Spotlight = 5,
        DoubleCoins = 6,
    };

    // The icon table: (kind, picture) entries; the first entry of a kind wins.
    std::vector<std::pair<PickupType, std::string>> PickupUiData;
    bool HasIconTable = true;

    PickupType Type = PickupType::Coin;

    BingoCardSlot* Slot() const;
    BingoCard* Card() const;
    // A pickup lies on the square.
    bool IsOn() const { return GetNode().ActiveSelf(); }

    // Switches the pickup on with `type` and shows its picture.
    void SetPickup(PickupType type);
    // Sets the picture again and (except for double coins) plays the intro.
    void ForceRefresh();
    // Collects the pickup: sound, effect, outro.
    void OnPickup();
    // The floating text for a daub of this square.
    std::string GetStatusText() const;

  private:
    std::string IconFor(PickupType type) const;
    bool _collected = false;  // collected on this square; its text still floats
};

}  // namespace Kestrix
