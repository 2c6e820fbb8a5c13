/*
 * Runs the main menu: it gathers the sub-menus and background layers below two nodes, moves
 * between them with animations and queues the menu's pop-ups. The StartGame event leads to
 * InitContent, and until that has run, selections are ignored. Afterwards a tab tap or OpenShop
 * raises MainMenuSelectEvent, whose handler calls ActivateSubMenu. That method turns input off,
 * chooses the background, swaps the incoming and outgoing pair and starts the slide and the
 * cross-fade; the end of the slide turns input on again. MainMenuScreen queues its pop-ups at the
 * game start and looks at the chips again on every arrival.
 */
#include "ui/MainMenu.h"

#include <algorithm>

#include "backend/Global.h"
#include "backend/NotificationService.h"
#include "backend/TransactionManager.h"
#include "base/AppEvent.h"
#include "economy/StoreManager.h"
#include "gamedata/GameDataManager.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/scene/Scene.h"
#include "profile/UserData.h"
#include "round/ItemCounterButton.h"
#include "social/Game.h"
#include "ui/AudioEngine.h"
#include "ui/CityCarousel.h"
#include "ui/DialogScreenManager.h"
#include "ui/PopupManager.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

void PlaySound(const std::string& sound) {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect(sound);
}

void SetGroup(const Node& node, float alpha, bool interactable) {
    // A node without an opacity group is left as it is.
    if (auto* group = node.GetComponent<CanvasGroup>()) {
        group->alpha = alpha;
        group->interactable = group->blocksRaycasts = interactable;
    }
}

}  // namespace

const char* ToString(MainMenuSelect select) {
    switch (select) {
        case MainMenuSelect::Social:
            return "Social";
        case MainMenuSelect::Solo:
            return "Solo";
        case MainMenuSelect::Solo_SelectCard:
            return "Solo_SelectCard";
        case MainMenuSelect::Shop:
            return "Shop";
        case MainMenuSelect::Achievements:
            return "Achievements";
        case MainMenuSelect::Collectables:
            return "Collectables";
        case MainMenuSelect::Settings:
            return "Settings";
    }
    return "Unknown";
}

// ---- sub-menus and backgrounds -------------------------------------------------------

bool SubMenu::Visible() const {
    // Only opacity counts here. Unlike a KestrixScreen, a sub-menu hidden by SetVisible keeps its
    // node active and its input flags, which is why InitContent also calls SetInteractable(false).
    auto* group = GetNode().GetComponent<CanvasGroup>();
    return group && group->alpha > 0;
}

void SubMenu::SetVisible(bool visible) {
    if (auto* group = GetNode().GetComponent<CanvasGroup>()) group->alpha = visible ? 1.0f : 0.0f;
}

bool SubMenu::Interactable() const {
    auto* group = GetNode().GetComponent<CanvasGroup>();
    return group && group->interactable;
}

void SubMenu::SetInteractable(bool interactable) {
    if (auto* group = GetNode().GetComponent<CanvasGroup>())
        group->interactable = group->blocksRaycasts = interactable;
}

MainMenu* SubMenu::Menu() const {
    return GetNode().GetComponentInParent<MainMenu>();
}

bool SubMenuBG::Visible() const {
    auto* group = GetNode().GetComponent<CanvasGroup>();
    return group && group->alpha > 0;
}

void SubMenuBG::SetVisible(bool visible) {
    // The input flag is false in both cases, so a background layer never takes taps, shown or
    // hidden.
    SetGroup(GetNode(), visible ? 1.0f : 0.0f, false);
}

void MainMenuButton::SetSelected(bool selected) {
    _selected = selected;
    if (Text* label = Label.Get()) {
        label->text = selected ? TextSelected : TextIdle;
        // The numbers equal Layout::INK and Layout::PAPER but are written out, so a change to
        // those constants does not reach the tabs.
        label->color = selected ? Color{0.12f, 0.08f, 0.25f, 1} : Color{1, 0.97f, 0.92f, 1};
    }
    if (Image* face = Face.Get()) face->sprite = selected ? "button_accept" : "counter_background";
}

