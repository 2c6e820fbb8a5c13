/*
 * Builds the node tree of the main menu screen in code and wires its widgets together, with one
 * set of measures for tablets and one for phones. BuildMainMenuScreen lays down the background
 * layers, the sub-menus, the header and the tab bar, then hands references to them to the MainMenu
 * component, which is added after them. Each helper adds its nodes under the parent it is given.
 * Components are filled in once the nodes they point to exist, and press handlers that call a
 * component are attached once that component exists. Some later steps find nodes again by name, so
 * names and lookups must change together.
 */
#include "ui/MainMenuTemplates.h"

#include "backend/Global.h"
#include "economy/EconomyTemplates.h"
#include "round/ItemCounterButton.h"
#include "round/LevelMeter.h"
#include "ui/CardSelection.h"
#include "ui/CityCarousel.h"
#include "ui/LayoutHelpers.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/SocialTemplates.h"
#include "ui/SubMenuTemplates.h"

namespace Kestrix {
namespace {

using namespace Layout;

// With the pivot at the top left corner, children are placed in canvas coordinates, x to the right
// and y downwards. Nodes made by plain Child calls are placed by their centre instead, which is
// why offsets inside them are often negative.
Node& FullCanvas(Node& parent, const std::string& name, Vec2 canvas) {
    Node& node = Child(parent, name, {0, 0}, canvas);
    node.pivot = {0, 0};
    return node;
}

// The node name carries the number of the enum value, and BuildMainMenuScreen looks the panning
// layer up by that name.
void AddBackground(Node& parent, Vec2 canvas, MainMenuSelectBG type, const std::string& sprite,
                   bool pans) {
    // At the holder's origin: a cross-fade puts both layers there.
    Node& layer = FullCanvas(parent, "SubMenuBG_" + std::to_string(static_cast<int>(type)), canvas);
    layer.AddComponent<CanvasGroup>();
    // A panning picture is wider than the screen (and, keeping its shape, taller);
    // the pan's room to the right on phones is kept off screen at its left edge.
    const float spare = pans && canvas.y < 700 ? CityBackgroudAnimator::MAX_OFFSET_PHONE : 0;
    // The height follows from the width at a fixed 852 to 1136, that is 0.75. A canvas 1000 wide
    // with a spare of 40 gives 1000 + 80 + 120 = 1200 by 900; without a spare it gives 1120 by
    // 840.
    const float width = canvas.x + 2 * spare + (pans ? 120.0f : 0.0f);
    const Vec2 size = pans ? Vec2{width, width * 852.0f / 1136.0f} : canvas;
    // The picture is placed by its centre, so half its width minus the spare puts its left edge at
    // -spare. In the example of 1200 with a spare of 40 it reaches from -40 to 1160. A picture
    // that does not pan has no spare and covers the canvas exactly.
    Node& pictureNode = Child(layer, "Picture", {size.x / 2 - spare, canvas.y / 2}, size);
    Image& picture = Picture(pictureNode, sprite);
    if (pans) {
        auto& pan = pictureNode.AddComponent<CityBackgroudAnimator>();
        // The first argument is where the picture's right edge lies in the layer, not its full
        // width, because the spare on the left is already off screen. The pan learns of a phone
        // from the canvas height, the same test that chose the spare.
        pan.Setup(size.x - spare, canvas.x, canvas.y < 700);
    }
    layer.AddComponentWith<SubMenuBG>([&](SubMenuBG& bg) {
        bg.subMenuBGType = type;
        bg.Picture = &picture;
    });
}

// A counter capsule of the header: icon and number; a press opens the shop.
ItemCounterButton& Counter(Node& header, const std::string& name, float x, const std::string& icon,
                           GameController::ItemCounterSelect kind) {
    Node& capsule = Child(header, name, {x, 0}, {190, 56});
    Picture(capsule, "counter_background", true);
    capsule.AddComponent<Button>();  // no pressed look of its own
    Picture(Child(capsule, "Icon", {-72, 0}, {48, 48}), icon);
    // The icon ends at -48 and the number's box starts at 18 - 65 = -47, so a wider icon or box
    // would make them overlap.
    Text& value = Label(Child(capsule, "Value", {18, 0}, {130, 46}), "0", 30, PAPER);
    return capsule.AddComponentWith<ItemCounterButton>([&](ItemCounterButton& c) {
        c.Kind = kind;
        c.AmountText = &value;
    });
}

// One card of the carousel, with the lock badge as a sibling of the card rather than its child.
// BuildSolo finds the child named "Card" in each container and uses its Button without a check, so
// both must stay.
Node& CityContainer(Node& strip, const std::string& name, Vec2 cardSize) {
    Node& container = Child(strip, name, {0, 0}, cardSize);
    Node& cardNode = Child(container, "Card", {0, 0}, cardSize);
    Image& image = Picture(cardNode, "", true);
    cardNode.AddComponent<Button>();
    // Below the locked card's padlock, clear of the city's name at its foot.
    Node& lock = Child(container, "Lock", {0, cardSize.y * 0.16f}, {cardSize.x * 0.56f, 60});
    Picture(lock, "counter_background");
    Text& level = Label(Child(lock, "Level", {20, 0}, {cardSize.x * 0.36f, 52}), "", 34, GOLD);
    Picture(Child(lock, "Badge", {-cardSize.x * 0.16f, 0}, {50, 50}), "level_badge");
    container.AddComponentWith<CityCard>([&](CityCard& c) {
        c.CardImage = &image;
        c.LevelText = &level;
        c.LockBadge = &lock;
    });
    return container;
}

// The press handler is left empty here because the sub-menu it must call does not exist yet;
// BuildSolo sets onClick on the button afterwards.
Node& ArrowButton(Node& parent, const std::string& name, Vec2 position, const std::string& glyph) {
    Node& arrow = Child(parent, name, position, {110, 76});
    PushButton(arrow, "button_accept", {});
    Label(Child(arrow, "Glyph", {0, -4}, {100, 70}), glyph, 50, PAPER);
    return arrow;
}

void BuildSolo(Node& foreground, Vec2 canvas, bool tablet) {
    Node& node = FullCanvas(foreground, "SubMenu_Solo", canvas);
    node.AddComponent<CanvasGroup>();
    const Vec2 card = tablet ? Vec2{345, 460} : Vec2{270, 360};
    const float centreY = canvas.y / 2 + (tablet ? 10.0f : 8.0f);
    Node& anchor = Child(node, "Carousel", {canvas.x / 2, centreY}, card);
    // Both city cards lie at the same spot in this strip, and the strip carries the animator. Its
    // children must all be city containers, since the loop at the end of this function wires each
    // of them as one.
    Node& strip = Child(anchor, "Strip", {0, 0}, card);
    auto& animator = strip.AddComponent<UIAnimator>();
    animator.Curves = UIAnimatorCurves::ScreenTransition();
    animator.IntroSpeed = 3;
    Node& a = CityContainer(strip, "CityCardA", card);
    CityContainer(strip, "CityCardB", card);
    (void)a;
    // The arrows beside the card, clear of the counters outside them (the tablet's wider
    // card leaves less room).
    const float arrowX = card.x / 2 + (tablet ? 80.0f : 110.0f);
    // An arrow is 110 wide and placed by its centre. On a phone that centre is 135 + 110 = 245
    // from the middle, leaving 55 between arrow and card; on a tablet it is 252.5, leaving 25.
    Node& next = ArrowButton(node, "NextCityButton", {canvas.x / 2 + arrowX, centreY}, ">");
    Node& previous = ArrowButton(node, "PreviousCityButton", {canvas.x / 2 - arrowX, centreY}, "<");
    // Counters: items of the city's collection (left), cities unlocked (right).
    const float counterX = 150.0f;
    // Hands the two new texts back through the reference parameters. Both calls must come before
    // the component is filled in, as the pointers are null until then.
    auto counter = [&](const std::string& name, float x, Text*& label, Text*& count) {
        Node& box = Child(node, name, {x, centreY}, {220, 150});
        label = &Label(Child(box, "Label", {0, -30}, {220, 70}), "", 24, LILAC);
        count = &Label(Child(box, "Count", {0, 36}, {220, 50}), "", 38, GOLD);
    };
    Text *collectLabel = nullptr, *collectCount = nullptr, *citiesLabel = nullptr,
         *citiesCount = nullptr;
    counter("Collectables", counterX, collectLabel, collectCount);
    counter("UnlockedCities", canvas.x - counterX, citiesLabel, citiesCount);
    // Spans the whole canvas width and 20 more than the card above and below, so a swipe can begin
    // beside the card too.
    Node& swipeArea = Child(node, "SwipeArea", {canvas.x / 2, centreY}, {canvas.x, card.y + 40});
    auto& swipe = swipeArea.AddComponent<SwipeInput>();
    swipe.Area = &swipeArea;
    auto& solo = node.AddComponentWith<SubMenu_Solo>([&](SubMenu_Solo& s) {
        s.ButtonAnimator = &strip;
        s.CollectablesLabelText = collectLabel;
        s.CollectablesCountText = collectCount;
        s.UnlockedCitiesLabelText = citiesLabel;
        s.UnlockedCitiesCountText = citiesCount;
        s.NextCityButton = &next;
        s.PreviousCityButton = &previous;
        s.Swipe = &swipe;
    });
    // The handlers hold a Ref and ask it for the sub-menu at each press; when it gives null, the
    // press does nothing.
    Ref<SubMenu_Solo> ref = &solo;
    next.GetComponent<Button>()->onClick = [ref] {
        if (auto* s = ref.Get()) s->OnClickNextCityButton();
    };
    previous.GetComponent<Button>()->onClick = [ref] {
        if (auto* s = ref.Get()) s->OnClickPreviousCityButton();
    };
    for (const auto& container : strip.Children()) {
        container->Find("Card")->GetComponent<Button>()->onClick = [ref] {
            if (auto* s = ref.Get()) s->OnClickCityCard();
        };
    }
}

void BuildSelectCard(Node& foreground, Vec2 canvas, bool tablet) {
    Node& node = FullCanvas(foreground, "SubMenu_Solo_SelectCard", canvas);
    node.AddComponent<CanvasGroup>();
    const float top = tablet ? 175.0f : 138.0f;
    Node& titleNode = Child(node, "Title", {canvas.x / 2, top},
                            {tablet ? 520.0f : 420.0f, tablet ? 114.0f : 92.0f});
    Image& title = Picture(titleNode, "");
    // Two rows of four card-count buttons.
    const Vec2 size = tablet ? Vec2{190, 230} : Vec2{150, 150};
    // The distance between the centres of neighbouring buttons, 150 + 40 = 190 on a phone.
    const float pitch = size.x + (tablet ? 44.0f : 40.0f);
    // The second row ends above the tab bar.
    const float row1 = tablet ? 380.0f : 272.0f, row2 = row1 + size.y + (tablet ? 30.0f : 28.0f);
    // The index modulo 4 picks the column, and subtracting 1.5 centres the row: on a phone the
    // columns lie at -285, -95, 95 and 285 from the middle. Index 4 starts the second row. There
    // is room for eight, as index 8 would land on top of index 4.
    for (int i = 0; i < SubMenu_Solo_SelectCard::MAX_CARDS; ++i) {
        const float x = canvas.x / 2 + pitch * (static_cast<float>(i % 4) - 1.5f);
        Node& b =
            Child(node, "Button_SelectCard_" + std::to_string(i), {x, i < 4 ? row1 : row2}, size);
        Image& image = Picture(b, "counter_background", true);
        b.AddComponent<Button>();
        Text& count = Label(Child(b, "Cards", {0, -size.y * 0.16f}, {size.x, size.y * 0.5f}),
                            std::to_string(i + 1), tablet ? 76.0f : 62.0f, GOLD);
        Text& cost = Label(Child(b, "Cost", {0, size.y * 0.3f}, {size.x - 10, 44}), "", 30, PAPER);
        // Where the cost goes, the level that opens a disabled count, as a locked city shows it.
        Node& lock = Child(b, "Lock", {0, size.y * 0.3f}, {size.x * 0.8f, 48});
        Picture(lock, "counter_background");
        Picture(Child(lock, "Badge", {-size.x * 0.22f, 0}, {40, 40}), "level_badge");
        Text& level =
            Label(Child(lock, "Level", {size.x * 0.1f, 0}, {size.x * 0.44f, 42}), "", 28, GOLD);
        // The lock takes the same place as the cost, so only one of the two should show; the
        // button starts with the cost.
        lock.SetActive(false);
        b.AddComponentWith<SelectCardButton>([&](SelectCardButton& s) {
            // Label is the cost line, while the large number of cards goes to CountText.
            s.Label = &cost;
            s.CountText = &count;
            s.CardImage = &image;
            s.LockBadge = &lock;
            s.LevelText = &level;
        });
    }
    SubMenuTemplates::BuildBackButton(node, {tablet ? 120.0f : 100.0f, top});
    auto& select = node.AddComponentWith<SubMenu_Solo_SelectCard>(
        [&](SubMenu_Solo_SelectCard& s) { s.TitleImage = &title; });
    Ref<SubMenu_Solo_SelectCard> ref = &select;
    // A second pass, because the handlers need the component, which is added after the buttons.
    // The index counts from 0 and the card count from 1, so the button with index 3 asks for 4
    // cards.
    for (int i = 0; i < SubMenu_Solo_SelectCard::MAX_CARDS; ++i) {
        Node* b = node.Find("Button_SelectCard_" + std::to_string(i));
        b->GetComponent<Button>()->onClick = [ref, i] {
            if (auto* s = ref.Get()) s->OnClick(i + 1);
        };
    }
}

}  // namespace

std::shared_ptr<Node> MainMenuTemplates::BuildMainMenuScreen(bool tablet) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    auto screen = Node::Create(tablet ? "MainMenuRootTablet" : "MainMenuRoot");
    screen->pivot = {0, 0};
    screen->size = canvas;
    screen->AddComponent<CanvasGroup>();
    Node& menuNode = FullCanvas(*screen, "MainMenu", canvas);
    menuNode.AddComponent<CanvasGroup>();

