/*
 * Builds the node trees of the post-game screen in code: each builder lays out the children first,
 * then adds the panel's component and hands it the texts, images and buttons it works with.
 * BuildPostGameScreen stores one builder per content kind in PostGame, so a panel is made when its
 * template is called, not together with the screen. Positions count from the parent's pivot with y
 * growing downwards: card children are placed around the card's centre, while roots with pivot {0,
 * 0} use canvas coordinates.
 */
#include "results/ResultsTemplates.h"

#include "results/PostGame.h"
#include "results/PostGameSocial.h"
#include "ui/LayoutHelpers.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/SocialTemplates.h"
#include "ui/SocialVsScreen.h"

namespace Kestrix {
namespace {

using namespace Layout;

// The panel's own frame: a full-canvas node with an opacity group, and the paper
// card in the middle (below the header) that holds the panel's content.
struct PanelFrame {
    // Owns the whole tree. The builders return it, which keeps the card and its children alive
    // after this struct is gone.
    std::shared_ptr<Node> root;
    // Not owned here: the card is a child of root and must not be used after root is released.
    Node* card = nullptr;
    Vec2 cardSize;
};

// The caller fills the card and adds its own component to root. It places children from cardSize,
// where -cardSize.y / 2 is the card's top edge and cardSize.y / 2 its bottom edge.
PanelFrame MakePanel(const std::string& name, bool tablet) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    PanelFrame f;
    f.root = Node::Create(name);
    f.root->pivot = {0, 0};
    f.root->size = canvas;
    f.root->AddComponent<CanvasGroup>();
    f.cardSize = tablet ? Vec2{820, 520} : Vec2{780, 400};
    // Sits a little below the canvas centre to leave room for the header. On a phone the centre is
    // 640 / 2 + 22 = 342, so the 400 high card spans 142 to 542 and ends above the dismiss button,
    // which starts at 558.
    const float y = canvas.y / 2 + (tablet ? 50.0f : 22.0f);
    f.card = &Child(*f.root, "Card", {canvas.x / 2, y}, f.cardSize);
    Picture(*f.card, "dialog_panel_large", true);
    return f;
}

// The score, message, city and collectables panels put this on their root and hand it to their
// component; the chest and social panels have no animator.
UIAnimator& Animator(Node& node) {
    auto& animator = node.AddComponent<UIAnimator>();
    animator.Curves = UIAnimatorCurves::Sweep();
    return animator;
}

// Adds the reward row at the foot of a card. It is placed from the bottom edge, so it keeps its
// distance on both card sizes: on a phone its centre is 200 - 78 = 122 and its 96 high box ends at
// 170, 30 above the edge.
RewardsPanel& Rewards(Node& card, Vec2 cardSize) {
    Node& row = Child(card, "RewardsPanel", {0, cardSize.y / 2 - 78}, {cardSize.x - 80, 96});
    row.AddComponent<CanvasGroup>();
    Text& label = Label(Child(row, "Label", {0, -40}, {300, 30}), "", 22, LILAC);
    Node& holder = Child(row, "Items", {0, 12}, {cardSize.x - 80, 60});
    return row.AddComponentWith<RewardsPanel>([&](RewardsPanel& r) {
        r.ItemHolder = &holder;
        r.Label = &label;
        // The builder function is stored, not a finished node, so the panel can make a separate
        // item for each reward it shows.
        r.ItemTemplate = ResultsTemplates::BuildRewardItem;
    });
}

}  // namespace

// Serves as the ItemTemplate of the reward rows. The caller receives an item without a parent and
// has to attach it to a holder.
std::shared_ptr<Node> ResultsTemplates::BuildRewardItem() {
    auto item = Node::Create("RewardItem");
    item->size = {140, 60};
    Image& icon = Picture(Child(*item, "Icon", {-40, 0}, {52, 52}), "");
    Text& count = Label(Child(*item, "Count", {26, 0}, {90, 50}), "", 30, GOLD, Text::Align::Left);
    item->AddComponentWith<RewardItem>([&](RewardItem& r) {
        r.Icon = &icon;
        r.CountText = &count;
    });
    return item;
}