// ---- header -----------------------------------------------------------------------

void MainMenuHeader::Refresh() {
    const UserData& profile = Global::CurrentUserData();
    if (ItemCounterButton* c = Chips.Get()) c->SetAmount(profile.GetChips());
    if (ItemCounterButton* c = Coins.Get()) c->SetAmount(profile.GetCoins());
}

// ---- the menu ----------------------------------------------------------------------

MainMenuSelectBG MainMenu::DefaultBackground(MainMenuSelect select) {
    switch (select) {
        case MainMenuSelect::Shop:
            return MainMenuSelectBG::Shop;
        case MainMenuSelect::Social:
            return MainMenuSelectBG::Social;
        case MainMenuSelect::Solo:
        // ActivateSubMenu does not come here for the two solo types: ChooseBackground handles Solo
        // by itself, and a change to the card selection leaves the background alone.
        case MainMenuSelect::Solo_SelectCard:
            return MainMenuSelectBG::SoloA;
        case MainMenuSelect::Achievements:
            return MainMenuSelectBG::Achievements;
        case MainMenuSelect::Collectables:
            return MainMenuSelectBG::Collectables;
        case MainMenuSelect::Settings:
            return MainMenuSelectBG::Settings;
    }
    return MainMenuSelectBG::Default;
}

void MainMenu::Awake() {
    // The handlers hold a Ref and test it on each call, so an event that arrives after the menu is
    // gone does nothing.
    Ref<MainMenu> self = this;
    _select = Global::MainMenuSelectEvent().Subscribe([self](MainMenuSelect target) {
        MainMenu* menu = self.Get();
        // Before InitContent the lists are empty and there is no current sub-menu to leave, so a
        // selection is dropped, not kept for later.
        if (menu && menu->IsActiveAndEnabled() && menu->_initialized) menu->ActivateSubMenu(target);
    });
    _start = Global::StartGame().Subscribe([self] {
        if (MainMenu* menu = self.Get()) menu->InitContent();
    });
}

void MainMenu::OnDestroy() {
    _select.Reset();
    _start.Reset();
}

bool MainMenu::Interactable() const {
    auto* group = GetNode().GetComponent<CanvasGroup>();
    // A menu without an opacity group counts as interactable, the opposite of
    // SubMenu::Interactable, so its tabs still respond.
    return !group || group->interactable;
}

void MainMenu::SetInteractable(bool interactable) {
    if (auto* group = GetNode().GetComponent<CanvasGroup>())
        group->interactable = group->blocksRaycasts = interactable;
}

