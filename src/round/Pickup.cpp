/*
 * Handles what lies on a bingo square, from placement to collection. BingoCard::AddItems decides
 * how many of each kind to place and AddPickup chooses a square, sets Type and calls ForceRefresh,
 * which shows the picture. OnPickup applies the effect, tells listeners and hides the node. The
 * node's active state means that a pickup is present, while _collected remembers the collection
 * after hiding so that GetStatusText can still name the reward.
 */
#include "round/Pickup.h"

#include "gamedata/GameDataManager.h"
#include "platform/Random.h"
#include "platform/Shuffle.h"
#include "platform/scene/Animation.h"
#include "profile/Preferences.h"
#include "round/BingoCard.h"
#include "round/BingoCardSlot.h"
#include "round/GameController.h"
#include "ui/AudioEngine.h"
#include "ui/Localization.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix {

BingoCardSlot* Pickup::Slot() const {
    return GetNode().GetComponentInParent<BingoCardSlot>();
}

BingoCard* Pickup::Card() const {
    return GetNode().GetComponentInParent<BingoCard>();
}

// Gives an empty string for a kind without an entry, which SetPickup then uses as the sprite name.
std::string Pickup::IconFor(PickupType type) const {
    for (auto& [kind, icon] : PickupUiData) {
        if (kind == type) return icon;
    }
    return "";
}

void Pickup::SetPickup(PickupType type) {
    Type = type;
    // A square can receive a pickup again, so the record of the previous collection is cleared.
    _collected = false;
    GetNode().SetActive(true);
    if (auto* image = GetNode().GetComponent<Image>()) {
        // Double coins keep an active node with a transparent image: IsOn() is true, yet the
        // player sees nothing.
        if (type == PickupType::DoubleCoins) {
            image->sprite.clear();
            image->color = Color::Clear();
        } else {
            image->sprite = IconFor(type);
            image->color = Color::White();
        }
    }
}

void Pickup::ForceRefresh() {
    if (!HasIconTable) {
        Log::Error("Error: [Pickup] ForceRefresh failed: " + GetNode().Name());
        return;
    }
    SetPickup(Type);
    // The intro clip from RoundTemplates raises the image's alpha to 1, which would undo the
    // transparent colour and reveal the hidden bonus.
    if (Type == PickupType::DoubleCoins) return;
    if (auto* anim = GetNode().GetComponent<Animation>()) anim->Play("intro");
}

void Pickup::OnPickup() {
    // Kinds missing from this table, such as InstantBingo and DoubleCoins, make no sound here.
    static const std::pair<PickupType, const char*> SOUNDS[] = {{PickupType::Chest, "pickup_chest"},
                                                                {PickupType::Coin, "pickup_coins"},
                                                                {PickupType::Key, "pickup_key"}};
    for (auto& [kind, sound] : SOUNDS) {
        if (kind != Type) continue;
        if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect(sound);
    }
    GameController* controller = GameController::TryInstance();
    BingoCardSlot* slot = Slot();
    // Set before the effects and the event, so a listener that asks for the status text already
    // gets the reward.
    _collected = true;
    switch (Type) {
        case PickupType::Chest:
            if (controller) controller->AddChest();
            break;
        case PickupType::Coin:
        // Both kinds pay the same gold_square_coins amount here; they differ in what the player
        // sees.
        case PickupType::DoubleCoins:
            if (controller)
                controller->AddCoins(GameDataManager::GetGlobal<int32_t>("gold_square_coins"));
            break;
        case PickupType::InstantBingo:
            if (BingoCard* card = Card(); card && slot) card->InstantBingo(slot->BingoNumber());
            break;
        case PickupType::Key:
            if (controller) controller->AddItem("key");
            break;
        case PickupType::Freeze:
        case PickupType::Spotlight:
            break;
    }
    // Raised for Freeze and Spotlight too, although the switch gives them no effect of their own.
    if (controller) controller->PickupCollected.Raise(Type);
    // The effect has been applied by now. A node that is already off or disabled has nothing to
    // animate, so the outro is skipped.
    if (!IsOn() || !IsActiveAndEnabled()) return;
    Ref<Pickup> self = this;
    auto off = [self] {
        if (Pickup* p = self.Get()) p->GetNode().SetActive(false);
    };
    auto* anim = GetNode().GetComponent<Animation>();
    // The node is switched off when the outro ends, or at once if there is no animation or the
    // clip cannot play.
    if (!anim || !anim->Play("outro", off)) off();
}

