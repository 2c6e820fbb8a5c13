#pragma once
// The dialog views: DialogScreen, the base of every modal dialog, its buttons and
// the dialog kinds the catalogue uses (one template per kind).
//
// A dialog is a full-screen object: Background dims the screen and takes every tap
// that misses the panel, DialogWindow is the panel. Both have their own UIAnimator;
// the intro pops the panel in and fades the dimming up, the outro plays them
// backwards and destroys the dialog when the panel's outro ends. Buttons report
// presses through their ClickDelegate (the dialog manager's press handler).
//
// Thread safety: main thread only; image loads complete later on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Components.h"
#include "ui/KestrixScreen.h"
#include "ui/UIAnimator.h"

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

// The kinds of dialog, one template each.
enum class DialogKind {
    Message,
    MessageImage,
    Image,
    SimpleMessage,
    NewSocialGame,
    Options,
    Legal,
    ItemTypes,
    LoadingOverlay,
    SpinForChips,
    Shop,
};

class KestrixButton {
  public:
    using ButtonClickDelegate = std::function<void(KestrixButtonType)>;
};

// A catalogue button: a label and one of three sprite pairs chosen by its type.
class DialogButton : public Component {
  public:
    static constexpr const char* LOG_TAG = "DialogButton";
    Ref<Text> TextObject;
    std::string AcceptSpriteIdle, AcceptSpritePressed, CancelSpriteIdle, CancelSpritePressed,
        DestructiveSpriteIdle, DestructiveSpritePressed;
    KestrixButton::ButtonClickDelegate ClickDelegate;

    KestrixButtonType ButtonType() const { return _buttonType; }
    // Picks the sprite pair of `type` (cancel, destructive, accept; others keep the look).
    void SetButtonType(KestrixButtonType type);
    void SetLabel(const std::string& label);
    void OnClick();

  protected:
    void Awake() override;

  private:
    bool Complete() const;
    KestrixButtonType _buttonType = KestrixButtonType::DialogAccept;
};

class DialogScreen : public KestrixScreen {
  public:
    static constexpr const char* LOG_TAG = "DialogScreen";
    static constexpr float INTRO_OUTRO_SPEED = 4.0f;
    static constexpr float BACKGROUND_ALPHA = 0.8f;
    using Action = std::function<void()>;
    using ButtonTemplate = std::function<std::shared_ptr<Node>()>;

    Ref<Node> DialogWindow, Background;
    Ref<Node> ButtonContainer;  // kinds with catalogue buttons
    ButtonTemplate ButtonPrefab;
    Ref<Node> CloseButton;  // the dialog's own close control, if it has one
    KestrixButton::ButtonClickDelegate CloseButtonClickDelegate;
    DialogScreenType Type = DialogScreenType::None;
    Action AcceptPressed, CancelPressed, ClosePressed, DestructiveCancelPressed;

    KestrixScreenType ScreenType() const override { return KestrixScreenType::ModalDialog; }
    virtual DialogKind Kind() const = 0;

    virtual void PlayIntro();
    virtual void PlayOutro();
    // What the close control, the back key and a loading overlay's owner call; nothing
    // while the dialog cannot be closed.
    void OnClickCloseButton();
    virtual bool CanClose() const { return true; }

    // Adds a catalogue button (in order) wired to `onClick`.
    DialogButton* AddButton(KestrixButtonType type, const std::string& label,
                            KestrixButton::ButtonClickDelegate onClick);
    // Destroys the buttons this dialog created, clearing their handlers first.
    void DestroyButtons();
    // The button of that kind (catalogue button or the close control), or nullptr.
    Node* ButtonNode(KestrixButtonType type) const;
    size_t ButtonCount() const { return _messageDialogButtonList.size(); }
    // The intro has finished and the outro not begun: the panel is in place.
    bool Shown() const { return _shown; }
    bool Closing() const { return _closing; }

  protected:
    void Awake() override;
    // The dimming's opacity at full intro (0: a clear background that still takes taps).
    virtual float BackgroundAlpha() const { return BACKGROUND_ALPHA; }
    void HookAnimators();
    // The panel is in place (or no longer): a dialog that dims is then the scene's
    // cover, and the decoration it dims holds still (Scene::AddCover).
    void SetShown(bool shown);
    void DestroySelf();

    std::vector<Ref<DialogButton>> _messageDialogButtonList;
    bool _shown = false, _closing = false;
};

// Shared by the kinds that show a title and a text.
void SetText(const Ref<Text>& field, const std::string& text);

