/*
 * Decides which card counts can be played, prices them and takes the payment for a solo round. Two
 * cities take part: the newest unlocked one sets how many buttons are enabled, while the one held
 * by GameController sets the prices. Activate refreshes the buttons and subscribes to
 * MainMenuEnter, which refreshes them again and lifts the tap lock. OnClick makes its checks
 * first, then pays, saves and starts the round, and sets that lock so that a second tap cannot pay
 * twice.
 */
#include "ui/CardSelection.h"

#include <cmath>

#include "backend/Global.h"
#include "base/AppEvent.h"
#include "economy/StoreManager.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "ui/AudioEngine.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

// The newest unlocked city: the unlocked one with the highest level needed.
const City* LatestUnlockedCity() {
    // The profile gives only a name, so the result is null when the city table has no such entry;
    // UpdateButtons then disables the buttons.
    const std::string name = Global::CurrentUserData().GetLatestCityUnlocked();
    const auto* found = GameDataManager::GetAllCities().Find(name);
    return found && *found ? found->get() : nullptr;
}

}  // namespace

void SelectCardButton::SetEnabled(bool enabled, int openingLevel) {
    _enabled = enabled;
    if (auto* button = GetNode().GetComponent<Button>()) button->interactable = enabled;
    if (Image* image = CardImage.Get()) image->color.a = enabled ? 1.0f : 0.35f;
    if (Text* label = Label.Get()) label->color.a = enabled ? 1.0f : 0.0f;
    if (Text* count = CountText.Get()) count->color.a = enabled ? 1.0f : 0.45f;
    // Level 0 means that no locked city offers this count, so there is no number worth showing and
    // the badge stays hidden.
    if (Node* badge = LockBadge.Get()) badge->SetActive(!enabled && openingLevel > 0);
    if (Text* level = LevelText.Get()) level->text = std::to_string(openingLevel);
    // Update returns early while disabled, so a button caught in mid-swing would stay tilted
    // without this.
    if (!enabled) GetNode().rotation = 0;
    _time = 0;
}

void SelectCardButton::Update(float dt) {
    if (!_enabled) return;
    // One wiggle (0.6 s), then WiggleDelay of rest, over and over.
    constexpr float WIGGLE = 0.6f;
    _time += dt;
    // Subtracting the period (0.6 + 0.25 = 0.85 s by default) carries the rest of the frame into
    // the next cycle; setting 0 would stretch each cycle a little.
    if (_time > WIGGLE + WiggleDelay) _time -= WIGGLE + WiggleDelay;
    const float t = _time / WIGGLE;
    // Two full swings that fade out linearly. At _time 0.075, t is 0.125: the sine is 1, times
    // 0.875, times the default 4 gives a rotation of 3.5.
    const float swing = t < 1 ? std::sin(t * 6.2831853f * 2) * (1 - t) : 0;
    GetNode().rotation = swing * MaxWiggleRotation;
}

SelectCardButton* SubMenu_Solo_SelectCard::CardButton(int index) const {
    Node* node = GetNode().FindDescendant("Button_SelectCard_" + std::to_string(index));
    return node ? node->GetComponent<SelectCardButton>() : nullptr;
}

void SubMenu_Solo_SelectCard::Activate() {
    SubMenu::Activate();
    GameController* controller = GameController::TryInstance();
    const City* city = controller ? controller->GetCity() : nullptr;
    if (Image* title = TitleImage.Get(); title && city)
        title->sprite = city->CityName + "_title.png";
    UpdateButtons();
    // Every arrival at the menu re-arms the buttons while this sub-menu stays current
    // (the results come back to it, and a round started from there comes back again),
    // and shows the counts that the round's level-ups opened.
    if (ScreenManager* screens = ScreenManager::TryInstance()) {
        Ref<SubMenu_Solo_SelectCard> self = this;
        _enter = screens->MainMenuEnter.Subscribe([self] {
            if (auto* s = self.Get()) {
                // OnClick sets this once a round is paid for, and this is where it is cleared
                // again.
                s->_cardClicked = false;
                s->UpdateButtons();
            }
        });
    }
}

void SubMenu_Solo_SelectCard::Deactivate() {
    SubMenu::Deactivate();
    _enter.Reset();
}

int SubMenu_Solo_SelectCard::OpeningLevel(int numCards, int level) {
    int opening = 0;
    for (const auto& [name, city] : GameDataManager::GetAllCities()) {
        // Takes the lowest level among the locked cities that are big enough. At level 5, with
        // cities at level 8 (4 cards) and level 12 (6 cards), 3 cards open at 8, 5 cards at 12 and
        // 7 cards give 0.
        if (!city || city->LevelNeeded <= level || city->CardsNumber < numCards) continue;
        if (opening == 0 || city->LevelNeeded < opening) opening = city->LevelNeeded;
    }
    return opening;
}

void SubMenu_Solo_SelectCard::UpdateButtons() {
    GameController* controller = GameController::TryInstance();
    const City* selected = controller ? controller->GetCity() : nullptr;
    const City* latest = LatestUnlockedCity();
    for (int i = 0; i < MAX_CARDS; ++i) {
        SelectCardButton* button = CardButton(i);
        if (!button) {
            Log::Warning(std::string(LOG_TAG) + " Card Button_SelectCard_" + std::to_string(i) +
                         " not found!");
            return;
        }
        // Indexes start at 0 and card counts at 1: a newest city with 4 cards enables indexes 0 to
        // 3.
        const bool enabled = latest && selected && i + 1 <= latest->CardsNumber;
        button->SetEnabled(enabled, OpeningLevel(i + 1, Global::CurrentUserData().GetLevel()));
        if (Text* label = button->Label.Get(); label && selected) {
            std::string text = CARD_BUTTON_TEMPLATE;
            // With a card cost of 10, the button for 3 cards reads 10 + 6 - 2 = 14.
            text.replace(text.find("{0}"), 3, std::to_string(Cost(*selected, i + 1)));
            label->text = text;
        }
    }
}

void SubMenu_Solo_SelectCard::OnClick(int numCards) {
    if (_cardClicked) return;
    GameController* controller = GameController::TryInstance();
    const City* city = controller ? controller->GetCity() : nullptr;
    if (!city || numCards < 1 || numCards > MAX_CARDS) return;
    if (SelectCardButton* button = CardButton(numCards - 1); button && !button->IsEnabled()) return;
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("click");
    const int cost = Cost(*city, numCards);
    UserData& profile = Global::CurrentUserData();
    AppEvent::Instance().SelectContent("select_city", city->CityName);
    // Having exactly the cost is enough. This branch leaves _cardClicked unset, so the player can
    // tap again after getting more chips.
    if (profile.GetChips() < cost) {
        StoreManager::ShowSlotsOrShop();
        return;
    }
    // The payment is saved before the round starts, so the stored profile already has the lower
    // balance when play begins.
    profile.AddChips(-cost);
    profile.MarkDirty();
    profile.Save();
    AppEvent::Instance().SpendVirtualCurrency("single_player_game", "chips", cost);
    _cardClicked = true;
    controller->NewGame(numCards, nullptr);
    if (ScreenManager* screens = ScreenManager::TryInstance())
        screens->ShowScreen(KestrixScreenType::Game, TransitionSlideDirection::FromRight);
}

}  // namespace Kestrix