std::shared_ptr<Node> ResultsTemplates::BuildScorePanel(bool tablet) {
    PanelFrame f = MakePanel("PostGameScore", tablet);
    Node& card = *f.card;
    const Vec2 size = f.cardSize;
    // The ending and the score are placed from the top edge, so the taller tablet card adds its
    // extra space below them.
    Text& ending =
        Label(Child(card, "EndingText", {0, -size.y / 2 + 36}, {size.x - 80, 44}), "", 28, PAPER);
    Text& score = Label(Child(card, "ScoreText", {0, -size.y / 2 + 104}, {420, 84}), "0", 72, GOLD);
    // Beside the score: the round's daubs on the left, the time extenders' seconds on the right.
    auto figure = [&](const std::string& name, float x, Text*& count, Text*& label) {
        // The two Text pointers are output parameters: the lambda sets them, and the component
        // setup below reads them, so both figure calls must come before it.
        Node& f = Child(card, name, {x, -size.y / 2 + 104}, {200, 84});
        label = &Label(Child(f, "Label", {0, -22}, {200, 30}), "", 20, LILAC);
        count = &Label(Child(f, "Count", {0, 16}, {200, 44}), "", 34, PAPER);
    };
    Text *daubCount = nullptr, *daubLabel = nullptr, *timeBonus = nullptr,
         *timeBonusLabel = nullptr;
    // 118 is half a figure's width of 200 plus a margin of 18. On a phone the figures sit at -272
    // and 272, and the right one ends at 372 on a card whose half width is 390.
    const float side = size.x / 2 - 118;
    figure("Daubs", -side, daubCount, daubLabel);
    figure("TimeBonus", side, timeBonus, timeBonusLabel);
    Node& medals = Child(card, "MedalsContainer", {0, 10}, {520, 130});
    // The pivot moves to the middle of the top edge, so y is set again to mean the row's top. A
    // later change of the row's height then moves its bottom edge and leaves the top at -50.
    medals.pivot = {0.5f, 0};
    medals.position.y = -50;
    auto medal = [&](const std::string& name, float x, const std::string& sprite, Text*& count,
                     Text*& label) -> Node& {
        // 65 is half the row's height, counted from its top pivot. With x at -130 and 130 the two
        // 250 wide medals leave a gap of 10 between them.
        Node& m = Child(medals, name, {x, 65}, {250, 120});
        // A medal starts fully transparent but still takes its place in the row; it stays unseen
        // until its alpha is raised.
        m.AddComponent<CanvasGroup>().alpha = 0;
        Picture(Child(m, "Icon", {-80, 0}, {80, 80}), sprite);
        count = &Label(Child(m, "Count", {30, -22}, {120, 50}), "0", 44, PAPER, Text::Align::Left);
        label = &Label(Child(m, "Label", {50, 28}, {170, 56}), "", 20, LILAC, Text::Align::Left);
        return m;
    };
    Text *bingoCount = nullptr, *bingoLabel = nullptr, *blackoutCount = nullptr,
         *blackoutLabel = nullptr;
    Node& bingo = medal("BingoMedal", -130, "button_bingo", bingoCount, bingoLabel);
    Node& blackout = medal("BlackoutMedal", 130, "button_blackout", blackoutCount, blackoutLabel);
    RewardsPanel& rewards = Rewards(card, size);
    UIAnimator& animator = Animator(*f.root);
    f.root->AddComponentWith<PostGameScore>([&](PostGameScore& p) {
        p.ScoreText = &score;
        p.MedalsContainer = &medals;
        p.BingoMedal = &bingo;
        p.BlackoutMedal = &blackout;
        p.BingoCountText = bingoCount;
        p.BingoLabelText = bingoLabel;
        p.BlackoutCountText = blackoutCount;
        p.BlackoutLabelText = blackoutLabel;
        p.EndingText = &ending;
        p.DaubCountText = daubCount;
        p.DaubLabelText = daubLabel;
        p.TimeBonusText = timeBonus;
        p.TimeBonusLabelText = timeBonusLabel;
        p.Rewards = &rewards;
        p.Animator = &animator;
        // Hands over the height as laid out here, 130, so that the component need not repeat the
        // number. It must be read after the medal row is built.
        p.MedalsContainerHeight = medals.size.y;
    });
    return f.root;
}

