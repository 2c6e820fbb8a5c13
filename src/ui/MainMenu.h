#pragma once
// The main menu: the hub screen with its tab bar and sub-menus that replace each
// other with a slide, over background layers that cross-fade behind them. The solo
// sub-menu is the city carousel (CityCarousel.h); a city leads to the card
// selection (CardSelection.h), which pays for the round and starts it.
//
// Sub-menus are asked for through the global MainMenuSelect event (tabs, the back
// key, the carousel); the menu answers with ActivateSubMenu while it is enabled.
//
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "base/ItemCounterSelect.h"
#include "base/MainMenuSelect.h"
#include "platform/Event.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"
#include "ui/KestrixScreen.h"
#include "ui/UIAnimator.h"
#include "ui/UITransitionController.h"

namespace Kestrix {

const char* ToString(MainMenuSelect select);

enum class MainMenuSelectBG {
    Default = 0,
    Social = 1,
    SoloA = 2,
    SoloB = 3,
    Shop = 4,
    Achievements = 5,
    Collectables = 6,
    Settings = 7,
};

// What a sub-menu switch animates.
enum class Animate { None = 0, Both = 1, Foreground = 2, Background = 3 };

class MainMenu;
class ItemCounterButton;

// The base of every sub-menu: shown through the opacity group on its node.
class SubMenu : public Component {
  public:
    MainMenuSelect SubMenuType = MainMenuSelect::Solo;
    TransitionType Transition = TransitionType::Slide;
    TransitionSlideDirection SlideDirection = TransitionSlideDirection::FromRight;

    bool Visible() const;
    void SetVisible(bool visible);
    bool Interactable() const;
    void SetInteractable(bool interactable);
    virtual void Activate() { SetInteractable(true); }
    virtual void Deactivate() { SetInteractable(false); }
    MainMenu* Menu() const;
};

// One background layer behind the sub-menus.
class SubMenuBG : public Component {
  public:
    MainMenuSelectBG subMenuBGType = MainMenuSelectBG::Default;
    Ref<Image> Picture;
    bool Visible() const;
    void SetVisible(bool visible);
};

// One tab of the tab bar.
class MainMenuButton : public Component {
  public:
    MainMenuSelect submenu = MainMenuSelect::Solo;
    std::string TextIdle, TextSelected;
    Ref<Text> Label;
    Ref<Image> Face;
    void SetSelected(bool selected);
    bool Selected() const { return _selected; }

  private:
    bool _selected = false;
};

// The header above every sub-menu: the chips and coins counters from the profile
// (the counters and the level meter are the round's own widgets).
class MainMenuHeader : public Component {
  public:
    Ref<ItemCounterButton> Chips, Coins;
    void Refresh();

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Update(float) override { Refresh(); }
};

class MainMenu : public Component {
  public:
    static constexpr const char* LOG_TAG = "[MainMenu]";

    Ref<Node> Foreground, Background;  // hold the sub-menus / the background layers
    Ref<UIAnimator> ForegroundAnimator, BackgroundAnimator;
    std::vector<Ref<MainMenuButton>> Tabs;
    Ref<Node> SocialBadge;
    Ref<Text> SocialBadgeText;

    // Collects the sub-menus, backgrounds and tabs; Solo shows (once data has loaded).
    void InitContent();
    void ActivateSubMenu(MainMenuSelect target);
    // The current sub-menu id; Solo when none.
    MainMenuSelect ActiveSubMenu() const;
    SubMenu* GetSubMenuContentByType(MainMenuSelect type) const;
    SubMenuBG* GetBackgroundByType(MainMenuSelectBG type) const;
    // The solo pair: the two layers of type SoloA and SoloB.
    const std::vector<Ref<SubMenuBG>>& SoloBackgrounds() const { return _subMenuSoloBackgrounds; }
    SubMenuBG* IncomingBackground() const { return _incomingBackground.Get(); }

    bool Interactable() const;
    void SetInteractable(bool interactable);
    // Lights the tab of `select` and no other (none for a sub-menu without a tab).
    void SelectTab(MainMenuSelect select);
    void OnTabReleased(MainMenuSelect select);
    // "click" and the options dialog.
    void OnClickOptionsButton();
    // The badge: hidden for n <= 0, "9+" above 9.
    void UpdateAlertNum(int n);
    // The badge counts the social games waiting for the player and the pending gifts;
    // with `refresh` after the profile has been updated from the backend's messages
    // (the simulated opponents' due turns played first).
    void UpdateNumActiveGames(bool refresh);
    // The social games that are not completed and wait for the player, and the gifts.
    static int NumActiveGames();
    bool Initialized() const { return _initialized; }

    static MainMenuSelectBG DefaultBackground(MainMenuSelect select);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void ChooseBackground(MainMenuSelect target, bool cityChange);
    void SlideForeground();
    void CrossFadeBackground();

    std::vector<Ref<SubMenu>> _subMenus;
    std::vector<Ref<SubMenuBG>> _backgrounds, _subMenuSoloBackgrounds;
    Ref<SubMenu> _outgoingScreen, _incomingScreen;
    Ref<SubMenuBG> _outgoingBackground, _incomingBackground;
    Animate _animateCondition = Animate::None;
    std::shared_ptr<UITransitionController> _foregroundTransition, _backgroundTransition;
    Subscription _select, _start;
    bool _initialized = false;
};

// The main menu's screen: the menu of the device's shape, the checks on arrival.
class MainMenuScreen : public KestrixScreen {
  public:
    static constexpr const char* LOG_TAG = "[MainMenuScreen]";
    static constexpr int BUILD_VERSION = 55;
    static constexpr int NO_CHIPS_LIMIT = 4;

    Ref<MainMenu> Menu;
    MainMenuScreen() { Transition = TransitionType::Slide; }
    KestrixScreenType ScreenType() const override { return KestrixScreenType::MainMenu; }

    // Queues the max-XP popup when it is due; true when queued.
    static bool ConditionallyQueueMaxXpPopup();
    // Queues the out-of-chips popup for a player with 4 chips or fewer.
    static bool ConditionallyQueueNoChipsPopup();

  protected:
    void Awake() override;

  private:
    Subscription _start, _enter;
};

// The shop as a header's item counter opens it: on the main menu its shop sub-menu
// (MainMenuSelect Shop, then ShopSelect with the page: Powers for the power-up counter,
// ChipsCoins otherwise). Elsewhere (in a round, which leaving would forfeit), or while
// the menu has no shop of its own, the shop dialog of the counter's own items: the
// power-ups, the chip packs or the coin packs.
void OpenShop(ItemCounterSelect counter);

}  // namespace Kestrix