    Node& background = FullCanvas(menuNode, "Background", canvas);
    // Background and foreground each have an animator of their own, so the layers can fade at one
    // speed while the sub-menus slide at another.
    auto& fade = background.AddComponent<UIAnimator>();
    fade.Curves = UIAnimatorCurves::Fade();
    fade.IntroSpeed = 2.5f;
    AddBackground(background, canvas, MainMenuSelectBG::Default, "game_background", false);
    AddBackground(background, canvas, MainMenuSelectBG::SoloA, "game_background", false);
    // The one layer that pans; the solo sub-menu receives its pan component further down.
    AddBackground(background, canvas, MainMenuSelectBG::SoloB, "game_background", true);
    AddBackground(background, canvas, MainMenuSelectBG::Shop, "game_background", false);
    for (auto type : {MainMenuSelectBG::Achievements, MainMenuSelectBG::Collectables,
                      MainMenuSelectBG::Settings})
        AddBackground(background, canvas, type, "game_background", false);

    Node& foreground = FullCanvas(menuNode, "Foreground", canvas);
    auto& slide = foreground.AddComponent<UIAnimator>();
    slide.Curves = UIAnimatorCurves::ScreenTransition();
    slide.IntroSpeed = 2.4f;
    foreground.AddChild(SocialTemplates::BuildSocialSubMenu(tablet));
    BuildSolo(foreground, canvas, tablet);
    BuildSelectCard(foreground, canvas, tablet);
    foreground.AddChild(EconomyTemplates::BuildShopSubMenu(tablet));
    foreground.AddChild(SubMenuTemplates::BuildAchievements(tablet));
    foreground.AddChild(SubMenuTemplates::BuildCollectables(tablet));
    foreground.AddChild(SubMenuTemplates::BuildSettings(tablet));

