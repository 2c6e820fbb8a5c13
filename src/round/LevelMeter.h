#pragma once
#include <optional>

#include "platform/scene/Components.h"

namespace Kestrix {

// The header's level display (the round's and the main menu's): the level that the
// player's XP reaches and a bar filled to the share of the way from that level's XP to
// the next one's. The XP is the profile's plus what the round in play has earned so
// far (which lands in the profile when the round ends), so the meter starts where the
// profile stands and moves as XP comes in. Level 1 and an empty bar until the profile
// and the level data are loaded. Recomputed when that XP changes.
class LevelMeter : public Component {
  public:
    struct Standing {
        int Level = 1;
        float Fill = 0;  // 0 to 1; 1 at the last level
    };
    Ref<Text> LevelText;
    Ref<Node> Bar;  // scaled along x from its pivot
    void SetLevel(int level, float fill);
    // The XP shown: the profile's, within the cap (a round's XP shows once it lands).
    static int ShownXp();
    // Where `xp` stands in the level table; none without level data.
    static std::optional<Standing> StandingFor(int xp);

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Start() override { SetLevel(1, 0); }
    void Update(float) override;

  private:
    std::optional<int> _shownXp;
};

}  // namespace Kestrix