std::shared_ptr<Node> ResultsTemplates::BuildChestsPanel(bool tablet) {
    PanelFrame f = MakePanel("PostGameChests", tablet);
    Node& card = *f.card;
    const Vec2 size = f.cardSize;
    Text& title = Label(Child(card, "Title", {0, -size.y / 2 + 56}, {600, 60}), "", 44, GOLD);
    Picture(Child(card, "ChestIcon", {-150, -58}, {150, 130}), "game_screen/chest");
    Text& chests = Label(Child(card, "ChestCount", {-150, 30}, {200, 50}), "", 38);
    Picture(Child(card, "KeyIcon", {150, -58}, {120, 120}), "pickup_key");
    Text& keys = Label(Child(card, "KeyCount", {150, 30}, {200, 50}), "", 38);
    // What the last chest gave, between the counts and the button.
    Text& prize = Label(Child(card, "Prize", {0, 80}, {size.x - 80, 40}), "", 28, GOLD);
    // Placed from the bottom edge. On a phone it spans 102 to 186, just below the prize line's 60
    // to 100; moving either one needs a look at the other.
    Node& open = Child(card, "OpenButton", {0, size.y / 2 - 56}, {300, 84});
    PushButton(open, "button_accept", {});
    Text& buttonText = Label(Child(open, "Label", {0, -2}, {280, 70}), "", 34);
    f.root->AddComponentWith<PostGameChests>([&](PostGameChests& p) {
        p.TitleText = &title;
        p.ChestCountText = &chests;
        p.KeyCountText = &keys;
        p.ButtonText = &buttonText;
        p.PrizeText = &prize;
        p.OpenButton = &open;
    });
    // The component exists only after AddComponentWith, so the click handler is wired last.
    Ref<PostGameChests> panel = f.root->GetComponent<PostGameChests>();
    // The handler keeps a Ref instead of a shared pointer to root: root owns the button and the
    // button owns the handler, so a shared pointer would close a cycle and the panel would never
    // be freed.
    open.GetComponent<Button>()->onClick = [panel] {
        if (PostGameChests* p = panel.Get()) p->OnClickOpen();
    };
    return f.root;
}

// Two centred lines above a reward row. The second line's box is 110 high, which gives a long text
// room, and on a phone it ends at 35, well above the rewards at 74.
std::shared_ptr<Node> ResultsTemplates::BuildMessagePanel(bool tablet) {
    PanelFrame f = MakePanel("PostGameMessage", tablet);
    Node& card = *f.card;
    const Vec2 size = f.cardSize;
    Text& one = Label(Child(card, "Text1", {0, -size.y / 2 + 70}, {size.x - 80, 60}), "", 40, GOLD);
    Text& two = Label(Child(card, "Text2", {0, -20}, {size.x - 80, 110}), "", 52);
    RewardsPanel& rewards = Rewards(card, size);
    UIAnimator& animator = Animator(*f.root);
    f.root->AddComponentWith<PostGameMessage>([&](PostGameMessage& p) {
        p.Text1 = &one;
        p.Text2 = &two;
        p.Rewards = &rewards;
        p.Animator = &animator;
    });
    return f.root;
}

std::shared_ptr<Node> ResultsTemplates::BuildCityUnlockPanel(bool tablet) {
    PanelFrame f = MakePanel("PostGameCityUnlock", tablet);
    Node& card = *f.card;
    const Vec2 size = f.cardSize;
    Text& one = Label(Child(card, "Text1", {0, -size.y / 2 + 56}, {size.x - 80, 60}), "", 42, GOLD);
    // The picture takes up the rest of the card, which leaves no room for a reward row. On a phone
    // it spans -105 to 185, between the title's end at -114 and the card's edge at 200.
    Image& image = Picture(
        Child(card, "Icon", {0, 40}, {tablet ? 300.0f : 250.0f, tablet ? 360.0f : 290.0f}), "");
    UIAnimator& animator = Animator(*f.root);
    f.root->AddComponentWith<PostGameCityUnlock>([&](PostGameCityUnlock& p) {
        p.Text1 = &one;
        p.IconImage = &image;
        p.Animator = &animator;
    });
    return f.root;
}

std::shared_ptr<Node> ResultsTemplates::BuildCollectablesPanel(bool tablet) {
    PanelFrame f = MakePanel("PostGameCollectables", tablet);
    Node& card = *f.card;
    const Vec2 size = f.cardSize;
    Text& one = Label(Child(card, "Text1", {0, -size.y / 2 + 56}, {size.x - 80, 60}), "", 40, GOLD);
    Image& image = Picture(Child(card, "Icon", {-170, 40}, {200, 200}), "");
    // Both lines beside the icon have the same x and width, so their left-aligned texts start at
    // the same place, 110 - 190 = -80.
    Text& two = Label(Child(card, "Text2", {110, 0}, {380, 60}), "", 36, PAPER, Text::Align::Left);
    Text& three =
        Label(Child(card, "Text3", {110, 70}, {380, 50}), "", 28, LILAC, Text::Align::Left);
    UIAnimator& animator = Animator(*f.root);
    f.root->AddComponentWith<PostGameCollectables>([&](PostGameCollectables& p) {
        p.Text1 = &one;
        p.Text2 = &two;
        p.Text3 = &three;
        p.IconImage = &image;
        p.Animator = &animator;
    });
    return f.root;
}

