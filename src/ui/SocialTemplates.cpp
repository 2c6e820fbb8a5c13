/*
 * Builds the node trees of the social screens in code: one row of a game list, the social
 * sub-menu, the score panel with its action buttons, the head-to-head header and the head-to-head
 * screen. Each builder first makes the child nodes and pictures, then adds the behaviour component
 * with AddComponentWith, so its references are filled in by the setup function, and wires the
 * buttons last, because a click handler needs the finished component. The small builders return
 * references into the tree they extend, while the row, the sub-menu and the screen come back as
 * shared pointers that own theirs. Texts mostly start empty and are left to the components.
 */
#include "ui/SocialTemplates.h"

#include "platform/scene/Components.h"
#include "ui/DialogScreen.h"
#include "ui/LayoutHelpers.h"
#include "ui/ScreenManager.h"
#include "ui/SocialMenu.h"
#include "ui/SocialVsScreen.h"
#include "ui/UIAnimator.h"

namespace Kestrix {
namespace {

using Layout::Child;
using Layout::GOLD;
using Layout::Label;
using Layout::LILAC;
using Layout::PAPER;
using Layout::Picture;

// The tabs' labels: an ink a shade lighter than Layout::INK.
const Color TAB_INK{0.14f, 0.11f, 0.29f, 1};

// A pressable picture with its pressed twin; `onClick` is set by the caller.
Button& PushButton(Node& node, const std::string& sprite) {
    // The pressed twin is found by name alone: "social/button_wide" needs a picture
    // "social/button_wide_pressed" beside it.
    Picture(node, sprite, true);
    auto& button = node.AddComponent<Button>();
    button.normalSprite = sprite;
    button.pressedSprite = sprite + "_pressed";
    return button;
}

// Sets the button's single onClick, so a second call for the same button replaces the first
// handler.
template <class T, class F>
void OnClick(Button& button, T& component, F call) {
    // The handler keeps a Ref and looks the component up at each press, so a press after the
    // component has gone does nothing.
    Ref<T> ref = &component;
    button.onClick = [ref, call] {
        if (T* c = ref.Get()) call(*c);
    };
}

// Both tables are indexed by list position and must stay in step with each other and with
// PlayerListButtonListPosition. The names end up in node names ("Button_Top"), the lower-case ones
// in picture names ("social/row_top").
const char* POSITION_NAMES[] = {"Single", "Top", "Middle", "Bottom"};
const char* POSITION_SPRITES[] = {"single", "top", "middle", "bottom"};

// ---- the sub-menu ------------------------------------------------------------------

constexpr float LIST_WIDTH = 800;

// Makes one list, a tab above an empty holder for rows. The node has no height of its own and its
// pivot is the middle of its top edge, so everything inside is measured downwards from there. The
// tab is centred at x = -400 + 150 = -250, which puts its left edge flush with the rows at -400,
// and the rows begin at TAB_HEIGHT, 56 below the top.
PlayerList& BuildList(Node& content, PlayerListType type, const std::string& name) {
    Node& node = Child(content, name, {0, 0}, {LIST_WIDTH, 0});
    node.pivot = {0.5f, 0};
    Node& tab =
        Child(node, "Tab", {-LIST_WIDTH / 2 + 150, PlayerList::TAB_HEIGHT / 2 - 2}, {300, 48});
    Picture(tab, "social/list_tab");
    Label(Child(tab, "TabText", {0, -1}, {280, 40}), "", 26, TAB_INK);
    Node& rows = Child(node, "Rows", {0, PlayerList::TAB_HEIGHT}, {LIST_WIDTH, 0});
    rows.pivot = {0.5f, 0};
    auto& list = node.AddComponentWith<PlayerList>([&](PlayerList& l) {
        l.Type = type;
        // The list keeps the builder itself, not a finished row, so that it can make a fresh row
        // for every game.
        l.Row = SocialTemplates::BuildPlayerRow;
        l.Rows = &rows;
    });
    // Hidden from the start, as an empty list shows neither tab nor rows; PlayerList::Set shows it
    // once it has games.
    node.SetActive(false);
    return list;
}

}  // namespace

// Each row carries all four looks, stacked at the same place and the same size, so the row's
// position can be decided after it is built. The PlayerListButton sits on the row node above them
// and is told which look to use through Initialize.
std::shared_ptr<Node> SocialTemplates::BuildPlayerRow() {
    const Vec2 size{LIST_WIDTH, 92};
    auto row = Node::Create("PlayerListButton");
    row->size = size;
    // Parts and buttons are collected here first, because the component that refers to them is
    // added only after the loop.
    std::array<PlayerListButton::PositionObjects, 4> objects;
    std::array<Button*, 4> buttons{};
    for (int i = 0; i < 4; ++i) {
        Node& b = Child(*row, std::string("Button_") + POSITION_NAMES[i], {0, 0}, size);
        Image& background = Picture(b, std::string("social/row_") + POSITION_SPRITES[i], true);
        buttons[static_cast<size_t>(i)] = &b.AddComponent<Button>();
        // The name of the picture is empty until the row has a game. Horizontal places count from
        // the row's centre: the picture is at -400 + 60 = -340, the 520 wide texts run from -270
        // to 250, and the chevron is at 400 - 44 = 356.
        Image& picture = Picture(Child(b, "PlayerImage", {-size.x / 2 + 60, 0}, {72, 72}), "");
        Node& layout = Child(b, "TextLayout", {-size.x / 2 + 390, 0}, {520, size.y});
        Text& name =
            Label(Child(layout, "NameText", {0, -16}, {520, 40}), "", 32, PAPER, Text::Align::Left);
        Text& status = Label(Child(layout, "StatusText", {0, 20}, {520, 30}), "", 22, LILAC,
                             Text::Align::Left);
        Node& chevron = Child(b, "Chevron", {size.x / 2 - 44, -3}, {40, 60});
        Label(chevron, ">", 40, GOLD);
        objects[static_cast<size_t>(i)] = {&b, &picture, &background, &name, &status, &chevron};
    }
    auto& button = row->AddComponentWith<PlayerListButton>([&](PlayerListButton& p) {
        p.PlayerListButtonObjects = objects;
        // Gives the alternate background of each look by name, for example "social/row_middle_alt"
        // for the third.
        for (int i = 0; i < 4; ++i)
            p.AlternateBackgrounds[static_cast<size_t>(i)] =
                std::string("social/row_") + POSITION_SPRITES[i] + "_alt";
    });
    // All four buttons lead to the same handler, so a tap acts the same whichever look is in use.
    for (Button* b : buttons)
        OnClick(*b, button, [](PlayerListButton& p) { p.OnClickListButton(); });
    return row;
}

// The root's pivot is its top left corner, so its direct children are placed in canvas coordinates
// with y growing downwards.
std::shared_ptr<Node> SocialTemplates::BuildSocialSubMenu(bool tablet) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    auto node = Node::Create("SubMenu_Social");
    node->pivot = {0, 0};
    node->size = canvas;
    node->AddComponent<CanvasGroup>();
    // Between the menu's header and its tab bar.
    const float top = tablet ? 108.0f : 84.0f;
    // On the phone canvas, 640 high, the view runs from 84 to 550: 466 high with its centre at
    // 317. On the tablet canvas, 852 high, it runs from 108 to 740.
    const float bottom = canvas.y - (tablet ? 112.0f : 90.0f);
    const Vec2 viewSize{LIST_WIDTH + 40, bottom - top};
    Node& view = Child(*node, "ScrollView", {canvas.x / 2, top + viewSize.y / 2}, viewSize);
    // Clips the content to the view, so rows scrolled past its edges don't show over the header or
    // the tab bar.
    view.AddComponent<Mask>();
    Picture(view, "", true);  // drags start anywhere on the list
    // The view is placed by its centre, so -viewSize.y / 2 brings the content's top edge to the
    // view's top edge. With the pivot at the top, the content can get taller without its start
    // moving.
    Node& content = Child(view, "Content", {0, -viewSize.y / 2}, viewSize);
    content.pivot = {0.5f, 0};
    auto& scroll = view.AddComponent<ScrollList>();
    scroll.Content = &content;

