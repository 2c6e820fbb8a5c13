#pragma once
// DialogScreenManager: every modal message is a numbered dialog type shown through
// ShowDialog. Open dialogs form a stack; only the top one receives presses, and each
// press either runs the caller's action for that outcome or a built-in default.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Singleton.h"

namespace Kestrix {

enum class DialogScreenType {
    None = 0,
    Legal,
    Options,
    NewSocialGame,
    MessageGameExit,
    MessageNoSpins,
    MessageChests,
    MessageVideoWatched,
    NotEnoughChips,
    NotEnoughCoins,
    NotEnoughKeys,
    NoPowerups,
    NoKeys,
    ResignGame,
    SpinForChips,
    FreeElitePower2Bingos,
    RateApp2Bingos,
    RateAppFreeSpin,
    GooglePlusOne,
    XpCapReached,
    NewTitleUpgrade,
    LevelLockReached,
    PostBlackoutMessaging,
    AnalyticsConsent,
    TutorialWelcome,
    UpgradeBonusConfirmation,
    UpgradePrompt,
    OutOfChips,
    NeedMoreChips,
    ShopPowerups,
    ShopKeys,
    TutorialBlackout,
    TutorialDaubMistake,
    TutorialBingoMistake,
    TutorialHowToBingo,
    ItemTypes,
    Loading,
    CreatingGame,
    GamePaused,
    OutOfDate,
    ErrorWithServers,
    NeedToShutdown,
    TutorialCardWheel,
    ExitApp,
};

const char* ToString(DialogScreenType type);

enum class KestrixButtonType {
    MainMenuOnline = 0,
    MainMenuSolo,
    MainMenuShop,
    GameHome,
    GamePause,
    GameNextBall,
    GameBingo,
    DialogClose,
    DialogAccept,
    DialogDestructive,
    DialogCancel,
    DialogCancelNoClose,
};

// One open dialog: its type and the caller's actions for the four outcomes.
struct DialogScreen {
    using Action = std::function<void()>;
    DialogScreenType Type = DialogScreenType::None;
    Action AcceptPressed, CancelPressed, ClosePressed, DestructiveCancelPressed;
    std::map<std::string, std::string> StringReplace;
    bool Open = true;
};

class DialogScreenManager : public ProcessWide<DialogScreenManager> {
  public:
    static constexpr const char* LOG_TAG = "DIALOG_SCREEN_MANAGER";
    using Action = DialogScreen::Action;

    std::shared_ptr<DialogScreen> ShowDialog(DialogScreenType screenType, Action acceptPressed = {},
                                             Action cancelPressed = {},
                                             std::map<std::string, std::string> stringReplace = {},
                                             Action destructiveCancelPressed = {},
                                             Action closePressed = {});
    // The top dialog, or nullptr.
    std::shared_ptr<DialogScreen> GetActiveDialog() const;
    // A press on the top dialog's button of that kind (after the "click" sound).
    void OnDialogButtonClick(KestrixButtonType buttonType);
    void CloseDialog();
    size_t OpenCount() const { return _activeDialogScreens.size(); }

  private:
    void DefaultDestructive(DialogScreenType type);
    void DefaultCancel(DialogScreenType type);

    std::vector<std::shared_ptr<DialogScreen>> _activeDialogScreens;
};

}  // namespace Kestrix
