/*
 * Builds the interface's node trees in code: the root canvas with its layers, the intro screen,
 * the toast, the debug console and the dialogs. Install puts the permanent tree together,
 * registers one builder per dialog kind and finally hands the screen holder to ScreenManager.
 * Dialogs are built later, on demand, through BuildDialog; most share the frame from
 * MakeDialogFrame, add their own contents and have FinishDialog attach the component. Sizes are in
 * reference canvas units, y grows downwards, and a child's position is the centre of its rectangle
 * unless its pivot is changed.
 */
#include "ui/ShellTemplates.h"

#include "backend/Global.h"
#include "economy/EconomyTemplates.h"
#include "platform/Log.h"
#include "platform/scene/Components.h"
#include "results/ResultsTemplates.h"
#include "round/RoundTemplates.h"
#include "tutorial/TutorialTemplates.h"
#include "ui/DebugOutput.h"
#include "ui/DialogScreenManager.h"
#include "ui/IntroScreen.h"
#include "ui/LayoutHelpers.h"
#include "ui/Localization.h"
#include "ui/MainMenuTemplates.h"
#include "ui/ParticleEffects.h"
#include "ui/RootCanvas.h"
#include "ui/SafeArea.h"
#include "ui/ScreenManager.h"
#include "ui/SocialTemplates.h"
#include "ui/ToastNotification.h"