    // At its smallest the container is 100 high and just holds the buttons, which are 84 high and
    // centred at 50. The prompt covers 105 to 215, so it fits only when the container has grown
    // towards its 250 maximum.
    Node& container = Child(content, "NewGameContainer", {0, 0},
                            {LIST_WIDTH, SubMenu_Social::NEW_GAME_CONTAINER_MIN_HEIGHT});
    container.pivot = {0.5f, 0};
    // The prompt (two lines, only while there are no games) sits under the buttons, in
    // the room the container grows to then.
    Text& prompt =
        Label(Child(container, "PressNewGamePrompt", {0, 160}, {LIST_WIDTH, 110}), "", 32);
    Node& newGame = Child(container, "NewGameButton", {-40, 50}, {440, 84});
    Button& newGameButton = PushButton(newGame, "social/button_wide");
    Text& newGameText = Label(Child(newGame, "Label", {0, -4}, {400, 64}), "", 34);
    Node& refresh = Child(container, "RefreshButton", {270, 50}, {124, 84});
    Button& refreshButton = PushButton(refresh, "social/button_small");
    Picture(Child(refresh, "Icon", {0, -4}, {52, 52}), "social/refresh");

    // All three lists start at the same place with no height; stacking them is left to the menu,
    // since their heights depend on the games.
    PlayerList& yourTurn = BuildList(content, PlayerListType::YourTurn, "PlayerList_YourTurn");
    PlayerList& theirTurn = BuildList(content, PlayerListType::TheirTurn, "PlayerList_TheirTurn");
    PlayerList& completed = BuildList(content, PlayerListType::Completed, "PlayerList_Completed");