void MainMenu::InitContent() {
    // Every StartGame event runs this method, so the lists are emptied first; otherwise a second
    // run would hold each entry twice.
    _subMenus.clear();
    _backgrounds.clear();
    _subMenuSoloBackgrounds.clear();
    if (Node* fg = Foreground.Get()) {
        for (SubMenu* s : fg->GetComponentsInChildren<SubMenu>()) _subMenus.emplace_back(s);
    }
    if (Node* bg = Background.Get()) {
        for (SubMenuBG* b : bg->GetComponentsInChildren<SubMenuBG>()) _backgrounds.emplace_back(b);
    }
    // Any number below 1 hides the badge; it stays hidden until UpdateNumActiveGames has counted.
    UpdateAlertNum(-1);
    for (int t = 0; t <= static_cast<int>(MainMenuSelect::Settings); ++t) {
        const auto type = static_cast<MainMenuSelect>(t);
        // A missing sub-menu is only logged, as the menu works without it: its tab is switched off
        // below and ActivateSubMenu refuses it.
        if (!GetSubMenuContentByType(type))
            Log::Info(std::string(LOG_TAG) + " No sub-menu for " + ToString(type));
    }
    // Everything is hidden first, so that after the solo part is shown below, exactly that
    // sub-menu and that background are visible, also when this is a repeated run.
    for (auto& s : _subMenus) {
        if (SubMenu* sub = s.Get()) {
            sub->SetVisible(false);
            sub->SetInteractable(false);
        }
    }
    for (auto& b : _backgrounds) {
        SubMenuBG* bg = b.Get();
        if (!bg) continue;
        bg->SetVisible(false);
        if (bg->subMenuBGType == MainMenuSelectBG::SoloA ||
            bg->subMenuBGType == MainMenuSelectBG::SoloB)
            _subMenuSoloBackgrounds.push_back(b);
    }
    // ChooseBackground alternates between these layers. With a single one there would be no second
    // layer to carry the next city's picture while the old one fades.
    if (_subMenuSoloBackgrounds.size() != 2)
        Log::Error(std::string(LOG_TAG) + " The solo backgrounds must be exactly 2");
    // Tabs of sub-menus that this menu does not hold are not offered.
    for (auto& tab : Tabs) {
        MainMenuButton* button = tab.Get();
        if (!button) continue;
        // Relies on _subMenus having been filled above, since the lookup searches that list.
        button->GetNode().SetActive(GetSubMenuContentByType(button->submenu) != nullptr);
    }
    _initialized = true;
    SubMenu* solo = GetSubMenuContentByType(MainMenuSelect::Solo);
    // Both ends start as the same sub-menu. The end of a slide compares them before hiding the
    // outgoing one.
    _outgoingScreen = _incomingScreen = solo;
    if (solo) {
        solo->SetVisible(true);
        // The carousel is set up before Activate is called on it. A solo sub-menu of another class
        // is accepted and simply skips this step.
        if (auto* carousel = dynamic_cast<SubMenu_Solo*>(solo)) carousel->Init();
        solo->Activate();
    }
    SubMenuBG* bg = GetBackgroundByType(MainMenuSelectBG::SoloA);
    _outgoingBackground = _incomingBackground = bg;
    if (bg) bg->SetVisible(true);
    SelectTab(MainMenuSelect::Solo);
    SetInteractable(true);
}

SubMenu* MainMenu::GetSubMenuContentByType(MainMenuSelect type) const {
    // The first match wins, so a second sub-menu of the same type would never be chosen.
    // References whose object is gone are skipped.
    for (const auto& s : _subMenus) {
        if (SubMenu* sub = s.Get(); sub && sub->SubMenuType == type) return sub;
    }
    return nullptr;
}

SubMenuBG* MainMenu::GetBackgroundByType(MainMenuSelectBG type) const {
    for (const auto& b : _backgrounds) {
        if (SubMenuBG* bg = b.Get(); bg && bg->subMenuBGType == type) return bg;
    }
    return nullptr;
}

MainMenuSelect MainMenu::ActiveSubMenu() const {
    // This is the sub-menu coming in, so during a slide the answer is already the new one. Before
    // InitContent it is Solo.
    SubMenu* current = _incomingScreen.Get();
    return current ? current->SubMenuType : MainMenuSelect::Solo;
}

void MainMenu::SelectTab(MainMenuSelect select) {
    for (auto& tab : Tabs) {
        // Each tab is written, not just the two that change; if none matches, as for a sub-menu
        // without a tab, all end up unselected.
        if (MainMenuButton* button = tab.Get()) button->SetSelected(button->submenu == select);
    }
}

void MainMenu::OnTabReleased(MainMenuSelect select) {
    // Taps during a slide are dropped here, before the sound is played.
    if (!Interactable()) return;
    PlaySound("select_tab");
    // The switch itself happens in the subscription made in Awake, the same path that OpenShop
    // uses.
    Global::MainMenuSelectEvent().Raise(select);
}

void MainMenu::OnClickOptionsButton() {
    PlaySound("click");
    if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance())
        dialogs->ShowDialog(DialogScreenType::Options);
}