namespace Kestrix {
namespace {

using Layout::Child;
using Layout::GOLD;
using Layout::Label;
using Layout::LILAC;
using Layout::PAPER;
using Layout::Picture;

UIAnimator& Animator(Node& node, std::shared_ptr<const UIAnimatorCurves> curves) {
    auto& animator = node.AddComponent<UIAnimator>();
    animator.Curves = std::move(curves);
    return animator;
}

using Frame = ShellTemplates::DialogFrame;

Frame MakeFrame(bool tablet, Vec2 panel, bool closeControl, bool buttonRow) {
    return ShellTemplates::MakeDialogFrame(tablet, panel, closeControl, buttonRow);
}

// One line near the window's top edge. The default width keeps clear of the close button: on a 780
// wide panel the title is 610 wide and ends at x = 305, while the button begins at 390 - 30 - 32 =
// 328.
Text& Title(Node& window, Vec2 panel, float width = 0) {
    Node& node = Child(window, "DialogTitle", {0, -panel.y / 2 + 62},
                       {width > 0 ? width : panel.x - 170, 64});
    Text& title = Label(node, "", 40, GOLD);
    title.wrap = false;
    return title;
}

// The callers' lambdas capture local variables by reference, so `extra` has to be run before the
// builder returns and must not be stored.
template <class T, class Extra>
std::shared_ptr<Node> Finish(Frame& f, Extra&& extra) {
    return ShellTemplates::FinishDialog<T>(f, std::forward<Extra>(extra));
}

std::shared_ptr<Node> BuildMessage(bool tablet) {
    const Vec2 panel{780, 440};
    Frame f = MakeFrame(tablet, panel, true, true);
    Text& title = Title(*f.window, panel);
    // Fits between title and buttons: the title ends at y = -126, the text spans -116 to 84, and
    // the button row starts at 220 - 70 - 42 = 108. A taller text or a lower panel uses up these
    // gaps.
    Text& text = Label(Child(*f.window, "DialogText", {0, -16}, {panel.x - 100, 200}), "", 30);
    return Finish<MessageDialogScreen>(f, [&](MessageDialogScreen& d) {
        d.DialogTitle = &title;
        d.DialogText = &text;
        d.Scrim = f.background;
    });
}

std::shared_ptr<Node> BuildMessageImage(bool tablet) {
    const Vec2 panel{840, 460};
    Frame f = MakeFrame(tablet, panel, true, true);
    Text& title = Title(*f.window, panel);
    // Placed from the panel's left edge: -420 + 160 = -260 is the picture's centre, and the text
    // takes the space to its right.
    Node& imageNode = Child(*f.window, "DialogImage", {-panel.x / 2 + 160, -12}, {224, 168});
    Image& image = Picture(imageNode, "");
    Text& text = Label(Child(*f.window, "DialogText", {110, -12}, {520, 210}), "", 28);
    return Finish<MessageImageDialogScreen>(f, [&](MessageImageDialogScreen& d) {
        d.DialogTitle = &title;
        d.DialogText = &text;
        d.DialogImage = &image;
    });
}

std::shared_ptr<Node> BuildImage(bool tablet) {
    const Vec2 panel{760, tablet ? 560.0f : 540.0f};
    Frame f = MakeFrame(tablet, panel, true, true);
    Text& title = Title(*f.window, panel);
    Node& imageNode = Child(*f.window, "DialogImage", {0, -2}, {450, 300});
    Image& image = Picture(imageNode, "");
    // The button the tutorial's picture shows sits at its bottom centre, 58/240 of its
    // height, its face centred 199/240 down.
    Text& caption = Label(Child(imageNode, "DialogImageCaption", {0, 300 * (199.0f / 240 - 0.5f)},
                                {190, 300 * 58.0f / 240}),
                          "", 34, Color::White());
    caption.wrap = false;
    return Finish<ImageDialogScreen>(f, [&](ImageDialogScreen& d) {
        d.DialogTitle = &title;
        d.DialogImage = &image;
        d.DialogImageCaption = &caption;
    });
}

std::shared_ptr<Node> BuildSimpleMessage(bool tablet) {
    const Vec2 panel{760, 420};
    Frame f = MakeFrame(tablet, panel, true, true);
    // Without a title the text may begin higher: it spans y = -151 to 79, and the button row
    // starts at 98.
    Text& text = Label(Child(*f.window, "DialogText", {0, -36}, {panel.x - 120, 230}), "", 30);
    return Finish<SimpleMessageDialogScreen>(
        f, [&](SimpleMessageDialogScreen& d) { d.DialogText = &text; });
}

std::shared_ptr<Node> BuildNewSocialGame(bool tablet) {
    const Vec2 panel{800, 460};
    Frame f = MakeFrame(tablet, panel, true, true);
    Text& title = Title(*f.window, panel);
    Node& pictureNode = Child(*f.window, "DialogImage", {-240, -20}, {170, 170});
    Image& picture = Picture(pictureNode, "");
    // Has the same rectangle as DialogImage, so the two are alternatives. The dialog receives this
    // one as a whole node, and the other as its Image.
    Node& none = Child(*f.window, "NoProfileImage", {-240, -20}, {170, 170});
    Picture(none, "no_profile");
    // Left-aligned beside the picture: the box begins at 90 - 235 = -145, ten units right of the
    // picture's edge at -155.
    Text& name = Label(Child(*f.window, "DialogText", {90, -50}, {470, 64}), "", 40, PAPER,
                       Text::Align::Left);
    Text& sub = Label(Child(*f.window, "DialogSubText", {90, 14}, {470, 44}), "", 26, LILAC,
                      Text::Align::Left);
    sub.wrap = false;
    return Finish<NewSocialGameDialogScreen>(f, [&](NewSocialGameDialogScreen& d) {
        d.DialogTitle = &title;
        d.DialogText = &name;
        d.DialogSubText = &sub;
        d.DialogImage = &picture;
        d.NoProfileImage = &none;
    });
}

// Three fixed choices in place of a button row. The index i ties everything together: button i,
// label i, the number passed to OptionChosen and the entry in TARGETS must keep the same order.
std::shared_ptr<Node> BuildOptions(bool tablet) {
    const Vec2 panel{560, 470};
    Frame f = MakeFrame(tablet, panel, true, false);
    Text* labels[3] = {};
    Node* buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        // Centres at y = -120, 0 and 120 with a height of 96 leave gaps of 24 between the buttons.
        Node& b =
            Child(*f.window, "Option_" + std::to_string(i), {0, -120.0f + 120.0f * i}, {400, 96});
        Picture(b, "button_accept", true);
        auto& button = b.AddComponent<Button>();
        button.normalSprite = "button_accept";
        button.pressedSprite = "button_accept_pressed";
        labels[i] = &Label(Child(b, "Label", {0, -2}, {370, 80}), "", 32);
        buttons[i] = &b;
    }
    auto root = Finish<OptionsDialogScreen>(f, [&](OptionsDialogScreen& d) {
        d.AchievementsButtonText = labels[0];
        d.CollectablesButtonText = labels[1];
        d.SettingsButtonText = labels[2];
    });
    // The component exists only once Finish has run, so the clicks are wired afterwards. The
    // handlers hold a Ref, not the shared root: the root owns the buttons, and a shared pointer
    // inside them would keep the tree alive in a cycle.
    Ref<OptionsDialogScreen> dialog = root->GetComponent<OptionsDialogScreen>();
    for (int i = 0; i < 3; ++i) {
        buttons[i]->GetComponent<Button>()->onClick = [dialog, i] {
            OptionsDialogScreen* d = dialog.Get();
            if (!d) return;
            // Copied before closing, because the dialog may be gone afterwards; from the close
            // call on, `d` is not used again.
            auto chosen = d->OptionChosen;
            d->OnClickCloseButton();
            // Each option selects its sub-menu, unless someone asked to be told instead.
            static constexpr MainMenuSelect TARGETS[] = {MainMenuSelect::Achievements,
                                                         MainMenuSelect::Collectables,
                                                         MainMenuSelect::Settings};
            if (chosen) {
                chosen(i);
            } else {
                Global::MainMenuSelectEvent().Raise(TARGETS[i]);
            }
        };
    }
    return root;
}

// Makes a clipped viewport with one inner node that the list moves. The Mask sits on the outer
// node, so whatever is put under Content is cut off at the viewport's edges. Content starts at the
// viewport's size, and a caller with a known longer content enlarges it through the `content`
// out-parameter.
ScrollList& MakeScrollList(Node& parent, Vec2 position, Vec2 size, Node*& content) {
    Node& list = Child(parent, "ItemScrollList", position, size);
    list.AddComponent<Mask>();
    Picture(list, "", true);  // drags start anywhere on the list
    Node& inner = Child(list, "Content", {0, 0}, {size.x, size.y});
    content = &inner;
    auto& scroll = list.AddComponent<ScrollList>();
    scroll.Content = &inner;
    return scroll;
}

std::shared_ptr<Node> BuildLegal(bool tablet) {
    const Vec2 panel{900, tablet ? 600.0f : 560.0f};
    Frame f = MakeFrame(tablet, panel, true, false);
    Node* content = nullptr;
    // On a phone the list is 800 x 370 and spans y = -221 to 149; the Terms button below begins at
    // 280 - 66 - 42 = 172.
    ScrollList& list = MakeScrollList(*f.window, {0, -36}, {panel.x - 100, panel.y - 190}, content);
    // Tall enough for the licence text at this size; the list scrolls through it.
    content->size.y = 1400;
    // The height repeats that of the content node: if only one of them changes, the text and the
    // range to scroll no longer match.
    Text& text = Label(Child(*content, "LicenseText", {0, 0}, {content->size.x - 20, 1400}), "", 22,
                       PAPER, Text::Align::Left);
    Node& terms = Child(*f.window, "TermsButton", {0, panel.y / 2 - 66}, {260, 84});
    Picture(terms, "button_accept", true);
    auto& button = terms.AddComponent<Button>();
    button.normalSprite = "button_accept";
    button.pressedSprite = "button_accept_pressed";
    Label(Child(terms, "Label", {0, -2}, {240, 70}), "Terms", 30);
    auto root = Finish<LegalDialogScreen>(f, [&](LegalDialogScreen& d) {
        d.TermsButton = &terms;
        d.ItemScrollList = &list;
        d.LicenseText = &text;
    });
    Ref<LegalDialogScreen> dialog = root->GetComponent<LegalDialogScreen>();
    // Wired after Finish for the same reason as the option buttons. An unset TermsPressed makes
    // the tap do nothing, and the dialog stays open either way.
    button.onClick = [dialog] {
        if (LegalDialogScreen* d = dialog.Get(); d && d->TermsPressed) d->TermsPressed();
    };
    return root;
}

std::shared_ptr<Node> BuildItemTypes(bool tablet) {
    const Vec2 panel{900, tablet ? 640.0f : 580.0f};
    Frame f = MakeFrame(tablet, panel, true, false);
    Text& title = Title(*f.window, panel);
    Node* content = nullptr;
    // Starts below the title: on a phone the title ends at y = -196 and the list spans -179 to
    // 251. Its width of 830 leaves ten units on either side of the 810 wide rows from
    // BuildItemRow.
    ScrollList& list = MakeScrollList(*f.window, {0, 36}, {panel.x - 70, panel.y - 150}, content);
    return Finish<ItemTypesDialogScreen>(f, [&](ItemTypesDialogScreen& d) {
        d.DialogTitle = &title;
        d.ItemScrollList = &list;
        // Passes the builder itself, not a built row, so that the dialog can make as many rows as
        // it needs.
        d.Item = ShellTemplates::BuildItemRow;
    });
}

// Builds its own tree without MakeDialogFrame: it has no close control or button row, its panel is
// not scaled to zero at first, and LoadingOverlay receives three separate animators for
// background, panel and balls.
std::shared_ptr<Node> BuildLoading(bool tablet) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    auto root = Node::Create("Dialog");
    root->pivot = {0, 0};
    root->size = canvas;
    root->AddComponent<CanvasGroup>();
    Node& background = Child(*root, "Background", canvas * 0.5f, canvas);
    // Starts fully transparent, yet it covers the whole canvas and takes taps, which keeps them
    // from what lies beneath.
    Picture(background, Image::FLAT_COLOR, true, {0, 0, 0, 0});
    UIAnimator& backgroundAnimator = Animator(background, UIAnimatorCurves::Fade());
    backgroundAnimator.IntroSpeed = backgroundAnimator.OutroSpeed = 4;
    Node& content = Child(*root, "Content", canvas * 0.5f, {560, 200});
    content.AddComponent<CanvasGroup>();
    Picture(content, "dialog_panel");
    UIAnimator& contentAnimator = Animator(content, UIAnimatorCurves::LoadingContent());
    contentAnimator.IntroSpeed = contentAnimator.OutroSpeed = 4;
    Text& message = Label(Child(content, "MessageText", {0, -28}, {500, 70}), "", 38);
    Node& balls = Child(content, "Balls", {0, 50}, {300, 40});
    static const char* BALLS[] = {"ball_b", "ball_i", "ball_n", "ball_g", "ball_o"};
    for (int i = 0; i < 5; ++i) {
        // Five balls evenly spaced about the centre: x = -112, -56, 0, 56 and 112.
        Picture(Child(balls, std::string("Ball_") + std::to_string(i), {-112.0f + 56.0f * i, 0},
                      {14, 14}),
                BALLS[i]);
    }
    UIAnimator& ballAnimator = Animator(balls, UIAnimatorCurves::Sweep());
    ballAnimator.OutroSpeed = 1.25f;
    root->AddComponentWith<LoadingOverlay>([&](LoadingOverlay& d) {
        d.DialogWindow = &content;
        d.Background = &background;
        d.MessageText = &message;
        d.BackgroundAnimator = &backgroundAnimator;
        d.ContentAnimator = &contentAnimator;
        d.BallAnimator = &ballAnimator;
    });
    return root;
}