    auto& menu = node->AddComponentWith<SubMenu_Social>([&](SubMenu_Social& m) {
        // The order is your turn, their turn, completed, and matches the Type each list was given
        // above.
        m.PlayerLists = {&yourTurn, &theirTurn, &completed};
        m.NewGameButtonText = &newGameText;
        m.PressNewGamePrompt = &prompt;
        m.NewGameButton = &newGame;
        m.ScrollView = &scroll;
    });
    OnClick(newGameButton, menu, [](SubMenu_Social& m) { m.OnNewGameButtonClick(); });
    OnClick(refreshButton, menu, [](SubMenu_Social& m) { m.OnRefreshButtonClick(); });
    return node;
}

// ---- the score panel ---------------------------------------------------------------

SocialStatsPanel& SocialTemplates::BuildStatsPanel(Node& parent, Vec2 position) {
    // Positions in the panel count from its centre, so it reaches from -170 to 170 vertically. The
    // three rows are 62 apart, at -66, -4 and 58.
    const Vec2 size{760, 340};
    Node& node = Child(parent, "SocialStats", position, size);
    Picture(node, "social/stats_panel");
    Text& tab = Label(Child(node, "RoundTab", {0, -128}, {300, 44}), "", 30, GOLD);
    // Below the rows: the totals of a complete match, else the record of matches won.
    Text& record = Label(Child(node, "WinRecord", {0, 126}, {500, 40}), "", 28, LILAC);
    const float sideX = 190, markX = 320;
    std::array<Ref<SocialStatsRow>, 3> rows;
    for (int i = 0; i < 3; ++i) {
        const float y = -66.0f + 62.0f * static_cast<float>(i);
        Node& row = Child(node, "StatsRow" + std::to_string(i + 1), {0, y}, {size.x - 60, 56});
        // The band is tinted behind the first and third rows and fully transparent behind the
        // second, which gives the stripes.
        Picture(Child(row, "Band", {0, 0}, {size.x - 60, 54}), Image::FLAT_COLOR, false,
                {0, 0, 0, i % 2 ? 0.0f : 0.18f});
        Node& number = Child(row, "RowNumber", {0, 0}, {54, 54});
        Picture(number, "social/round_badge");
        Text& numberText = Label(Child(number, "Text", {0, -1}, {50, 40}), "", 26);
        Text& left = Label(Child(row, "Player1Text", {-sideX, 0}, {240, 44}), "", 32);
        Text& right = Label(Child(row, "Player2Text", {sideX, 0}, {240, 44}), "", 32);
        SocialStatsIndicator* indicators[2] = {};
        for (int side = 0; side < 2; ++side) {
            Node& mark = Child(row, side == 0 ? "Player1Indicator" : "Player2Indicator",
                               {side == 0 ? -markX : markX, 0}, {44, 44});
            Node& normal = Child(mark, "Normal", {0, 0}, {44, 44});
            Picture(normal, "social/indicator_off");
            Node& selected = Child(mark, "Selected", {0, 0}, {44, 44});
            Picture(selected, "social/indicator_on");
            indicators[side] =
                &mark.AddComponentWith<SocialStatsIndicator>([&](SocialStatsIndicator& s) {
                    s.Normal = &normal;
                    s.Selected = &selected;
                });
        }
        rows[static_cast<size_t>(i)] =
            &row.AddComponentWith<SocialStatsRow>([&](SocialStatsRow& r) {
                r.RowNumberObject = &numberText;
                r.Player1Text = &left;
                r.Player2Text = &right;
                r.Player1Indicator = indicators[0];
                r.Player2Indicator = indicators[1];
            });
    }
    // The same height as WinRecord above: the totals and the record take turns in one place and
    // are not meant to show together.
    const float totalY = 126;
    Node& ribbon1 = Child(node, "Player1WinRibbon", {-sideX, totalY}, {280, 90});
    Picture(ribbon1, "social/win_ribbon");
    Node& ribbon2 = Child(node, "Player2WinRibbon", {sideX, totalY}, {280, 90});
    Picture(ribbon2, "social/win_ribbon");
    Text& total = Label(Child(node, "TotalText", {0, totalY}, {200, 44}), "", 30, GOLD);
    // The animator and the text share one node, which is what lets the setup below find each
    // animator through its text's node.
    auto totalText = [&](const std::string& name, float x) -> Text& {
        Node& t = Child(node, name, {x, totalY - 2}, {200, 50});
        t.AddComponent<UIAnimator>().IntroSpeed = 1.6f;
        return Label(t, "", 40);
    };
    Text& total1 = totalText("Player1TotalText", -sideX);
    Text& total2 = totalText("Player2TotalText", sideX);
    // The play buttons and the waiting text are not among these references. BuildStatsActions
    // fills them in later, so the panel is complete only after that call.
    return node.AddComponentWith<SocialStatsPanel>([&](SocialStatsPanel& p) {
        p.RoundTab = &tab;
        p.StatsRows = rows;
        p.TotalText = &total;
        p.Player1TotalText = &total1;
        p.Player2TotalText = &total2;
        p.Player1TotalAnimator = total1.GetNode().GetComponent<UIAnimator>();
        p.Player2TotalAnimator = total2.GetNode().GetComponent<UIAnimator>();
        p.Player1WinRibbon = &ribbon1;
        p.Player2WinRibbon = &ribbon2;
        p.WinRecord = &record;
    });
}