void MainMenu::UpdateAlertNum(int n) {
    if (Node* badge = SocialBadge.Get()) badge->SetActive(n > 0);
    // 9 shows as "9" and 10 as "9+". For a hidden badge the old text stays in place.
    if (Text* text = SocialBadgeText.Get(); text && n > 0)
        text->text = n > 9 ? "9+" : std::to_string(n);
}

int MainMenu::NumActiveGames() {
    const UserData& profile = Global::CurrentUserData();
    // Pending gifts count as well as games: 2 gifts and 3 open games, of which the current player
    // is active in one, give 3. Empty entries, references and completed games are left out.
    int n = static_cast<int>(profile.Gifts.size());
    for (const auto& game : profile.GetGames()) {
        if (game && !game->IsReference() && !game->IsCompleted() &&
            game->GetCurrentPlayerIsActive())
            ++n;
    }
    return n;
}

void MainMenu::UpdateNumActiveGames(bool refresh) {
    // The lambda may be run after this method has returned, so it holds a Ref; if the menu is gone
    // by then, neither badge is touched.
    auto count = [self = Ref<MainMenu>(this)] {
        MainMenu* menu = self.Get();
        if (!menu) return;
        const int n = NumActiveGames();
        menu->UpdateAlertNum(n);
        NotificationService::Instance().SetBadgeNumber(n);
    };
    // Without a backend (the window's offline round) the games are counted as they are.
    if (refresh && !TransactionManager::Endpoint.empty()) {
        Global::CurrentUserData().UpdateFromMessages(count);
    } else {
        count();
    }
}

void MainMenu::ChooseBackground(MainMenuSelect target, bool cityChange) {
    // Set before any early return, so on the paths that leave the incoming layer unchanged both
    // are equal and nothing fades.
    _outgoingBackground = _incomingBackground;
    if (target != MainMenuSelect::Solo) {
        _incomingBackground = GetBackgroundByType(DefaultBackground(target));
        return;
    }
    auto* carousel = dynamic_cast<SubMenu_Solo*>(GetSubMenuContentByType(MainMenuSelect::Solo));
    if (!carousel) return;
    if (!carousel->IsInitialized()) carousel->Init();
    // Coming back from another tab restores the picture the solo tab showed last, or SoloA if
    // there is none yet.
    if (!cityChange) {
        SubMenuBG* last = carousel->LastBackground.Get();
        if (!last) last = GetBackgroundByType(MainMenuSelectBG::SoloA);
        carousel->LastBackground = last;
        _incomingBackground = last;
        return;
    }
    // Without an unlocked current city there is no picture to load, so the plain default layer is
    // used and the solo pair stays untouched.
    if (carousel->IsCurrentCityLocked() || !carousel->CurrentCity()) {
        _incomingBackground = GetBackgroundByType(MainMenuSelectBG::Default);
    } else {
        // The solo pair takes turns, so the city's picture cross-fades over the last one.
        SubMenuBG* current = _outgoingBackground.Get();
        SubMenuBG* next = nullptr;
        // Takes the first of the pair that is not on screen. With SoloA showing, SoloB receives
        // the new sprite while SoloA keeps the old city until the fade is done; the next change
        // goes the other way.
        for (auto& b : _subMenuSoloBackgrounds) {
            if (SubMenuBG* bg = b.Get(); bg && bg != current) {
                next = bg;
                break;
            }
        }
        if (next) {
            if (Image* picture = next->Picture.Get())
                picture->sprite = carousel->CurrentCity()->CityName + "_background.png";
        }
        _incomingBackground = next;
    }
    // Remembered for the return to the solo tab, including the default layer of a locked city.
    carousel->LastBackground = _incomingBackground;
}