// Emblem, wordmark and subtitle as one node, centred 40 units above the middle of the canvas. Each
// caller's logo gets the same rectangle, so they are meant to be shown one at a time.
Node& Logo(Node& screen, const std::string& name, Vec2 canvas, const std::string& subtitle,
           Color subtitleColor) {
    Node& logo = Child(screen, name, {canvas.x / 2, canvas.y / 2 - 40}, {700, 420});
    Picture(Child(logo, "Emblem", {0, -110}, {520, 220}), "intro_emblem");
    // Added before the wordmark so that it lies behind it, and offset by {4, 6} to show as a drop
    // shadow.
    Label(Child(logo, "Shadow", {4, 48}, {700, 120}), "KESTRIX", 112, {0.06f, 0.04f, 0.16f, 1});
    Label(Child(logo, "Wordmark", {0, 42}, {700, 120}), "KESTRIX", 112, GOLD);
    Label(Child(logo, "Subtitle", {0, 132}, {700, 64}), subtitle, 48, subtitleColor);
    return logo;
}

// The debug builds' error console, low on the left, above everything and untouchable.
void BuildDebugOutput(Node& rootCanvas, Vec2 canvas) {
    Node& console = Child(rootCanvas, "DebugOutput", {16, canvas.y - 16}, {720, 300});
    // The position now means the bottom left corner, 16 units in from the canvas edges. Children
    // are placed from that corner too, so the centre of the 720 x 300 box is {360, -150}: half its
    // width right and half its height up.
    console.pivot = {0, 1};
    // Above the toast, which uses 900.
    console.SetDrawOrder(950);
    const Vec2 centre{360, -150};
    Text& shadow = Label(Child(console, "OnScreenTextShadow", centre + Vec2{2, 2}, {720, 300}), "",
                         16, {0, 0, 0, 0.8f}, Text::Align::Left);
    Text& text =
        Label(Child(console, "OnScreenText", centre, {720, 300}), "", 16, PAPER, Text::Align::Left);
    console.AddComponentWith<DebugOutput>([&](DebugOutput& d) {
        d.OnScreenText = &text;
        d.OnScreenTextShadow = &shadow;
    });
}

}  // namespace

