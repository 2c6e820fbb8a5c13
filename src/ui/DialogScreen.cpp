/*
 * Runs the dialogs: their buttons, their entrance and exit, and the filling of each kind with its
 * texts and pictures. A dialog is populated and given buttons, PlayIntro starts its animators, and
 * the end of the window's intro marks it shown; PlayOutro reverses this and destroys the node once
 * the window's outro ends. Clicks travel from the platform button through DialogButton to a
 * delegate set by the owner. Callbacks that outlive a call hold a Ref to their object and check it
 * first, since the dialog may be gone by then. The loading overlay replaces the entrance and exit
 * with its own.
 */
#include "ui/DialogScreen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/scene/Scene.h"
#include "ui/Localization.h"

namespace Kestrix {

// The names are looked up by numeric value, so their order has to follow the enum. A value below 0
// or above 43 gives "?" and does not read outside the array.
const char* ToString(DialogScreenType type) {
    static const char* NAMES[] = {"None",
                                  "Legal",
                                  "Options",
                                  "NewSocialGame",
                                  "MessageGameExit",
                                  "MessageNoSpins",
                                  "MessageChests",
                                  "MessageVideoWatched",
                                  "NotEnoughChips",
                                  "NotEnoughCoins",
                                  "NotEnoughKeys",
                                  "NoPowerups",
                                  "NoKeys",
                                  "ResignGame",
                                  "SpinForChips",
                                  "FreeElitePower2Bingos",
                                  "RateApp2Bingos",
                                  "RateAppFreeSpin",
                                  "GooglePlusOne",
                                  "XpCapReached",
                                  "NewTitleUpgrade",
                                  "LevelLockReached",
                                  "PostBlackoutMessaging",
                                  "AnalyticsConsent",
                                  "TutorialWelcome",
                                  "UpgradeBonusConfirmation",
                                  "UpgradePrompt",
                                  "OutOfChips",
                                  "NeedMoreChips",
                                  "ShopPowerups",
                                  "ShopKeys",
                                  "TutorialBlackout",
                                  "TutorialDaubMistake",
                                  "TutorialBingoMistake",
                                  "TutorialHowToBingo",
                                  "ItemTypes",
                                  "Loading",
                                  "CreatingGame",
                                  "GamePaused",
                                  "OutOfDate",
                                  "ErrorWithServers",
                                  "NeedToShutdown",
                                  "TutorialCardWheel",
                                  "ExitApp"};
    const int index = static_cast<int>(type);
    return index >= 0 && index < static_cast<int>(std::size(NAMES)) ? NAMES[index] : "?";
}

// A field that is not set is skipped, so the Populate methods can be used on a layout that lacks
// some of its texts.
void SetText(const Ref<Text>& field, const std::string& text) {
    if (Text* t = field.Get()) t->text = text;
}

// ---- DialogButton ----------------------------------------------------------------

void DialogButton::Awake() {
    if (auto* button = GetNode().GetComponent<Button>()) {
        Ref<DialogButton> self = this;
        button->onClick = [self] {
            if (DialogButton* b = self.Get()) b->OnClick();
        };
    }
}

// All three pairs of sprites are required, not just the pair for one type, because SetButtonType
// may be called with any of them.
bool DialogButton::Complete() const {
    return TextObject && !AcceptSpriteIdle.empty() && !AcceptSpritePressed.empty() &&
           !CancelSpriteIdle.empty() && !CancelSpritePressed.empty() &&
           !DestructiveSpriteIdle.empty() && !DestructiveSpritePressed.empty();
}

// Picks the look from the type and remembers the type for OnClick. On an incomplete button nothing
// changes, not even the stored type.
void DialogButton::SetButtonType(KestrixButtonType type) {
    if (!Complete()) {
        Log::Error(std::string("[") + LOG_TAG + "] " + GetNode().Name() +
                   " lacks its text object or one of its sprites");
        return;
    }
    // Stored before the switch, so a type without a look of its own keeps the present sprites but
    // is still the one reported on a click.
    _buttonType = type;
    const std::string* idle = nullptr;
    const std::string* pressed = nullptr;
    switch (type) {
        case KestrixButtonType::DialogCancel:
        case KestrixButtonType::DialogCancelNoClose:
            idle = &CancelSpriteIdle, pressed = &CancelSpritePressed;
            break;
        case KestrixButtonType::DialogDestructive:
            idle = &DestructiveSpriteIdle, pressed = &DestructiveSpritePressed;
            break;
        case KestrixButtonType::DialogAccept:
            idle = &AcceptSpriteIdle, pressed = &AcceptSpritePressed;
            break;
        default:
            return;
    }
    // The image gets the idle sprite directly, so the new look does not wait for the button's next
    // change of state.
    if (auto* image = GetNode().GetComponent<Image>()) image->sprite = *idle;
    if (auto* button = GetNode().GetComponent<Button>()) {
        button->normalSprite = *idle;
        button->pressedSprite = *pressed;
    }
}

void DialogButton::SetLabel(const std::string& label) {
    if (Text* text = TextObject.Get()) text->text = label;
}

void DialogButton::OnClick() {
    // Calls a copy of the delegate. The handler may run DestroyButtons, which clears
    // ClickDelegate, and the function being executed must not be destroyed under it.
    if (auto click = ClickDelegate) click(_buttonType);
}

// ---- DialogScreen ----------------------------------------------------------------

void DialogScreen::Awake() {
    Transition = TransitionType::None;
}

// Assigns the animator callbacks; calling it again simply replaces them, which is why both
// PlayIntro and PlayOutro can do so.
void DialogScreen::HookAnimators() {
    Ref<DialogScreen> self = this;
    if (Node* window = DialogWindow.Get()) {
        if (auto* animator = window->GetComponent<UIAnimator>()) {
            animator->IntroSpeed = animator->OutroSpeed = INTRO_OUTRO_SPEED;
            animator->OnUpdateProgress = [](UIAnimator& a) {
                // Sizes in steps of 1/16: the pictures and texts of each of the few
                // steps are drawn once and reused by every later entrance.
                const float s = std::round(a.Scale * 16) / 16;
                // With a Scale of 0.53 the product is 8.48, which rounds to 8, so the window is
                // drawn at 8/16 = 0.5.
                a.GetNode().scale = {s, s};
            };
            animator->OnNotifyIntroComplete = [self](UIAnimator&) {
                // The closing check matters when a dialog is dismissed during its entrance: a late
                // intro notice would otherwise mark it shown again after PlayOutro had hidden it.
                if (DialogScreen* dialog = self.Get(); dialog && !dialog->_closing)
                    dialog->SetShown(true);
            };
            animator->OnNotifyOutroComplete = [self](UIAnimator&) {
                if (DialogScreen* dialog = self.Get()) dialog->DestroySelf();
            };
        }
    }
    if (Node* background = Background.Get()) {
        if (auto* animator = background->GetComponent<UIAnimator>()) {
            animator->IntroSpeed = animator->OutroSpeed = INTRO_OUTRO_SPEED;
            // Read once and captured by value. A later change of BackgroundAlpha() takes effect
            // only when the animators are hooked again.
            const float alpha = BackgroundAlpha();
            animator->OnUpdateProgress = [alpha](UIAnimator& a) {
                if (auto* image = a.GetNode().GetComponent<Image>())
                    image->color = {0, 0, 0, a.Alpha * alpha};
            };
        }
    }
}

// Hooks before triggering, so the callbacks are in place for the first update. The dialog is not
// marked shown here; that waits for the window's intro to finish.
void DialogScreen::PlayIntro() {
    HookAnimators();
    for (Ref<Node>* part : {&Background, &DialogWindow}) {
        Node* node = part->Get();
        auto* animator = node ? node->GetComponent<UIAnimator>() : nullptr;
        if (animator) animator->TriggerIntro(0);
    }
}

void DialogScreen::PlayOutro() {
    // Withdrawn from the scene's covers at the start of the exit, so what lies behind is no longer
    // treated as covered while the window leaves.
    SetShown(false);
    _closing = true;
    Node* window = DialogWindow.Get();
    auto* windowAnimator = window ? window->GetComponent<UIAnimator>() : nullptr;
    // The window's outro notice is what destroys the dialog. Without an animator it would never
    // come, so the dialog goes at once.
    if (!windowAnimator) {
        DestroySelf();
        return;
    }
    // Hooked again so that the destroying callback is present even if PlayIntro was not called.
    HookAnimators();
    if (Node* background = Background.Get()) {
        if (auto* animator = background->GetComponent<UIAnimator>()) animator->TriggerOutro();
    }
    // Only the window's outro is waited for; the background's has no completion callback and ends
    // with the dialog at the latest.
    windowAnimator->TriggerOutro();
}

// The flag is recorded in any case, but a dialog with a clear background does not become a cover.
// BackgroundAlpha() must not fall to 0 between showing and hiding, because the early return would
// then skip RemoveCover.
void DialogScreen::SetShown(bool shown) {
    _shown = shown;
    Scene* scene = Scene::TryInstance();
    if (!scene || BackgroundAlpha() <= 0) return;
    if (shown) {
        scene->AddCover(GetNode());
    } else {
        scene->RemoveCover(GetNode());
    }
}

void DialogScreen::DestroySelf() {
    Node::Destroy(&GetNode());
}

// Only reports the click as DialogClose. Starting the outro is up to the delegate, and without one
// the click has no effect.
void DialogScreen::OnClickCloseButton() {
    if (!CanClose()) return;
    if (auto close = CloseButtonClickDelegate) close(KestrixButtonType::DialogClose);
}

// Creates a button from the template, hands its node to the container and lays out the row again.
// The container owns the node; the returned pointer is for immediate use, and null means that a
// part was missing.
DialogButton* DialogScreen::AddButton(KestrixButtonType type, const std::string& label,
                                      KestrixButton::ButtonClickDelegate onClick) {
    Node* container = ButtonContainer.Get();
    auto node = ButtonPrefab ? ButtonPrefab() : nullptr;
    if (!container || !node) {
        Log::Error(std::string("[") + LOG_TAG + "] " + ToString(Type) +
                   ": no button container or button template");
        return nullptr;
    }
    // The name carries the numeric type, so two buttons of one type share a name.
    node->SetName("Button_" + std::to_string(static_cast<int>(type)));
    Node& placed = container->AddChild(std::move(node));
    auto* button = placed.GetComponent<DialogButton>();
    if (!button) return nullptr;
    button->SetButtonType(type);
    button->SetLabel(label);
    button->ClickDelegate = std::move(onClick);
    _messageDialogButtonList.emplace_back(button);
    // Side by side, centred in the container.
    const auto& children = container->Children();
    const float gap = 28;
    // Starting at minus one gap cancels the extra gap the loop adds after the last child. Two
    // buttons 200 wide give -28 + 228 + 228 = 428, so x starts at -214 and the centres fall at
    // -114 and 114.
    float total = -gap;
    for (const auto& child : children) total += child->size.x + gap;
    float x = -total / 2;
    for (const auto& child : children) {
        child->position = {x + child->size.x / 2, 0};
        x += child->size.x + gap;
    }
    return button;
}

void DialogScreen::DestroyButtons() {
    for (auto& ref : _messageDialogButtonList) {
        if (DialogButton* button = ref.Get()) {
            // The delegate is cleared before the node is destroyed, so a click still on its way to
            // this button no longer reaches the owner.
            button->ClickDelegate = nullptr;
            if (auto* b = button->GetNode().GetComponent<Button>()) b->onClick = nullptr;
            Node::Destroy(&button->GetNode());
        }
    }
    _messageDialogButtonList.clear();
}

// The close button is a fixed part of the dialog and not in the list, hence its own case. Among
// several buttons of one type the first one added is returned.
Node* DialogScreen::ButtonNode(KestrixButtonType type) const {
    if (type == KestrixButtonType::DialogClose) return CloseButton.Get();
    for (const auto& ref : _messageDialogButtonList) {
        DialogButton* button = ref.Get();
        if (button && button->ButtonType() == type) return &button->GetNode();
    }
    return nullptr;
}

// ---- the kinds ---------------------------------------------------------------------

void MessageDialogScreen::Populate(const std::string& title, const std::string& text, bool scrim) {
    SetText(DialogTitle, title);
    SetText(DialogText, text);
    // Without the scrim the background stays clear but still takes the taps.
    _scrim = scrim;
}

// Requests the sprite and sets it from the callback. The loaded action runs only on success and
// only while the dialog exists, so a caller must not rely on it as a sign that loading has ended.
void ImageLoadingDialog::LoadImage(const std::string& tag, const std::string& image,
                                   Action loaded) {
    AssetStore* assets = AssetStore::TryInstance();
    if (!assets) {
        Log::Error(tag + " Loading image " + image + " failed");
        return;
    }
    Ref<ImageLoadingDialog> self = this;
    assets->LoadSprite(image, [self, tag, image, loaded = std::move(loaded)](bool ok) {
        ImageLoadingDialog* dialog = self.Get();
        if (!dialog) return;
        if (!ok) {
            Log::Error(tag + " Loading image " + image + " failed");
            return;
        }
        if (Image* picture = dialog->DialogImage.Get()) picture->sprite = image;
        if (loaded) loaded();
    });
}

void MessageImageDialogScreen::Populate(const std::string& title, const std::string& text,
                                        const std::string& image, Action loaded) {
    // The texts are set right away and do not wait for the picture, so a failed load still leaves
    // a readable dialog.
    SetText(DialogTitle, title);
    SetText(DialogText, text);
    LoadImage("[MessageImageDialogScreen]", image, std::move(loaded));
}

void ImageDialogScreen::Populate(const std::string& title, const std::string& caption,
                                 const std::string& image, Action loaded) {
    SetText(DialogTitle, title);
    SetText(DialogImageCaption, caption);
    LoadImage("[ImageDialogScreen]", image, std::move(loaded));
}

void SimpleMessageDialogScreen::Populate(const std::string& text) {
    SetText(DialogText, text);
}

void NewSocialGameDialogScreen::Populate(const std::string& title, const std::string& text,
                                         const std::string& subText, const std::string& picture) {
    SetText(DialogTitle, title);
    SetText(DialogText, text);
    SetText(DialogSubText, subText);
    const bool hasPicture = !picture.empty();
    if (Image* image = DialogImage.Get()) {
        image->sprite = picture;
        // The picture and the NoProfileImage node are switched in opposite ways, so only one of
        // them is active. An empty picture name selects the latter.
        image->GetNode().SetActive(hasPicture);
    }
    if (Node* none = NoProfileImage.Get()) none->SetActive(!hasPicture);
}

// ---- scroll lists ------------------------------------------------------------------

void ScrollList::Start() {
    Scene* scene = Scene::TryInstance();
    if (!scene) return;
    Ref<ScrollList> self = this;
    _pressed = scene->PointerPressed.Subscribe([self](Vec2 p) {
        ScrollList* list = self.Get();
        if (!list || !list->GetNode().ActiveInHierarchy() || !list->GetNode().ContainsWorldPoint(p))
            return;
        list->_dragging = true;
        list->_lastY = p.y;
    });
    _moved = scene->PointerMoved.Subscribe([self](Vec2 p) {
        ScrollList* list = self.Get();
        if (!list || !list->_dragging) return;
        // Moving the pointer from y 300 to 280 scrolls by 20, so the content follows the finger.
        // The last position is updated each time, as ScrollBy takes a step and not a total.
        list->ScrollBy(list->_lastY - p.y);
        list->_lastY = p.y;
    });
    _released = scene->PointerReleased.Subscribe([self](Vec2) {
        if (ScrollList* list = self.Get()) list->_dragging = false;
    });
    _wheeled = scene->PointerWheeled.Subscribe([self, scene](Vec2 p, float dy) {
        if (ScrollList* list = self.Get(); list && scene->Reaches(list->GetNode(), p))
            list->ScrollBy(dy);
    });
}

float ScrollList::MaxOffset() const {
    const Node* content = Content.Get();
    if (!content) return 0;
    // Content of 1000 in a list of 400 can scroll by 600. Content shorter than the list gives 0
    // and not a negative number, which also keeps the upper bound of the clamp in ScrollBy from
    // falling below the lower one.
    return std::max(0.0f, content->size.y - GetNode().size.y);
}

void ScrollList::ScrollBy(float dy) {
    Node* content = Content.Get();
    if (!content) return;
    _offset = std::clamp(_offset + dy, 0.0f, MaxOffset());
    // The content hangs from the list's top edge.
    content->position.y = GetNode().RectMin().y - content->RectMin().y - _offset;
}

void ScrollList::ScrollToTop() {
    // The call with 0 is not idle: it places the content anew from the current sizes, so this has
    // to run after the content's height is set.
    _offset = 0;
    ScrollBy(0);
}

void LegalDialogScreen::Populate(const std::string& licenseText) {
    SetText(LicenseText, licenseText);
    Text* text = LicenseText.Get();
    ScrollList* list = ItemScrollList.Get();
    Node* content = list ? list->Content.Get() : nullptr;
    if (text && content) {
        // The text's height, from the lines it wraps into (bold letters average a
        // little over half the font size in width), so the list scrolls exactly to its end.
        const float perLine = std::max(1.0f, text->GetNode().size.x / (text->fontSize * 0.62f));
        float lines = 0;
        size_t start = 0;
        while (start <= licenseText.size()) {
            size_t end = licenseText.find('\n', start);
            if (end == std::string::npos) end = licenseText.size();
            // With 50 letters to a line, a paragraph of 120 bytes takes ceil(2.4) = 3 lines. A
            // blank one still counts as 1. Length is in bytes, so letters stored in several bytes
            // make the estimate larger.
            lines += std::max(1.0f, std::ceil(static_cast<float>(end - start) / perLine));
            // Steps over the line break. After the last paragraph this is one past the size, which
            // ends the loop; an empty text therefore counts as one line.
            start = end + 1;
        }
        const float height = lines * text->fontSize * 1.25f + 20;
        text->GetNode().size.y = height;
        // At least as tall as the list, so a short text does not scroll.
        content->size.y = std::max(height, list->GetNode().size.y);
        // Puts the top of the text at the top of the content. For a content height of 400 and a
        // text height of 120 the centre is at -200 + 60 = -140.
        text->GetNode().position.y = -content->size.y / 2 + height / 2;
    }
    if (list) list->ScrollToTop();
}

// Each id also forms an icon path and two localization keys in Populate, so a new one needs a
// "powerups/" picture and texts ending in "_name" and "_description".
const std::vector<std::string>& ItemTypesDialogScreen::PowerupOrder() {
    static const std::vector<std::string> ORDER = {"instant_bingo", "daub4",        "daub3",
                                                   "daub2",         "daub1",        "spotlight",
                                                   "freeze",        "double_coins", "give_chest"};
    return ORDER;
}

void OptionsDialogScreen::Populate() {
    SetText(AchievementsButtonText, Localization::Get("menu", "achievements"));
    SetText(CollectablesButtonText, Localization::Get("menu", "collectables"));
    SetText(SettingsButtonText, Localization::Get("menu", "settings"));
}

void ItemTypesDialogScreen::Populate(const std::string& title) {
    SetText(DialogTitle, title);
    ScrollList* list = ItemScrollList.Get();
    Node* content = list ? list->Content.Get() : nullptr;
    if (!content || !Item) return;
    struct Row {
        std::string icon, name, description;
    };
    std::vector<Row> rows;
    for (const std::string& id : PowerupOrder()) {
        rows.push_back({"powerups/" + id, Localization::Get("powers", id + "_name"),
                        Localization::Get("powers", id + "_description")});
    }
    rows.push_back({"shop_screen/time_extender", Localization::Get("help", "time_extension"),
                    Localization::Get("help", "extenders")});
    rows.push_back({"slots/keys_icon", Localization::Get("help", "keys"),
                    Localization::Get("help", "chests")});
    const float pitch = 104;
    content->size.y = pitch * static_cast<float>(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        auto node = Item();
        if (!node) return;
        node->SetName("Item_" + std::to_string(i));
        // The 9 powerups and 2 further rows make 11, so the content is 1144 high. The first row is
        // centred at -572 + 52 = -520 and the last at 520.
        node->position = {0, -content->size.y / 2 + pitch * (static_cast<float>(i) + 0.5f)};
        Node& row = content->AddChild(std::move(node));
        // The parts of a row are found by name. If the template names one differently, that part
        // keeps its own content.
        if (Node* icon = row.Find("Icon")) {
            if (auto* image = icon->GetComponent<Image>()) image->sprite = rows[i].icon;
        }
        if (Node* name = row.Find("Name")) {
            if (auto* text = name->GetComponent<Text>()) text->text = rows[i].name;
        }
        if (Node* description = row.Find("Description")) {
            if (auto* text = description->GetComponent<Text>()) text->text = rows[i].description;
        }
    }
    list->ScrollToTop();
}

// ---- the loading overlay -----------------------------------------------------------

void LoadingOverlay::Awake() {
    DialogScreen::Awake();
    // The background starts clear and the content at zero alpha, so nothing of the overlay flashes
    // up before the animators deliver their first update.
    if (Node* background = Background.Get()) {
        if (auto* image = background->GetComponent<Image>()) image->color = {0, 0, 0, 0};
    }
    if (Node* content = DialogWindow.Get()) {
        content->scale = {1.5f, 1.5f};
        if (auto* group = content->GetComponent<CanvasGroup>()) group->alpha = 0;
    }
}

void LoadingOverlay::Populate(const std::string& message) {
    SetText(MessageText, message);
}

// Makes the balls swell one after the other. Each is shifted by an equal share of the cycle, so
// with 4 balls and a cycle of 1 the offsets are 0, 0.25, 0.5 and 0.75.
void LoadingOverlay::PulseBalls(UIAnimator& balls) {
    const auto& children = balls.GetNode().Children();
    const float n = static_cast<float>(children.size());
    // A speed of 0 would divide by zero, so the cycle falls back to 1.
    const float cycle = balls.OutroSpeed > 0 ? 1.0f / balls.OutroSpeed : 1.0f;
    for (size_t i = 0; i < children.size(); ++i) {
        const float phase = balls.Scale + static_cast<float>(i) * cycle / n;
        // The sine is first mapped from -1..1 to 0..1, so the size swings between 1 and 3.5, with
        // 2.25 at phase 0.
        const float s =
            1 + 2.5f * (std::sin(2 * std::numbers::pi_v<float> * phase / cycle) + 1) / 2;
        children[i]->scale = {s, s};
    }
}

void LoadingOverlay::PlayIntro() {
    // Counts as shown from the first moment, unlike the other dialogs, which wait for the end of
    // their intro.
    SetShown(true);
    Ref<LoadingOverlay> self = this;
    if (UIAnimator* background = BackgroundAnimator.Get()) {
        background->OnUpdateProgress = [](UIAnimator& a) {
            if (auto* image = a.GetNode().GetComponent<Image>())
                image->color = {0, 0, 0, a.Alpha * 0.5f};
        };
        background->TriggerIntro(0);
    }
    if (UIAnimator* content = ContentAnimator.Get()) {
        content->OnUpdateProgress = [](UIAnimator& a) {
            // A Scale of 0 draws the content at 1 and a Scale of 1 at 2.5, while the alpha passes
            // through unchanged.
            const float s = 1 + 1.5f * a.Scale;
            a.GetNode().scale = {s, s};
            if (auto* group = a.GetNode().GetComponent<CanvasGroup>()) group->alpha = a.Alpha;
        };
        content->OnNotifyOutroComplete = [self](UIAnimator&) {
            if (LoadingOverlay* overlay = self.Get()) overlay->DestroySelf();
        };
        content->TriggerIntro(0);
    }
    if (UIAnimator* balls = BallAnimator.Get()) {
        balls->OnUpdateProgress = [self](UIAnimator& a) {
            if (LoadingOverlay* overlay = self.Get()) overlay->PulseBalls(a);
        };
        // Round and round: each finished cycle starts the next.
        balls->OnNotifyOutroComplete = [](UIAnimator& a) { a.TriggerOutro(); };
        // The pulse runs on the outro alone, because that is the notice which restarts it.
        balls->TriggerOutro();
    }
}

// Relies on PlayIntro having run, since the callback that destroys the overlay is assigned there
// and not again here. Without a content animator the overlay is destroyed directly.
void LoadingOverlay::PlayOutro() {
    SetShown(false);
    _closing = true;
    UIAnimator* content = ContentAnimator.Get();
    if (!content) {
        DestroySelf();
        return;
    }
    if (UIAnimator* background = BackgroundAnimator.Get()) background->TriggerOutro();
    content->TriggerOutro();
}

}  // namespace Kestrix