void MainMenu::ActivateSubMenu(MainMenuSelect target) {
    // Menu input is off during a slide, so a selection raised meanwhile by any source is ignored
    // and the running pair is not overwritten.
    if (!Interactable()) return;
    // From here each way out has to turn input on again, either directly or through the callback
    // at the end of SlideForeground.
    SetInteractable(false);
    _animateCondition = Animate::None;
    const MainMenuSelect current = ActiveSubMenu();
    // Solo and its card selection share one background, so going either way between them moves
    // only the foreground. Leaving the card selection for the shop, say, changes both.
    const bool foregroundOnly =
        target == MainMenuSelect::Solo_SelectCard ||
        (target == MainMenuSelect::Solo && current == MainMenuSelect::Solo_SelectCard);
    SubMenu* targetMenu = GetSubMenuContentByType(target);
    if (!targetMenu) {
        Log::Warning(std::string(LOG_TAG) + "::GetSubMenuContentByType(" + ToString(target) +
                     "): Content not found in sub menus array!");
        SetInteractable(true);
        return;
    }
    if (foregroundOnly) {
        _animateCondition = Animate::Foreground;
    } else {
        // Selecting Solo while it is already current stands for a change of city in the carousel;
        // the second argument tells ChooseBackground so.
        ChooseBackground(target, target == current);
    }
    if (target != current) {
        if (_animateCondition != Animate::Foreground) _animateCondition = Animate::Both;
        // Activate and the Deactivate below both run before _incomingScreen changes, so
        // ActiveSubMenu() still names the old sub-menu during these calls.
        targetMenu->Activate();
        // The card selection is part of the solo tab; the options' sub-menus have no tab.
        SelectTab(target == MainMenuSelect::Solo_SelectCard ? MainMenuSelect::Solo : target);
        if (target == MainMenuSelect::Social) AppEvent::Instance().SocialPageViewed();
        if (target == MainMenuSelect::Solo) AppEvent::Instance().SoloPageViewed();
        if (target == MainMenuSelect::Shop) AppEvent::Instance().ShopPageViewed();
        if (SubMenu* old = _incomingScreen.Get()) old->Deactivate();
        // The old sub-menu has to be saved as outgoing before the next line overwrites it; the
        // slide's callback hides it later.
        _outgoingScreen = _incomingScreen;
        _incomingScreen = targetMenu;
        // Its opacity may still be 0 from InitContent or from the end of an earlier slide, so it
        // is raised before it moves in.
        targetMenu->SetVisible(true);
    } else if (target == MainMenuSelect::Solo) {
        SubMenuBG* in = _incomingBackground.Get();
        SubMenuBG* out = _outgoingBackground.Get();
        // Going from one locked city to another keeps the default layer on both sides, so nothing
        // is animated.
        if (in && out && in != out) _animateCondition = Animate::Background;
        // The sub-menu stays in place during a city change, so input returns at once and the next
        // selection is accepted while the pictures still fade.
        SetInteractable(true);
    }
    // Covers the choice of a tab that is already open: nothing moves, so no callback would come to
    // turn input on.
    if (_animateCondition == Animate::None) SetInteractable(true);
    if (_animateCondition == Animate::Both || _animateCondition == Animate::Foreground)
        SlideForeground();
    if (_animateCondition == Animate::Both || _animateCondition == Animate::Background)
        CrossFadeBackground();
}

void MainMenu::SlideForeground() {
    SubMenu* in = _incomingScreen.Get();
    SubMenu* out = _outgoingScreen.Get();
    UIAnimator* animator = ForegroundAnimator.Get();
    if (!in || !animator) {
        // Without a slide its end callback never runs, so input is turned on here.
        SetInteractable(true);
        return;
    }
    const Vec2 offsets = ScreenManager::TransitionOffsets();
    // Held in a member so the controller lives on after this method returns; each slide gets a new
    // one.
    _foregroundTransition = std::make_shared<UITransitionController>();
    Ref<MainMenu> self = this;
    _foregroundTransition->StartTransition(
        animator, &in->GetNode(), out ? &out->GetNode() : nullptr, TransitionType::Slide,
        [self](UIAnimator&) {
            MainMenu* menu = self.Get();
            if (!menu) return;
            SubMenu* gone = menu->_outgoingScreen.Get();
            // The outgoing sub-menu is hidden only if it is not also the incoming one, which would
            // leave the menu empty.
            if (gone && gone != menu->_incomingScreen.Get()) gone->SetVisible(false);
            menu->SetInteractable(true);
        },
        TransitionSlideDirection::FromRight, offsets.x, offsets.y, 0);
}