std::string Pickup::GetStatusText() const {
    auto xpText = [] {
        return "+" +
               Localization::Get(
                   "results", "xp",
                   {{"{number}", std::to_string(GameDataManager::GetGlobal<int32_t>("daub_xp"))}});
    };
    // A plain daub, with no pickup now or earlier on this square, reports its XP. Testing IsOn()
    // alone would lose the reward text once the outro has hidden the node.
    if (!IsOn() && !_collected) return xpText();
    switch (Type) {
        case PickupType::Chest:
            return Localization::Get("results", "got_chest");
        case PickupType::Coin:
            return Localization::Get(
                "results", "coins",
                {{"{coins}",
                  std::to_string(GameDataManager::GetGlobal<int32_t>("gold_square_coins"))}});
        case PickupType::InstantBingo:
            return Localization::Get("results", "instant_bingo");
        case PickupType::Key:
            return Localization::Get("results", "got_key");
        case PickupType::Freeze:
        case PickupType::Spotlight:
            return "";
        case PickupType::DoubleCoins:
            // Reads like an ordinary daub, so the text does not give the hidden bonus away.
            return xpText();
    }
    return "";
}

// ---- placement on a card -----------------------------------------------------------

void BingoCard::AddPickup(Pickup::PickupType type, BingoCardSlot* slot, bool animate) {
    // A null slot means a random choice among the candidates. With none left the call places
    // nothing, so the counts in AddItems are upper limits.
    if (!slot) {
        auto candidates = GetOpenSlots(true, true);
        if (candidates.empty()) return;
        Shuffle(candidates);
        slot = candidates.front();
    }
    Pickup* pickup = slot->GetPickup();
    if (!pickup) return;
    // Type goes in first because ForceRefresh takes the kind from the field.
    pickup->Type = type;
    pickup->ForceRefresh();
    if (animate && IsVisible) {
        // The emitter is shared by the card, so it is moved to the pickup's centre, converted into
        // its parent's coordinates, before the burst restarts.
        if (Node* emitter = PickupDropEmitter.Get()) {
            if (Node* holder = emitter->Parent())
                emitter->position = holder->WorldToLocal(pickup->GetNode().WorldCenter());
            emitter->SetActive(true);
            if (auto* burst = emitter->GetComponent<UIParticleEmitter>())
                burst->ResetAndStartParticles();
        }
    }
}

void BingoCard::AddItems() {
    using Type = Pickup::PickupType;
    // Coins are placed without a draw, unlike chests and keys below; the preference raises the
    // count to 10.
    const int coins = Preferences::GetPref("extraCoins")
                          ? 10
                          : GameDataManager::GetGlobal<int32_t>("gold_square_minimum", 3);
    for (int i = 0; i < coins; ++i) AddPickup(Type::Coin, nullptr, false);

    const bool extraChests = Preferences::GetPref("extraChests");
    const int chestAttempts =
        extraChests ? 10 : GameDataManager::GetGlobal<int32_t>("chest_maximum", 1);
    const float chestChance =
        extraChests ? 1.0f : GameDataManager::GetGlobal<float>("chest_chance", 1.0f);
    // Each attempt draws separately, so a card can end up with any number of chests from none to
    // the maximum.
    for (int i = 0; i < chestAttempts; ++i) {
        if (chestChance > Random::Value()) AddPickup(Type::Chest, nullptr, false);
    }

    const bool extraKeys = Preferences::GetPref("extraKeys");
    // Same scheme as for chests, but the fallback chance passed here is 0.5 instead of 1.
    const int keyAttempts = extraKeys ? 10 : GameDataManager::GetGlobal<int32_t>("key_maximum", 1);
    const float keyChance =
        extraKeys ? 1.0f : GameDataManager::GetGlobal<float>("key_chance", 0.5f);
    for (int i = 0; i < keyAttempts; ++i) {
        if (keyChance > Random::Value()) AddPickup(Type::Key, nullptr, false);
    }

    if (Preferences::GetPref("extraInstantBingo")) {
        for (int i = 0; i < 10; ++i) AddPickup(Type::InstantBingo, nullptr, false);
    }
}

}  // namespace Kestrix
