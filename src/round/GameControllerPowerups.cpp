// The round's power-ups: charging the meter, drawing the next power-up, firing it,
// and the spotlight that marks the current number on every card.
#include <algorithm>
#include <cmath>

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "profile/Preferences.h"
#include "profile/UserData.h"
#include "round/BingoCardSlot.h"
#include "round/GameController.h"
#include "round/GamePowerUpMeter.h"
#include "round/GameScreen.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix {
namespace {

// Charge per correct daub by the number of cards in play.
float ChargePerDaub(int activeCards) {
    if (activeCards <= 0) return 0.2f;
    if (activeCards == 1) return GameDataManager::GetGlobal<float>("powerup_charge_per_daub_low");
    if (activeCards <= 3) return GameDataManager::GetGlobal<float>("powerup_charge_per_daub_mid");
    return GameDataManager::GetGlobal<float>("powerup_charge_per_daub_high");
}

// The first weight row whose card range holds `cards`.
const PowerupWeight* WeightRowFor(int cards) {
    for (const auto& [key, row] : GameDataManager::GetPowerupWeights()) {
        if (row->MinCards <= cards && cards <= row->MaxCards) return row.get();
    }
    return nullptr;
}

const Powerup* PowerupNamed(const std::string& name) {
    for (const auto& [key, record] : GameDataManager::GetPowerups()) {
        if (record->Name == name) return record.get();
    }
    return nullptr;
}

}  // namespace

// ---- the meter -------------------------------------------------------------------

void GameController::ChargePowerUp() {
    if (!_currentPowerUp || IsSpotlightActive() || _freezeTimeLeft > EPSILON) return;
    PowerUpMeter = std::min(PowerUpMeter + ChargePerDaub(ActiveCards()), 1.0f);
    if (Preferences::GetPref("fastPowerups")) PowerUpMeter = 1;
    PowerUpProgress(PowerUpMeter);
}

bool GameController::IsPowerUpReady() const {
    return _currentPowerUp && PowerUpMeter >= 1;
}

void GameController::PowerUpProgress(float value) {
    if (GamePowerUpMeter* meter = _powerUpMeter.Get()) meter->SetPowerUpProgress(value);
}

// ---- the draw --------------------------------------------------------------------

// "weight" until the round has run a while; then "weight_3" for a slow dauber (the
// last card's daubs per second under the threshold of the row for this many cards).
std::string GameController::PowerUpWeightColumn() const {
    const BingoCard* last = _gameCards.empty() ? nullptr : _gameCards.back().Get();
    const int daubs = last ? last->GetNumValidDaubs() : 0;
    const float speed = _timeElapsed > 0 ? static_cast<float>(daubs) / _timeElapsed : 0;
    std::string column = "weight";
    if (_timeElapsed >= GameDataManager::GetGlobal<float>("powerup_weight_delay", 30)) {
        const PowerupWeight* row = WeightRowFor(static_cast<int>(Cards.size()));
        if (row && speed < row->Weight3Threshold) column = "weight_3";
    }
    Log::Write(LogLevel::Debug, "GameController: Generating power up. time elapsed: " +
                                    std::to_string(_timeElapsed) +
                                    " dps: " + std::to_string(speed) + " level: " + column);
    return column;
}

void GameController::GeneratePowerUp() {
    std::string name;
    if (_tutorial) {
        if (!_usedTutorialPowerup) name = "spotlight";
        _usedTutorialPowerup = true;
    } else {
        name = Global::CurrentUserData().GetRandomPowerup(PowerUpWeightColumn());
    }
    GamePowerUpMeter* meter = _powerUpMeter.Get();
    _currentPowerUp.reset();
    if (name.empty()) {
        if (meter) meter->SetPowerUp(PowerUpType::None);
    } else {
        PowerUpEntry entry{UserData::GetPowerupEnum(name), name, std::nullopt};
        if (meter) meter->SetPowerUp(entry.Type);
        if (const Powerup* record = PowerupNamed(name)) {
            entry.ServerPowerup = *record;
        } else {
            Log::Error("[GAMECONTROLLER] Error picking a powerup, not found in server data: " +
                       name);
        }
        _currentPowerUp = std::move(entry);
    }
    PowerUpProgress(PowerUpMeter);
}

// ---- firing ----------------------------------------------------------------------

bool GameController::UsePowerUp() {
    if (!IsPowerUpReady()) return false;
    PowerUpMeter = 0;
    const PowerUpEntry entry = *_currentPowerUp;
    ApplyPowerUp(entry);
    // Consumed through the record that was drawn: its specific item, or a generic one
    // of the record's own kind (a premium record's key may differ from its name).
    Powerup fired;
    fired.Name = entry.Name;
    Global::CurrentUserData().UsePowerup(entry.ServerPowerup ? *entry.ServerPowerup : fired);
    IncrementStat("use_powerup", 1);
    ++_numPowerupsUsed;
    PowerUpUsed.Raise(entry.Name);
    _currentPowerUp.reset();
    GeneratePowerUp();
    return true;
}