// Makes the parts the dialogs share: a full-canvas background, the window and, on request, a close
// button and a button row. The root is the owner; window, background, close and buttons in the
// frame are plain pointers into its tree and are valid only as long as it lives. Parts that were
// not requested stay unset, so they must be checked before use.
ShellTemplates::DialogFrame ShellTemplates::MakeDialogFrame(bool tablet, Vec2 panel,
                                                            bool closeControl, bool buttonRow) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    DialogFrame f;
    f.root = Node::Create("Dialog");
    f.root->pivot = {0, 0};
    f.root->size = canvas;
    f.root->AddComponent<CanvasGroup>();
    // Added before the window so that it lies behind it. It takes taps across the whole canvas
    // even while transparent.
    Node& background = Child(*f.root, "Background", canvas * 0.5f, canvas);
    Picture(background, Image::FLAT_COLOR, true, {0, 0, 0, 0});
    Animator(background, UIAnimatorCurves::Fade());
    f.background = &background;
    Node& window = Child(*f.root, "DialogWindow", canvas * 0.5f, panel);
    // Nothing of the window shows until its scale is raised, so a dialog that is built but not yet
    // opened does not flash up.
    window.scale = {0, 0};
    Picture(window, "dialog_panel_large", true);
    Animator(window, UIAnimatorCurves::DialogWindow());
    f.window = &window;
    if (closeControl) {
        // Centred 30 units in from the top right corner and 64 wide, so it overhangs the panel by
        // two units on both sides.
        Node& close = Child(window, "CloseButton", {panel.x / 2 - 30, -panel.y / 2 + 30}, {64, 64});
        Picture(close, "button_close", true);
        close.AddComponent<Button>();
        f.close = &close;
    }
    if (buttonRow) {
        // The row ends 28 units above the panel's lower edge: its centre is 70 up and its half
        // height is 42.
        f.buttons = &Child(window, "ButtonContainer", {0, panel.y / 2 - 70}, {panel.x - 60, 84});
    }
    return f;
}

