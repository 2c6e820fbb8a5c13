/*
 * Turns the profile's XP into a level number and a bar width. Update polls the profile, ShownXp
 * caps the value, StandingFor places it in the level table and SetLevel draws the result.
 */
#include "round/LevelMeter.h"

#include <algorithm>
#include <string>

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "profile/UserData.h"

namespace Kestrix {

void LevelMeter::SetLevel(int level, float fill) {
    if (Text* text = LevelText.Get()) text->text = std::to_string(level);
    if (Node* bar = Bar.Get()) bar->scale.x = std::clamp(fill, 0.0f, 1.0f);
}

int LevelMeter::ShownXp() {
    const UserData& profile = Global::CurrentUserData();
    int64_t xp = profile.GetXp();
    const int32_t cap = UserData::GetMaxXP();
    if (cap > 0) xp = std::min<int64_t>(xp, cap);
    return static_cast<int>(xp);
}

std::optional<LevelMeter::Standing> LevelMeter::StandingFor(int xp) {
    const auto& levels = GameDataManager::GetLevels();
    auto required = [&levels](int level) -> std::optional<int> {
        const auto* record = levels.Find(std::to_string(level));
        if (!record || !*record) return std::nullopt;
        return (*record)->XpRequired;
    };
    if (levels.empty()) return std::nullopt;
    Standing standing;
    // Climbs while the next level's requirement is met and stops at the first missing record. With
    // level 2 at 100 XP and level 3 at 250, 150 XP gives level 2 and a fill of (150 - 100) / (250
    // - 100), about 0.33.
    for (std::optional<int> next = required(2); next && xp >= *next;
         next = required(standing.Level + 1))
        ++standing.Level;
    const int from = required(standing.Level).value_or(0);
    const std::optional<int> to = required(standing.Level + 1);
    standing.Fill = !to || *to <= from
                        ? 1.0f
                        : std::clamp(static_cast<float>(xp - from) / static_cast<float>(*to - from),
                                     0.0f, 1.0f);
    return standing;
}

void LevelMeter::Update(float) {
    if (!Global::CurrentUserData().IsDataLoaded()) return;
    const int xp = ShownXp();
    if (_shownXp == xp) return;
    const std::optional<Standing> standing = StandingFor(xp);
    if (!standing) return;
    // Remembered after a standing was found, so an empty level table leads to another try at the
    // next update.
    _shownXp = xp;
    SetLevel(standing->Level, standing->Fill);
}

}  // namespace Kestrix