    // Header: level with its bar, chips, coins.
    const float headerY = tablet ? 52.0f : 40.0f;
    Node& header = Child(menuNode, "Header", {canvas.x / 2, headerY}, {canvas.x, 64});
    Node& level = Child(header, "Level", {-canvas.x / 2 + 130, 0}, {220, 60});
    Picture(Child(level, "Badge", {-74, 0}, {60, 60}), "level_badge");
    Text& levelText = Label(Child(level, "Value", {-74, -1}, {56, 40}), "1", 28, INK);
    Picture(Child(level, "BarBack", {40, 0}, {140, 18}), "meter_back");
    Node& fill = Child(level, "BarFill", {-28, 0}, {136, 14});
    // The pivot on the left edge keeps that edge in place when the bar's width or scale changes.
    // The fill runs from -28 to 108 inside a back that runs from -30 to 110, a margin of 2 on each
    // side.
    fill.pivot = {0, 0.5f};
    Picture(fill, "meter_fill");
    level.AddComponentWith<LevelMeter>([&](LevelMeter& m) {
        m.LevelText = &levelText;
        m.Bar = &fill;
    });
    using Kind = GameController::ItemCounterSelect;
    // Counters and options button are measured from the right edge of the canvas. Chips cover 505
    // to 315 from it, coins 295 to 105 and the options button 84 to 20, so widening one means
    // moving its neighbours.
    ItemCounterButton& chips =
        Counter(header, "Chips", canvas.x / 2 - 410, "hud/chip_icon", Kind::Chips);
    ItemCounterButton& coins =
        Counter(header, "Coins", canvas.x / 2 - 200, "hud/coin_icon", Kind::Coins);
    Node& options = Child(header, "OptionsButton", {canvas.x / 2 - 52, 0}, {64, 64});
    // The way to the slot machine, between the level and the counters.
    header.AddChild(EconomyTemplates::BuildGetChipsButton(tablet)).position = {-100, 0};
    header.AddComponentWith<MainMenuHeader>([&](MainMenuHeader& h) {
        h.Chips = &chips;
        h.Coins = &coins;
    });