std::shared_ptr<Node> ShellTemplates::BuildDialogButton() {
    auto node = Node::Create("DialogButton");
    node->size = {270, 86};
    Picture(*node, "button_accept", true);
    node->AddComponent<Button>();
    Text& label = Label(Child(*node, "Label", {0, -3}, {244, 70}), "", 30);
    label.wrap = false;
    // One template serves all three button styles: it starts with the accept picture, and
    // DialogButton holds an idle and a pressed picture for each style to choose from.
    node->AddComponentWith<DialogButton>([&](DialogButton& b) {
        b.TextObject = &label;
        b.AcceptSpriteIdle = "button_accept";
        b.AcceptSpritePressed = "button_accept_pressed";
        b.CancelSpriteIdle = "button_cancel";
        b.CancelSpritePressed = "button_cancel_pressed";
        b.DestructiveSpriteIdle = "button_destructive";
        b.DestructiveSpritePressed = "button_destructive_pressed";
    });
    return node;
}

// One list row with placeholders for the item's data. No component of its own describes the parts,
// so the child names Icon, Name and Description are what identifies them; renaming one affects
// whoever fills the row.
std::shared_ptr<Node> ShellTemplates::BuildItemRow() {
    auto row = Node::Create("Item");
    row->size = {810, 96};
    Picture(*row, "item_row");
    Picture(Child(*row, "Icon", {-350, 0}, {76, 76}), "");
    // The text column begins at 40 - 330 = -290, clear of the icon, whose right edge is at -350 +
    // 38 = -312.
    Label(Child(*row, "Name", {40, -20}, {660, 38}), "", 28, GOLD, Text::Align::Left);
    Label(Child(*row, "Description", {40, 18}, {660, 34}), "", 22, PAPER, Text::Align::Left);
    return row;
}