void MainMenu::CrossFadeBackground() {
    SubMenuBG* in = _incomingBackground.Get();
    SubMenuBG* out = _outgoingBackground.Get();
    UIAnimator* animator = BackgroundAnimator.Get();
    // With no incoming layer the old one stays, so the menu is not left without a background.
    if (!in) return;
    // Without an animator or two different layers the change is immediate. If both are the same
    // layer, it is just kept visible.
    if (!animator || !out || in == out) {
        if (out && out != in) out->SetVisible(false);
        in->SetVisible(true);
        return;
    }
    // Every other layer goes; the two crossing stay until the fade is over.
    for (auto& b : _backgrounds) {
        if (SubMenuBG* bg = b.Get(); bg && bg != in && bg != out) bg->SetVisible(false);
    }
    _backgroundTransition = std::make_shared<UITransitionController>();
    // The end callback is empty: input depends on the slide alone, not on the fade.
    _backgroundTransition->StartTransition(animator, &in->GetNode(), &out->GetNode(),
                                           TransitionType::CrossFade, {},
                                           TransitionSlideDirection::FromRight, 0, 0, 0);
}

// ---- the screen --------------------------------------------------------------------

bool MainMenuScreen::ConditionallyQueueMaxXpPopup() {
    // Nothing is queued below the XP cap. At the cap, the flag lets the pop-up through once, and
    // after that only a due upgrade prompt does.
    UserData& profile = Global::CurrentUserData();
    const int v = Global::GetAppVersion();
    const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
    const int64_t frequency = GameDataManager::GetGlobal<int64_t>("upgrade_prompt_frequency", 0);
    // Due when the app version is above BUILD_VERSION and more than the configured seconds have
    // passed since the stamp: with 3600, a stamp 3601 seconds old is due and one exactly 3600 old
    // is not.
    const bool promptDue =
        v >= BUILD_VERSION + 1 && now - profile.GetTimeStamp("upgrade_app_prompt") > frequency;
    const int m = UserData::GetMaxXP();
    // The cap is part of the name, so raising it from 5000 to 6000 starts a fresh flag and the
    // pop-up can appear again.
    const std::string flag = "max_xp_info_popup_" + std::to_string(m);
    // No cap without the game data's cities and levels.
    if (m <= 0 || profile.GetXp() < m || (!promptDue && profile.HasSeenFlag(flag))) return false;
    PopupManager::Options options;
    options.Name = "max_xp_popup";
    options.Priority = 5;
    return PopupManager::QueueWithOptions(
        PopupManager::PopupGroup::MAIN_MENU, options, [v, m, flag] {
            // The profile and the dialog manager are looked up when the pop-up runs, which may be
            // well after it was queued; only the version, the cap and the flag's name are carried
            // along.
            UserData& p = Global::CurrentUserData();
            DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
            if (v > BUILD_VERSION) {
                // Read before the flag is set below, because it picks both the logged event and
                // the dialog: XpCapReached the first time, NewTitleUpgrade afterwards. Both
                // dialogs are given the way to the app store.
                const bool seen = p.HasSeenFlag(flag);
                if (seen) {
                    AppEvent::Instance().UpdatePrompted(m);
                } else {
                    AppEvent::Instance().LevelLockReached(m, true);
                }
                if (dialogs)
                    dialogs->ShowDialog(
                        seen ? DialogScreenType::NewTitleUpgrade : DialogScreenType::XpCapReached,
                        [] { Global::RedirectToAppStore(); });
                if (!seen) p.SetSeenFlag(flag);
                // Starts the next waiting interval whether or not the flag was already set.
                p.ResetTimeStamp("upgrade_app_prompt");
            } else {
                AppEvent::Instance().LevelLockReached(m, false);
                if (dialogs) dialogs->ShowDialog(DialogScreenType::LevelLockReached);
                // In this branch promptDue can never hold, so once the flag is set the pop-up does
                // not return for this cap.
                p.SetSeenFlag(flag);
            }
            p.SaveIfChanged();  // shown: not again after a kill
        });
}