    // Tab bar.
    const float tabY = canvas.y - (tablet ? 58.0f : 44.0f);
    Node& tabs = Child(menuNode, "Tabs", {canvas.x / 2, tabY}, {canvas.x, 70});
    std::vector<Ref<MainMenuButton>> tabRefs;
    // Kinds and keys run in parallel: the same index gives a tab its sub-menu, its node name and
    // its localized text, so both lists must keep the same order and length.
    const MainMenuSelect kinds[] = {MainMenuSelect::Social, MainMenuSelect::Solo,
                                    MainMenuSelect::Shop};
    const char* keys[] = {"social", "solo", "shop"};
    for (int i = 0; i < 3; ++i) {
        Node& tab = Child(tabs, std::string("Tab_") + keys[i], {(i - 1) * 240.0f, 0}, {220, 64});
        Image& face = Picture(tab, "counter_background", true);
        tab.AddComponent<Button>();
        Text& label = Label(Child(tab, "Label", {0, -1}, {210, 54}), "", 30);
        auto& button = tab.AddComponentWith<MainMenuButton>([&](MainMenuButton& b) {
            b.submenu = kinds[i];
            b.TextIdle = b.TextSelected = Localization::Get("menu", keys[i]);
            b.Label = &label;
            b.Face = &face;
        });
        // Lights the solo tab from the start, in step with the sub-menu that InitContent shows
        // first.
        button.SetSelected(kinds[i] == MainMenuSelect::Solo);
        tabRefs.emplace_back(&button);
    }
    // A child of the tab bar, not of the social tab, so the tab's offset of -240 is repeated here.
    // The tab ends at -130 and the badge covers -162 to -118, across its upper right corner.
    // Moving the tab means moving the badge as well.
    Node& badge = Child(tabs, "SocialBadge", {-240 + 100, -26}, {44, 44});
    Picture(badge, "level_badge");
    Text& badgeText = Label(Child(badge, "Count", {0, -1}, {40, 36}), "", 22, INK);
    badge.SetActive(false);