// Maps a kind to its builder. There is no default case, so compilers can warn about a kind that is
// not handled; a value outside the enumeration gives null. A new kind also has to be added to the
// list in Install, or no template is registered for it.
std::shared_ptr<Node> ShellTemplates::BuildDialog(DialogKind kind, bool tablet) {
    switch (kind) {
        case DialogKind::Message:
            return BuildMessage(tablet);
        case DialogKind::MessageImage:
            return BuildMessageImage(tablet);
        case DialogKind::Image:
            return BuildImage(tablet);
        case DialogKind::SimpleMessage:
            return BuildSimpleMessage(tablet);
        case DialogKind::NewSocialGame:
            return BuildNewSocialGame(tablet);
        case DialogKind::Options:
            return BuildOptions(tablet);
        case DialogKind::Legal:
            return BuildLegal(tablet);
        case DialogKind::ItemTypes:
            return BuildItemTypes(tablet);
        case DialogKind::LoadingOverlay:
            return BuildLoading(tablet);
        case DialogKind::SpinForChips:
            return EconomyTemplates::BuildSpinForChipsDialog(tablet);
        case DialogKind::Shop:
            return EconomyTemplates::BuildShopDialog(tablet);
    }
    return nullptr;
}

std::shared_ptr<Node> ShellTemplates::BuildIntroScreen(bool tablet) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    auto screen = Node::Create("IntroScreen");
    screen->pivot = {0, 0};
    screen->size = canvas;
    screen->AddComponent<CanvasGroup>();
    // The four logos lie on top of each other. IntroScreen receives them all, so that it can pick
    // the one to show.
    Node& latin = Logo(*screen, "BingoLogo", canvas, "BINGO", PAPER);
    Node& korean = Logo(*screen, "KoreanBingoLogo", canvas, "빙고", PAPER);
    Node& japanese = Logo(*screen, "JapaneseBingoLogo", canvas, "ビンゴ", PAPER);
    Node& european = Logo(*screen, "EuropeanLogo", canvas, "— Bingo —", LILAC);
    // The text is looked up once, while the tree is built, so the localization has to be ready by
    // then.
    Label(Child(*screen, "Loading", {canvas.x / 2, canvas.y - 60}, {600, 44}),
          Localization::Get("generic", "loading"), 28, LILAC);
    screen->AddComponentWith<IntroScreen>([&](IntroScreen& s) {
        s.BingoLogo = &latin;
        s.KoreanBingoLogo = &korean;
        s.JapaneseBingoLogo = &japanese;
        s.EuropeanLogo = &european;
    });
    return screen;
}

std::shared_ptr<Node> ShellTemplates::BuildToast(bool tablet) {
    auto toast = Node::Create("ToastNotification");
    // At the top centre, between the headers of the menu and the round (whose counters
    // stay readable under a message) and the top of a round's cards: one line.
    const float top = tablet ? 94.0f : 74.0f;
    toast->size = {620, tablet ? 70.0f : 56.0f};
    // The centre lies half a height below `top`: on a phone 74 + 28 = 102, so the toast covers y =
    // 74 to 130; on a tablet 94 + 35 = 129, covering 94 to 164.
    toast->position = {ScreenManager::REFERENCE_WIDTH / 2, top + toast->size.y / 2};
    Node& content = Child(*toast, "Content", {0, 0}, toast->size);
    Picture(content, "toast_panel");
    Text& text = Label(Child(content, "MessageText", {0, -2}, toast->size - Vec2{60, 20}), "",
                       tablet ? 30.0f : 28.0f);
    Animator(*toast, UIAnimatorCurves::Toast()).IntroSpeed = 3;
    toast->GetComponent<UIAnimator>()->OutroSpeed = 4;
    toast->SetDrawOrder(900);
    toast->AddComponentWith<ToastNotification>([&](ToastNotification& t) {
        t.MessageText = &text;
        t.ContentObject = &content;
    });
    return toast;
}