bool MainMenuScreen::ConditionallyQueueNoChipsPopup() {
    // A count equal to the limit still queues the pop-up.
    if (Global::CurrentUserData().GetChips() > NO_CHIPS_LIMIT) return false;
    PopupManager::Options options;
    options.Name = "no_chips_sms_message";
    options.Priority = 1;
    options.Delay = 86400;
    return PopupManager::QueueWithOptions(PopupManager::PopupGroup::MAIN_MENU, options, [] {
        if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance())
            dialogs->ShowDialog(DialogScreenType::OutOfChips,
                                [] { StoreManager::ShowSlotsOrShop(); });
        // Read when the pop-up runs, so the event reports the chips and level of that moment, not
        // those at queueing.
        const UserData& profile = Global::CurrentUserData();
        AppEvent::Instance().OutOfChipsDialogPopped(profile.GetChips(), profile.GetLevel());
    });
}

void MainMenuScreen::Awake() {
    _start = Global::StartGame().Subscribe([] {
        // Here the pop-ups are only queued; the arrival handler below also flushes the group, and
        // only if it has just queued something.
        ConditionallyQueueMaxXpPopup();
        ConditionallyQueueNoChipsPopup();
    });
    // Every arrival at the menu checks the chips again (a round may have used the last).
    if (ScreenManager* screens = ScreenManager::TryInstance()) {
        Ref<MainMenuScreen> self = this;
        // Made only if a ScreenManager exists when this component awakes. Otherwise this handler
        // never runs, and neither the chips check nor the badge count happens on arrival.
        _enter = screens->MainMenuEnter.Subscribe([self] {
            if (ConditionallyQueueNoChipsPopup())
                PopupManager::Flush(PopupManager::PopupGroup::MAIN_MENU);
            MainMenuScreen* screen = self.Get();
            if (MainMenu* menu = screen ? screen->Menu.Get() : nullptr)
                menu->UpdateNumActiveGames(true);
        });
    }
}

// Leads to the shop tab if the main menu is the current screen and holds a shop sub-menu, and
// otherwise opens a dialog over whatever is showing, so a round is not left for it.
void OpenShop(GameController::ItemCounterSelect counter) {
    using Kind = GameController::ItemCounterSelect;
    ScreenManager* screens = ScreenManager::TryInstance();
    MainMenu* menu = Scene::FindFirst<MainMenu>();
    if (screens && screens->CurrentScreenType() == KestrixScreenType::MainMenu && menu &&
        menu->GetSubMenuContentByType(MainMenuSelect::Shop)) {
        // The tab is selected before its section, so the shop's sub-menu has been activated by the
        // time ShopSelect is raised. A menu whose input is off ignores the first event, but the
        // second is still raised.
        Global::MainMenuSelectEvent().Raise(MainMenuSelect::Shop);
        Global::ShopSelect().Raise(counter == Kind::Powers ? Store::ShopSelectEnum::Powers
                                                           : Store::ShopSelectEnum::ChipsCoins);
        return;
    }
    DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
    if (!dialogs) return;
    if (counter == Kind::Powers) {
        dialogs->ShowDialog(DialogScreenType::ShopPowerups);
    } else {
        // Every counter other than Powers and Coins is passed on as "chips".
        dialogs->ShowDialog(DialogScreenType::NeedMoreChips, {}, {}, {},
                            std::string(counter == Kind::Coins ? "coins" : "chips"));
    }
}

}  // namespace Kestrix