class MessageDialogScreen : public DialogScreen {
  public:
    Ref<Text> DialogTitle, DialogText;
    Ref<Node> Scrim;
    DialogKind Kind() const override { return DialogKind::Message; }
    void Populate(const std::string& title, const std::string& text, bool scrim);

  protected:
    float BackgroundAlpha() const override { return _scrim ? BACKGROUND_ALPHA : 0.0f; }

  private:
    bool _scrim = true;
};

// The image kinds load their picture by name before they become visible.
class ImageLoadingDialog : public DialogScreen {
  public:
    Ref<Image> DialogImage;

  protected:
    // Loads `image`; `loaded` runs once it is in place. A failure is logged with
    // `tag` and the dialog stays invisible.
    void LoadImage(const std::string& tag, const std::string& image, Action loaded);
};

class MessageImageDialogScreen : public ImageLoadingDialog {
  public:
    Ref<Text> DialogTitle, DialogText;
    DialogKind Kind() const override { return DialogKind::MessageImage; }
    void Populate(const std::string& title, const std::string& text, const std::string& image,
                  Action loaded);
};

class ImageDialogScreen : public ImageLoadingDialog {
  public:
    Ref<Text> DialogTitle;
    // Over the picture's button: its label in the interface language (empty: none).
    Ref<Text> DialogImageCaption;
    DialogKind Kind() const override { return DialogKind::Image; }
    void Populate(const std::string& title, const std::string& caption, const std::string& image,
                  Action loaded);
};

class SimpleMessageDialogScreen : public DialogScreen {
  public:
    Ref<Text> DialogText;
    DialogKind Kind() const override { return DialogKind::SimpleMessage; }
    void Populate(const std::string& text);
};

// The opponent a new social game was matched with.
struct SocialOpponent {
    std::string Name;
    std::string Picture;           // asset name of the profile picture; empty: none
    int64_t LastLoginSeconds = 0;  // UTC seconds of the opponent's last login
};

class NewSocialGameDialogScreen : public DialogScreen {
  public:
    Ref<Text> DialogTitle, DialogText, DialogSubText;
    Ref<Image> DialogImage;
    Ref<Node> NoProfileImage;
    DialogKind Kind() const override { return DialogKind::NewSocialGame; }
    void Populate(const std::string& title, const std::string& text, const std::string& subText,
                  const std::string& picture);
};

class OptionsDialogScreen : public DialogScreen {
  public:
    Ref<Text> AchievementsButtonText, CollectablesButtonText, SettingsButtonText;
    // The option buttons' choices (the main menu's sub-menus), run after closing.
    std::function<void(int option)> OptionChosen;
    DialogKind Kind() const override { return DialogKind::Options; }
    void Populate();
};

// A vertical list that the finger drags inside its masked rectangle, and that the
// mouse wheel scrolls while the pointer reaches it.
class ScrollList : public Component {
  public:
    Ref<Node> Content;
    void ScrollToTop();
    float Offset() const { return _offset; }
    void ScrollBy(float dy);

  protected:
    void Start() override;

  private:
    float MaxOffset() const;
    Subscription _pressed, _moved, _released, _wheeled;
    bool _dragging = false;
    float _lastY = 0, _offset = 0;
};

class LegalDialogScreen : public DialogScreen {
  public:
    static constexpr const char* LICENSE_RESOURCE = "Strings/license";
    Ref<Node> TermsButton;
    Ref<ScrollList> ItemScrollList;
    Ref<Text> LicenseText;
    Action TermsPressed;  // opens the terms page
    DialogKind Kind() const override { return DialogKind::Legal; }
    void Populate(const std::string& licenseText);
};

class ItemTypesDialogScreen : public DialogScreen {
  public:
    using RowTemplate = std::function<std::shared_ptr<Node>()>;
    Ref<Text> DialogTitle;
    RowTemplate Item;
    Ref<ScrollList> ItemScrollList;
    DialogKind Kind() const override { return DialogKind::ItemTypes; }
    void Populate(const std::string& title);
    static const std::vector<std::string>& PowerupOrder();
};

class LoadingOverlay : public DialogScreen {
  public:
    Ref<Text> MessageText;
    Ref<UIAnimator> BackgroundAnimator, ContentAnimator, BallAnimator;
    DialogKind Kind() const override { return DialogKind::LoadingOverlay; }
    void Populate(const std::string& message);
    void PlayIntro() override;
    void PlayOutro() override;

  protected:
    void Awake() override;

  private:
    void PulseBalls(UIAnimator& balls);
};

// The economy's kinds: SpinForChipsDialogScreen and ShopDialogScreen (economy/).

}  // namespace Kestrix