// Does without MakePanel and its paper card: the parts hang directly on the root and are placed in
// canvas coordinates.
std::shared_ptr<Node> ResultsTemplates::BuildSocialPanel(bool tablet) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    auto root = Node::Create("PostGameSocial");
    root->pivot = {0, 0};
    root->size = canvas;
    root->AddComponent<CanvasGroup>();
    // As on the head-to-head screen, below the players' header.
    const float panelY = tablet ? 420.0f : 340.0f;
    SocialStatsPanel& stats = SocialTemplates::BuildStatsPanel(*root, {canvas.x / 2, panelY});
    // The buttons follow the stats panel, so moving panelY moves them too: 340 + 222 = 562 on a
    // phone, 420 + 250 = 670 on a tablet.
    const float actionY = panelY + (tablet ? 250.0f : 222.0f);
    SocialTemplates::BuildStatsActions(*root, stats, {canvas.x / 2, actionY});
    Node& home = SocialTemplates::BuildHomeButton(*root, {tablet ? 100.0f : 90.0f, actionY});
    // Filled in by BuildResignButton, so the button has to be built before the component setup
    // that passes the text on.
    Text* resignText = nullptr;
    Node& resign = SocialTemplates::BuildResignButton(*root, {canvas.x - 160, actionY}, resignText);
    auto& panel = root->AddComponentWith<PostGameSocial>([&](PostGameSocial& p) {
        p.SocialStats = &stats;
        p.ResignButtonText = resignText;
        p.HomeButton = &home;
        p.ResignButton = &resign;
    });
    Ref<PostGameSocial> ref = &panel;
    home.GetComponent<Button>()->onClick = [ref] {
        if (PostGameSocial* p = ref.Get()) p->OnClickHome();
    };
    resign.GetComponent<Button>()->onClick = [ref] {
        if (PostGameSocial* p = ref.Get()) p->OnClickResign();
    };
    return root;
}

std::shared_ptr<Node> ResultsTemplates::BuildPostGameScreen(bool tablet) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    auto screen = Node::Create("PostGameScreen");
    screen->pivot = {0, 0};
    screen->size = canvas;
    screen->AddComponent<CanvasGroup>();
    Node& backgroundNode = Child(*screen, "Background", canvas * 0.5f, canvas);
    Image& background = Picture(backgroundNode, "game_background");
    Node& solo = Child(*screen, "SoloHeader", {canvas.x / 2, tablet ? 78.0f : 62.0f}, {480, 100});
    Image& title = Picture(solo, "");
    Node& social =
        SocialTemplates::BuildSocialHeader(*screen, {canvas.x / 2, tablet ? 110.0f : 84.0f})
            .GetNode();
    // Both headers are built at nearly the same place and handed to PostGame. The solo one is
    // active at first, so a social round has to switch them over.
    social.SetActive(false);
    Node& holder = Child(*screen, "Content", {0, 0}, canvas);
    // With its pivot and position at the canvas origin, the holder has the same frame as the panel
    // roots, so a panel placed at {0, 0} fits exactly.
    holder.pivot = {0, 0};
    UIAnimator& slide = holder.AddComponent<UIAnimator>();
    slide.Curves = UIAnimatorCurves::ScreenTransition();
    slide.IntroSpeed = 2.5f;
    Node& dismiss = Child(*screen, "DismissButton", {canvas.x - 140, canvas.y - 46}, {230, 72});
    PushButton(dismiss, "button_accept", {});
    Label(Child(dismiss, "Label", {0, -2}, {220, 64}), Localization::Get("buttons", "continue"),
          30);
    // Raised above the content so that a panel added to the holder later does not cover the
    // button.
    dismiss.SetDrawOrder(50);
    screen->AddComponentWith<PostGame>([&](PostGame& p) {
        p.ContentHolder = &holder;
        p.DismissButton = &dismiss;
        p.SoloHeader = &solo;
        p.SocialHeader = &social;
        p.TitleImage = &title;
        p.BackgroundImage = &background;
        using T = PostGameContentType;
        // Each template copies the tablet flag because it runs after this function has returned,
        // when a reference would dangle. The panels therefore keep the layout chosen for the
        // screen, and a new content kind needs its own entry here.
        p.Templates[T::Score] = [tablet] { return BuildScorePanel(tablet); };
        p.Templates[T::Chests] = [tablet] { return BuildChestsPanel(tablet); };
        p.Templates[T::Message] = [tablet] { return BuildMessagePanel(tablet); };
        p.Templates[T::CityUnlock] = [tablet] { return BuildCityUnlockPanel(tablet); };
        p.Templates[T::Collectables] = [tablet] { return BuildCollectablesPanel(tablet); };
        p.Templates[T::Social] = [tablet] { return BuildSocialPanel(tablet); };
    });
    return screen;
}

}  // namespace Kestrix