// Both play buttons and the waiting text are centred on the same point, as alternatives for one
// place, and both buttons call OnClickPlayNow. The parent may be another node than the panel; the
// head-to-head screen passes itself.
void SocialTemplates::BuildStatsActions(Node& parent, SocialStatsPanel& stats, Vec2 at) {
    Node& playNow = Child(parent, "PlayNowButton", at, {440, 84});
    Button& playNowButton = PushButton(playNow, "social/button_wide");
    Text& playNowText = Label(Child(playNow, "Label", {0, -4}, {400, 64}), "", 34);
    Node& playComplete = Child(parent, "PlayNowButtonComplete", at, {440, 84});
    Button& playCompleteButton = PushButton(playComplete, "social/button_wide");
    Text& playCompleteText = Label(Child(playComplete, "Label", {0, -4}, {400, 64}), "", 34);
    Text& waiting = Label(Child(parent, "WaitingForText", at, {700, 50}), "", 30, LILAC);
    stats.PlayNowButton = &playNow;
    stats.PlayNowButtonText = &playNowText;
    stats.PlayNowButtonComplete = &playComplete;
    stats.PlayNowButtonTextComplete = &playCompleteText;
    stats.WaitingForText = &waiting;
    OnClick(playNowButton, stats, [](SocialStatsPanel& p) { p.OnClickPlayNow(); });
    OnClick(playCompleteButton, stats, [](SocialStatsPanel& p) { p.OnClickPlayNow(); });
}