void GameController::ApplyPowerUp(const PowerUpEntry& entry) {
    using Type = Pickup::PickupType;
    const float duration = entry.ServerPowerup ? entry.ServerPowerup->Duration : 0;
    switch (entry.Type) {
        case PowerUpType::Daub1:
        case PowerUpType::Daub2:
        case PowerUpType::Daub3:
        case PowerUpType::Daub4:
            DaubRandom(static_cast<int>(entry.Type) - static_cast<int>(PowerUpType::Daub1) + 1);
            break;
        case PowerUpType::DoubleCoins: {
            const int k = GameDataManager::GetGlobal<int32_t>("coin_pickup_coins_added");
            for (BingoCard* card : AllCards()) {
                for (int i = 0; i < k; ++i) card->AddPickup(Type::DoubleCoins, nullptr, false);
            }
            break;
        }
        case PowerUpType::Freeze:
            AddFreezeTime(duration);
            break;
        case PowerUpType::GiveChest:
            DropPowerupsOnCards(
                [](BingoCard& card) { card.AddPickup(Type::Chest, nullptr, true); });
            break;
        case PowerUpType::InstantBingo:
            for (BingoCard* card : AllCards()) card->AddPickup(Type::InstantBingo, nullptr, true);
            break;
        case PowerUpType::Spotlight:
            StartSpotlight(duration);
            break;
        case PowerUpType::DoubleXp:
        case PowerUpType::None:
            break;
    }
}

// Daubs the squares of the next `count` balls that lie undaubed on some card. Balls
// on no card are set aside and go back to the front of the queue in their order;
// the used balls leave the deck.
void GameController::DaubRandom(int count) {
    std::vector<BingoCardSlot*> open;
    for (BingoCard* card : AllCards()) {
        for (BingoCardSlot* slot : card->GetAllCardSlots()) {
            if (!slot->IsFilled()) open.push_back(slot);
        }
    }
    const int points = GameDataManager::GetGlobal<int32_t>("daub_points");
    std::deque<Ref<BingoBall>> setAside;
    int used = 0;
    while (used < count && !_remainingNumbers.empty()) {
        Ref<BingoBall> ball = _remainingNumbers.front();
        _remainingNumbers.pop_front();
        const int number = ball ? ball->Number() : 0;
        auto hit = [number](BingoCardSlot* s) { return s->BingoNumber() == number; };
        if (std::none_of(open.begin(), open.end(), hit)) {
            setAside.push_back(ball);
            continue;
        }
        for (BingoCardSlot* slot : open) {
            if (!hit(slot)) continue;
            slot->PlaceDaub(false);
            AddScore(points);
        }
        std::erase_if(open, hit);
        ++used;
    }
    setAside.insert(setAside.end(), _remainingNumbers.begin(), _remainingNumbers.end());
    _remainingNumbers = std::move(setAside);
    _numBallsRemaining = static_cast<int>(_remainingNumbers.size());
}

// Half the cards, rounded up: the selected card first, then random others. The last
// card is only ever served as the selected one.
void GameController::DropPowerupsOnCards(const std::function<void(BingoCard&)>& callback) {
    const int n = ActiveCards();
    if (n == 0) return;
    const int m = static_cast<int>(std::ceil(n * 0.5));
    std::vector<int> served{std::clamp(_selectedCardIdx, 0, n - 1)};
    while (static_cast<int>(served.size()) < m) {
        int index = Random::Range(0, n - 1);
        while (std::find(served.begin(), served.end(), index) != served.end()) {
            index = Random::Range(0, n - 1);
        }
        served.push_back(index);
    }
    for (int index : served) {
        if (BingoCard* card = CardAt(index)) callback(*card);
    }
}

// ---- spotlight -------------------------------------------------------------------

bool GameController::IsSpotlightActive() const {
    return _spotlightTimeLeft > EPSILON;
}

void GameController::StartSpotlight(float duration) {
    const float perCard =
        static_cast<float>(GameDataManager::GetGlobal<int32_t>("extra_spotlight_time_per_card"));
    _spotlightTimeLeft += duration + perCard * static_cast<float>(ActiveCards() - 1);
    FrameLoop* loop = FrameLoop::TryInstance();
    std::erase_if(_spotlightRandomizers, [](const RoutineHandle& r) { return !r.Running(); });
    for (auto& ref : _gameCards) {
        BingoCard* card = ref.Get();
        if (!card) continue;
        card->SetSpotlightParticles(false);
        card->SetSpotlightParticles(true);
        if (loop) _spotlightRandomizers.push_back(loop->Start(SpotlightRandomizer(ref)));
    }
    DoSpotLight(CurBingoBall());
}

void GameController::DoSpotLight(BingoBall* ball) {
    if (!IsSpotlightActive() || !ball) return;
    const bool tablet = Device::CurrentIsTablet();
    for (int i = 0; i < ActiveCards(); ++i) {
        BingoCard* card = CardAt(i);
        if (!card) continue;
        card->ClearSpotlightNumbers();
        if (!card->SpotlightNumber(ball->Number())) continue;
        const int button = tablet ? i / GameScreen::MAX_VISIBLE_CARDS : i;
        if (_gameScreen) _gameScreen->CardSelectButtonSetHighlight(button, true);
    }
}

// Turns the card's spotlight emitter to a new random direction every one to two
// seconds while the spotlight runs.
Routine GameController::SpotlightRandomizer(Ref<BingoCard> card) {
    while (IsSpotlightActive()) {
        BingoCard* c = card.Get();
        if (!c) co_return;
        Node* node = c->SpotlightEmitter.Get();
        if (auto* sparks = node ? node->GetComponent<UIParticleEmitter>() : nullptr) {
            sparks->RandomizeParticleDirection();
            sparks->RandomizeParticleSpeed();
            // Sparks heading for a marked square keep heading there.
            if (UIParticleMagnet* magnet = c->SpotlightMagnet(); magnet && magnet->IsOn())
                magnet->SetIsOn(true);
        }
        co_await WaitSeconds(Random::Range(1.0f, 2.0f));
    }
}

void GameController::StopSpotlightRandomizers() {
    for (RoutineHandle& routine : _spotlightRandomizers) routine.Stop();
    _spotlightRandomizers.clear();
}

}  // namespace Kestrix