// Builds the layers from back to front, then registers the templates, and initializes the screens
// last. InitScreens needs the finished holder with its animator and children, as well as both game
// screen templates.
void ShellTemplates::Install(Node& root, bool tablet) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    Node& rootCanvas = Child(root, RootCanvas::NODE_NAME, {0, 0}, canvas);
    rootCanvas.pivot = {0, 0};
    Node& background = Child(rootCanvas, "IntroBackground", canvas * 0.5f, canvas);
    Picture(background, "game_background");
    // Makes up for the root canvas being shrunk to the safe area. If the smaller share is 0.9, the
    // root scales by 0.9 and the background by 1 + 3 * 0.1 = 1.3, together 1.17 times the
    // reference layout.
    background.AddComponent<SafeAreaBleed>();
    ParticleEffects::IntroBubbles(background, canvas);
    Node& screens = Child(rootCanvas, SCREEN_HOLDER, {0, 0}, canvas);
    screens.pivot = {0, 0};
    screens.AddComponent<LayoutForeground>();
    // The animator has to sit on the holder itself, because InitScreens looks for it there.
    UIAnimator& animator = Animator(screens, UIAnimatorCurves::ScreenTransition());
    animator.IntroSpeed = 2.4f;  // a switch takes about 0.4 s
    screens.AddChild(BuildIntroScreen(tablet));
    screens.AddChild(MainMenuTemplates::BuildMainMenuScreen(tablet));
    screens.AddChild(ResultsTemplates::BuildPostGameScreen(tablet));
    screens.AddChild(SocialTemplates::BuildSocialVsScreen(tablet));
    // The node that RootCanvas::ParentToDynamic searches for by name; without it that call moves
    // nothing.
    Child(rootCanvas, RootCanvas::DYNAMIC_NODE, {0, 0}, canvas).pivot = {0, 0};
    rootCanvas.AddChild(BuildToast(tablet));
    BuildDebugOutput(rootCanvas, canvas);
    rootCanvas.AddComponentWith<RootCanvas>(
        [&](RootCanvas& r) { r.IntroBackground = &background; });

    if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance()) {
        // Emptied first, so that a second Install replaces the templates instead of adding
        // duplicates.
        dialogs->Templates.clear();
        for (DialogKind kind :
             {DialogKind::Message, DialogKind::MessageImage, DialogKind::Image,
              DialogKind::SimpleMessage, DialogKind::NewSocialGame, DialogKind::Options,
              DialogKind::Legal, DialogKind::ItemTypes, DialogKind::LoadingOverlay,
              DialogKind::SpinForChips, DialogKind::Shop}) {
            // Captures by value, since the builder runs long after the loop variable has gone. The
            // layout is therefore fixed to the `tablet` value given to Install.
            dialogs->Templates.push_back(
                {kind, [kind, tablet] { return BuildDialog(kind, tablet); }});
        }
    }
    TutorialTemplates::Register(tablet);
    if (ScreenManager* manager = ScreenManager::TryInstance()) {
        // Both layouts are set before InitScreens, which picks one by asking the device, not by
        // the `tablet` argument used here. Set any later, the game screen would not be built or
        // registered.
        manager->GameScreenPhoneTemplate = [] { return RoundTemplates::BuildGameScreen(false); };
        manager->GameScreenTabletTemplate = [] { return RoundTemplates::BuildGameScreen(true); };
        manager->InitScreens(screens);
    } else {
        Log::Error("[ShellTemplates] No screen manager: the screens are not set up");
    }
}

}  // namespace Kestrix