// The button comes back without a click handler; the caller fetches its Button component and sets
// one.
Node& SocialTemplates::BuildHomeButton(Node& parent, Vec2 at) {
    Node& home = Child(parent, "HomeButton", at, {124, 84});
    PushButton(home, "social/button_small");
    Label(Child(home, "Glyph", {0, -6}, {100, 70}), "<", 52);
    return home;
}

// Like the home button, this has no handler yet. `label` is an output: it is overwritten with the
// button's text, which belongs to the new node.
Node& SocialTemplates::BuildResignButton(Node& parent, Vec2 at, Text*& label) {
    Node& resign = Child(parent, "ResignButton", at, {260, 84});
    PushButton(resign, "social/button_resign");
    label = &Label(Child(resign, "Label", {0, -4}, {230, 60}), "", 32);
    return resign;
}

// ---- the head-to-head screen ----------------------------------------------------------

namespace {

// Builds one player's plate, with `dir` mirroring the layout. For side 0 the plate is centred at
// -270 and spans -500 to -40; the picture goes 158 towards the outer end and the texts shift 42
// towards the middle.
SocialHeader::Slot HeaderSlot(Node& header, int side) {
    const float dir = side == 0 ? -1.0f : 1.0f;
    const std::string prefix = side == 0 ? "Player1" : "Player2";
    Node& plate = Child(header, prefix, {dir * 270, 0}, {460, 124});
    Picture(plate, "social/header_plate");
    Node& pictureNode = Child(plate, prefix + "Picture", {dir * 158, 0}, {96, 96});
    Image& picture = Picture(pictureNode, "no_profile");
    const Text::Align align = side == 0 ? Text::Align::Left : Text::Align::Right;
    Text& name =
        Label(Child(plate, prefix + "NameText", {-dir * 42, -22}, {270, 44}), "", 32, PAPER, align);
    // Under the name, the side's score in the match; its power-ups, smaller, at the
    // plate's inner end.
    Text& score =
        Label(Child(plate, prefix + "ScoreText", {-dir * 42, 26}, {270, 40}), "0", 32, GOLD, align);
    // Places an icon with its number 30 further in. With x = 100 and 166 the two pairs follow each
    // other towards the plate's inner end, on either side.
    auto count = [&](const std::string& what, const std::string& icon, float x) -> Text& {
        Picture(Child(plate, prefix + what + "Icon", {-dir * x, 28}, {26, 26}), icon);
        return Label(Child(plate, prefix + what + "Text", {-dir * (x + 30), 28}, {34, 30}), "0", 20,
                     LILAC, align);
    };
    Text& powerups = count("PowerupCount", "hud/powerup_icon", 100);
    Text& elite = count("EliteCount", "hud/elite_icon", 166);
    // The slot is filled by position, with elite before powerups although they are built the other
    // way round. Both are texts, so a swap would compile and show the wrong counts.
    return {&name, &elite, &powerups, &score, &picture};
}

std::shared_ptr<const UIAnimatorCurves> HeaderCurves() {
    auto curves = std::make_shared<UIAnimatorCurves>();
    // Only the intro's position curve is set; the other curves stay as UIAnimatorCurves creates
    // them.
    curves->IntroCurvePosition = AnimationCurve::EaseOutBack(-1, 0, 0.04f);
    return curves;
}

}  // namespace