    auto& menu = menuNode.AddComponentWith<MainMenu>([&](MainMenu& m) {
        m.Foreground = &foreground;
        m.Background = &background;
        m.ForegroundAnimator = &slide;
        m.BackgroundAnimator = &fade;
        m.Tabs = tabRefs;
        m.SocialBadge = &badge;
        m.SocialBadgeText = &badgeText;
    });
    Ref<MainMenu> menuRef = &menu;
    // The options node was made with the header, but becomes a button only here, where the menu
    // its handler calls exists.
    PushButton(options, "button_options", [menuRef] {
        if (MainMenu* m = menuRef.Get()) m->OnClickOptionsButton();
    });
    for (auto& tab : tabRefs) {
        MainMenuButton* b = tab.Get();
        const MainMenuSelect kind = b->submenu;
        b->GetNode().GetComponent<Button>()->onClick = [menuRef, kind] {
            if (MainMenu* m = menuRef.Get()) m->OnTabReleased(kind);
        };
    }
    // BuildSolo must have run by now, since front() needs a list that is not empty.
    if (SubMenu_Solo* solo = foreground.GetComponentsInChildren<SubMenu_Solo>().front()) {
        solo->BackgroundPan =
            background.Find("SubMenuBG_3/Picture")->GetComponent<CityBackgroudAnimator>();
    }
    screen->AddComponentWith<MainMenuScreen>([&](MainMenuScreen& s) { s.Menu = &menu; });
    return screen;
}

}  // namespace Kestrix