SocialHeader& SocialTemplates::BuildSocialHeader(Node& parent, Vec2 position) {
    Node& headerNode = Child(parent, "SocialHeader", position, {1000, 124});
    auto& headerAnimator = headerNode.AddComponent<UIAnimator>();
    headerAnimator.Curves = HeaderCurves();
    headerAnimator.IntroSpeed = 2;
    // A braced list is evaluated from left to right, so Player1's plate is always added to the
    // header before Player2's.
    SocialHeader::Slot slots[2] = {HeaderSlot(headerNode, 0), HeaderSlot(headerNode, 1)};
    Picture(Child(headerNode, "VsBadge", {0, 0}, {100, 100}), "social/vs_badge");
    return headerNode.AddComponentWith<SocialHeader>([&](SocialHeader& h) {
        h.Players = {slots[0], slots[1]};
        h.Animator = &headerAnimator;
    });
}

std::shared_ptr<Node> SocialTemplates::BuildSocialVsScreen(bool tablet) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    auto screen = Node::Create("SocialVsScreen");
    screen->pivot = {0, 0};
    screen->size = canvas;
    screen->AddComponent<CanvasGroup>();
    // The city's background, 1136 x 852 like every city picture (cut on phones).
    Node& backgroundNode = Child(*screen, "BackgroundImage", canvas * 0.5f, {1136, 852});
    // The picture is centred at its full height, so a 640 high phone canvas loses (852 - 640) / 2
    // = 106 at the top and at the bottom.
    Image& background = Picture(backgroundNode, "game_background");
    auto& backgroundAnimator = backgroundNode.AddComponent<UIAnimator>();
    backgroundAnimator.Curves = UIAnimatorCurves::Fade();
    backgroundAnimator.IntroSpeed = 1.5f;
    Picture(Child(*screen, "Dim", canvas * 0.5f, canvas), Image::FLAT_COLOR, false,
            {0, 0, 0, 0.35f});

    SocialHeader& header = BuildSocialHeader(*screen, {canvas.x / 2, tablet ? 110.0f : 84.0f});

    // The action row hangs off the panel's centre: 340 + 222 = 562 on phones, 420 + 250 = 670 on
    // tablets. The panel reaches 170 below its centre and the buttons 42 above theirs, which
    // leaves a gap of 10 on phones and 38 on tablets.
    const float panelY = tablet ? 420.0f : 340.0f;
    SocialStatsPanel& stats = BuildStatsPanel(*screen, {canvas.x / 2, panelY});
    const Vec2 actionAt{canvas.x / 2, panelY + (tablet ? 250.0f : 222.0f)};
    BuildStatsActions(*screen, stats, actionAt);
    Node& home = BuildHomeButton(*screen, {tablet ? 100.0f : 90.0f, actionAt.y});
    // Stays null until BuildResignButton sets it, so that call has to come before the screen
    // component is set up.
    Text* resignText = nullptr;
    Node& resign = BuildResignButton(*screen, {canvas.x - 160, actionAt.y}, resignText);

    auto& vs = screen->AddComponentWith<SocialVsScreen>([&](SocialVsScreen& s) {
        s.Header = &header;
        s.SocialStats = &stats;
        s.ResignButton = &resign;
        s.ResignButtonText = resignText;
        s.BackgroundImage = &background;
        s.BackgroundAnimator = &backgroundAnimator;
    });
    // The lookups are not checked for null: they rely on both builders having added a Button
    // through PushButton.
    OnClick(*home.GetComponent<Button>(), vs, [](SocialVsScreen& s) { s.OnClickHome(); });
    OnClick(*resign.GetComponent<Button>(), vs, [](SocialVsScreen& s) { s.OnClickResign(); });
    return screen;
}

}  // namespace Kestrix
