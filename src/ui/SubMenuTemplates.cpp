/*
 * Builds the node trees of the settings, achievements and collectables sub-menus, along with the
 * rows and controls they are made of. Each builder creates the nodes first and then adds the
 * component that drives them, handing it references to the parts it has to fill. Texts that depend
 * on the language start empty here. The lists receive a row builder instead of finished rows, so
 * their components can make as many as they need. Menu positions are canvas coordinates with y
 * growing downwards, while positions inside a row, button or panel count from its centre.
 */
#include "ui/SubMenuTemplates.h"

#include <string>

#include "backend/Global.h"
#include "platform/scene/Components.h"
#include "platform/scene/Controls.h"
#include "ui/InventoryPanel.h"
#include "ui/LayoutHelpers.h"
#include "ui/ProgressMenus.h"
#include "ui/SafeArea.h"
#include "ui/ScreenManager.h"
#include "ui/SubMenu_Settings.h"
#include "ui/SwitchToggle.h"

namespace Kestrix {
namespace {

using Layout::Child;
using Layout::GOLD;
using Layout::Label;
using Layout::LILAC;
using Layout::PAPER;
using Layout::Picture;

// Between the main menu's header and its tab bar.
struct Area {
    // Upper and lower y of the space a sub-menu may use; the phone's 76 to 560 leaves 484 units
    // and the tablet's 96 to 748 leaves 652.
    float top, bottom;
};
Area ContentArea(bool tablet) {
    return tablet ? Area{96, 748} : Area{76, 560};
}

Node& FullCanvas(const std::shared_ptr<Node>& node, Vec2 canvas) {
    // With the pivot in the top-left corner, the children's positions are plain canvas
    // coordinates. Changing it would shift everything placed in the menu.
    node->pivot = {0, 0};
    node->size = canvas;
    node->AddComponent<CanvasGroup>();
    return *node;
}

// The list viewport: masked, taps caught by an invisible surface for the drags.
ScrollView& ScrollList(Node& parent, Vec2 at, Vec2 size, Node*& content) {
    Node& viewport = Child(parent, "ScrollView", at, size);
    viewport.AddComponent<Mask>();
    viewport.AddComponent<NonRenderGraphic>();
    // The list hangs from the viewport's top edge: its pivot is its own top centre, and in a
    // viewport 408 high it sits at y -204. It starts with height 0, and rows extend downwards from
    // there.
    Node& list = Child(viewport, "List", {0, -size.y / 2}, {size.x, 0});
    list.pivot = {0.5f, 0};
    list.AddComponent<VerticalLayoutGroup>().Spacing = 10;
    // The caller gets the list through this out parameter, as it needs it for its own component
    // besides the returned ScrollView.
    content = &list;
    auto& scroll = viewport.AddComponent<ScrollView>();
    scroll.Content = &list;
    return scroll;
}

// The back button's centre, and the title's line left-aligned beside it.
constexpr float TITLE_WIDTH = 380;
float BackX(bool tablet) {
    return tablet ? 120.0f : 100.0f;
}
float TitleX(bool tablet) {
    // Label boxes are placed by their centre, hence half the width: on a phone 100 + 80 + 190 =
    // 370, so the box begins at 180, just right of the back button, which ends at 155.
    return BackX(tablet) + 80 + TITLE_WIDTH / 2;
}

// The sub-menu's top line: the way back to the cities and the title on the left, the
// inventory panel on the right.
Text& TitleLine(Node& menu, Vec2 canvas, bool tablet, bool inventory) {
    // On a phone the line's centre is at 112, and the back button, 76 high, covers 74 to 150. The
    // menus start their content 76 below the area's top, at 152, which just clears it.
    const float y = ContentArea(tablet).top + 36;
    SubMenuTemplates::BuildBackButton(menu, {BackX(tablet), y});
    Text& title = Label(Child(menu, "TitleText", {TitleX(tablet), y}, {TITLE_WIDTH, 56}), "", 40,
                        GOLD, Text::Align::Left);
    // The panel is 520 wide, so on a canvas of 1136 it is centred at 816 and covers 556 to 1076.
    // Settings leaves it out.
    if (inventory) SubMenuTemplates::BuildInventoryPanel(menu, {canvas.x - 320, y});
    return title;
}

}  // namespace

Node& SubMenuTemplates::BuildBackButton(Node& parent, Vec2 at) {
    // The button does not switch menus itself; it raises the selection event with Solo and leaves
    // the change to whoever listens.
    Node& back = Child(parent, "BackButton", at, {110, 76});
    Layout::PushButton(back, "button_accept",
                       [] { Global::MainMenuSelectEvent().Raise(MainMenuSelect::Solo); });
    Label(Child(back, "Glyph", {0, -4}, {100, 70}), "<", 50, PAPER);
    return back;
}

Node& SubMenuTemplates::BuildSwitch(Node& parent, const std::string& name, Vec2 at, float scale) {
    Node& node = Child(parent, name, at, {148, 64});
    // The scale applies to the whole switch, faces and labels included, so the sizes below stay
    // the same for every use.
    node.scale = {scale, scale};
    // Both faces lie on the same spot and SwitchToggle receives the two of them. Their labels are
    // shifted to opposite sides, left for on and right for off.
    Node& on = Child(node, "On", {0, 0}, node.size);
    Picture(on, "switch_on");
    Text& onText = Label(Child(on, "Label", {-26, -2}, {80, 40}), "", 22, Color::White());
    Node& off = Child(node, "Off", {0, 0}, node.size);
    Picture(off, "switch_off");
    Text& offText = Label(Child(off, "Label", {26, -2}, {80, 40}), "", 22, Color::White());
    node.AddComponentWith<SwitchToggle>([&](SwitchToggle& s) {
        s.OnGraphic = &on;
        s.OffGraphic = &off;
        s._onText = &onText;
        s._offText = &offText;
    });
    return node;
}

Node& SubMenuTemplates::BuildInventoryPanel(Node& parent, Vec2 at) {
    Node& panel = Child(parent, "InventoryPanel", at, {520, 72});
    Picture(panel, "inventory_panel", true);
    panel.AddComponent<Button>();
    Text& label = Label(Child(panel, "YourStuffText", {-200, 0}, {110, 60}), "", 18, LILAC);
    // Index i means the same item in both arrays and in the assignments at the end, so a new order
    // has to be applied in all three places.
    const char* icons[] = {"slots/keys_icon", "shop_screen/time_extender", "hud/powerup_icon",
                           "hud/elite_icon"};
    const char* names[] = {"ItemKeys", "ItemTime", "ItemPowers", "ItemElitePowers"};
    Ref<InventoryPanelItem> items[4];
    for (int i = 0; i < 4; ++i) {
        // The centres are -95, -7, 81 and 169. At a width of 84 that leaves 4 between neighbours,
        // and the last item ends at 211, inside the panel's edge at 260.
        Node& item = Child(panel, names[i], {-95 + 88.0f * static_cast<float>(i), 0}, {84, 60});
        Image& icon = Picture(Child(item, "Icon", {-18, 0}, {40, 40}), icons[i]);
        Text& count = Label(Child(item, "Count", {22, 0}, {44, 40}), "0", 24, PAPER);
        items[i] = &item.AddComponentWith<InventoryPanelItem>([&](InventoryPanelItem& p) {
            p.Icon = &icon;
            p.Count = &count;
        });
    }
    panel.AddComponentWith<InventoryPanel>([&](InventoryPanel& p) {
        p.ItemKeys = items[0];
        p.ItemTime = items[1];
        p.ItemPowers = items[2];
        p.ItemElitePowers = items[3];
        p.YourStuffText = &label;
    });
    return panel;
}

// ---- settings ------------------------------------------------------------------------------

std::shared_ptr<Node> SubMenuTemplates::BuildSettingsEntry() {
    auto entry = Node::Create("SettingsEntry");
    entry->size = {250, 48};
    Label(Child(*entry, "Title", {-44, 0}, {160, 44}), "", 16, PAPER, Text::Align::Left);
    // At 0.6 the switch measures 88.8 by 38.4, which fits the entry's height of 48. Its left edge
    // at 39.6 clears the title, which ends at 36.
    BuildSwitch(*entry, "Toggle", {84, 0}, 0.6f).SetName("Toggle");
    return entry;
}

std::shared_ptr<Node> SubMenuTemplates::BuildSettings(bool tablet) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    const Area area = ContentArea(tablet);
    auto root = Node::Create("SubMenu_Settings");
    Node& menu = FullCanvas(root, canvas);
    Text& title = TitleLine(menu, canvas, tablet, false);
    const float top = area.top + 76;
    Text& name = Label(Child(menu, "PlayerNameText", {TitleX(tablet), top}, {TITLE_WIDTH, 36}), "",
                       24, LILAC, Text::Align::Left);
    // The four switches on a panel at the left.
    const float rowPitch = tablet ? 96.0f : 78.0f;
    // Four rows plus 20 of padding above and below: 352 on a phone, 424 on a tablet.
    const float panelH = rowPitch * 4 + 40;
    // The panel's top edge is 30 below `top`, so on a phone it covers 182 to 534 and stays above
    // the area's end at 560.
    const Vec2 panelAt{300, top + 30 + panelH / 2};
    Picture(Child(menu, "SwitchPanel", panelAt, {480, panelH}), "settings_panel");
    // These names only form node names. Their order is the one in which labels and switches are
    // handed to SubMenu_Settings below, so the lists have to change together.
    const char* rows[] = {"SoundEffects", "Music", "Announcer", "Notifications"};
    Text* labels[4] = {};
    SwitchToggle* switches[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Labels and switches are children of the menu and not of the panel, so the panel's
        // position is worked in here. On a phone the rows come out at 241, 319, 397 and 475.
        const float y = panelAt.y - panelH / 2 + 20 + rowPitch * (static_cast<float>(i) + 0.5f);
        labels[i] = &Label(Child(menu, std::string(rows[i]) + "Text", {220, y}, {260, 50}), "", 28,
                           PAPER, Text::Align::Left);
        switches[i] = BuildSwitch(menu, std::string(rows[i]) + "Switch", {440, y})
                          .GetComponent<SwitchToggle>();
    }
    // The three buttons in the middle.
    const float buttonsX = tablet ? 700.0f : 690.0f;
    Node& legalNode = Child(menu, "LegalButton", {buttonsX, top + 80}, {240, 76});
    // The buttons follow at 1.3 row pitches: on a phone 232, 333.4 and 434.8, which leaves 25.4
    // between buttons that are 76 high.
    Node& privacyNode =
        Child(menu, "PrivacyButton", {buttonsX, top + 80 + rowPitch * 1.3f}, {240, 76});
    Node& feedbackNode =
        Child(menu, "FeedbackButton", {buttonsX, top + 80 + rowPitch * 2.6f}, {240, 76});
    Text* buttonTexts[3] = {};
    // Same order as buttonTexts, whose entries are assigned by index to the legal, privacy and
    // feedback labels.
    Node* buttonNodes[3] = {&legalNode, &privacyNode, &feedbackNode};
    for (int i = 0; i < 3; ++i) {
        Node& b = *buttonNodes[i];
        Picture(b, "button_accept", true);
        auto& button = b.AddComponent<Button>();
        button.normalSprite = "button_accept";
        button.pressedSprite = "button_accept_pressed";
        buttonTexts[i] = &Label(Child(b, "Label", {0, -4}, {206, 60}), "", 26, Color::White());
    }
    // The developer options, when the build has them, in a list at the right.
    Node* list = nullptr;
    // Taking 20 off the height and 10 off the centre keeps the upper edge at `top` and frees 20 at
    // the bottom: on a phone the list covers 152 to 540.
    ScrollView& scroll = ScrollList(menu, {canvas.x - 160, (top + area.bottom) / 2 - 10},
                                    {270, area.bottom - top - 20}, list);
    auto& settings = menu.AddComponentWith<SubMenu_Settings>([&](SubMenu_Settings& s) {
        s.TitleText = &title;
        s.PlayerNameText = &name;
        s.SoundEffectsText = labels[0];
        s.MusicText = labels[1];
        s.AnnouncerText = labels[2];
        s.NotificationsText = labels[3];
        s.SoundEffectsSwitch = switches[0];
        s.MusicSwitch = switches[1];
        s.AnnouncerSwitch = switches[2];
        s.NotificationsSwitch = switches[3];
        s.LegalButtonText = buttonTexts[0];
        s.PrivacyButtonText = buttonTexts[1];
        s.FeedbackButtonText = buttonTexts[2];
        s.SettingsList = list;
        s.SettingsEntry = BuildSettingsEntry;
    });
    // The list is created empty, so this check has to come after the settings component was added
    // with its entry builder. With no entries the whole viewport is switched off, including the
    // surface that catches taps.
    if (list->Children().empty()) scroll.GetNode().SetActive(false);
    // The handlers are member pointers, so one loop can wire the three buttons. It runs last
    // because the clicks need the finished settings component.
    const std::pair<Node*, void (SubMenu_Settings::*)()> clicks[] = {
        {&legalNode, &SubMenu_Settings::OnClickLegalButton},
        {&privacyNode, &SubMenu_Settings::OnClickPrivacyPolicyButton},
        {&feedbackNode, &SubMenu_Settings::OnClickFeedbackButton}};
    for (const auto& [node, handler] : clicks) {
        Ref<SubMenu_Settings> self = &settings;
        // The init-capture is needed because `handler` is a structured binding, which a lambda
        // cannot capture by plain name before C++20. The Ref is checked on each click, so a button
        // does nothing once its menu is gone.
        node->GetComponent<Button>()->onClick = [self, handler = handler] {
            if (SubMenu_Settings* m = self.Get()) (m->*handler)();
        };
    }
    return root;
}

// ---- achievements and collectables ----------------------------------------------------------

std::shared_ptr<Node> SubMenuTemplates::BuildAchievementRow() {
    auto row = Node::Create("AchievementItem");
    row->size = {900, 110};
    Image& background = Picture(*row, "menu_row_locked");
    Image& icon = Picture(Child(*row, "Icon", {-392, 0}, {84, 84}), "");
    // The lock takes the same place as the icon, and AchievementItem holds both, so it can choose
    // which one is seen.
    Node& locked = Child(*row, "LockedIcon", {-392, 0}, {76, 76});
    Picture(locked, "menu_locked_icon");
    Text& title =
        Label(Child(*row, "Title", {-120, -22}, {460, 40}), "", 28, GOLD, Text::Align::Left);
    // Title and description share the same column, one above and one below the row's middle: -42
    // to -2 and 2 to 38.
    Text& description =
        Label(Child(*row, "Description", {-120, 20}, {460, 36}), "", 20, PAPER, Text::Align::Left);
    Text& status = Label(Child(*row, "UnlockCount", {190, 0}, {150, 44}), "", 24, LILAC);
    Text& rewardLabel = Label(Child(*row, "RewardLabelText", {350, -26}, {150, 30}), "", 18, LILAC);
    Image& rewardIcon = Picture(Child(*row, "RewardIcon", {318, 16}, {40, 40}), "");
    Text& rewardValue =
        Label(Child(*row, "RewardValueText", {394, 16}, {84, 40}), "", 26, GOLD, Text::Align::Left);
    row->AddComponentWith<AchievementItem>([&](AchievementItem& a) {
        a.Background = &background;
        a.Icon = &icon;
        a.LockedIcon = &locked;
        a.Title = &title;
        a.Description = &description;
        a.UnlockCount = &status;
        a.RewardLabelText = &rewardLabel;
        a.RewardIcon = &rewardIcon;
        a.RewardValueText = &rewardValue;
    });
    return row;
}

std::shared_ptr<Node> SubMenuTemplates::BuildCollectionRow() {
    auto row = Node::Create("CollectionRow");
    row->size = {900, 130};
    Image& background = Picture(*row, "menu_row_locked");
    Text& description =
        Label(Child(*row, "Description", {-250, -40}, {380, 36}), "", 26, GOLD, Text::Align::Left);
    Node& barNode = Child(*row, "Bar", {-120, 16}, {620, 80});
    Image& bar = Picture(barNode, "collection_bar");
    std::vector<Ref<Image>> slots;
    for (int i = 0; i < COLLECTION_SLOTS; ++i) {
        // Slots are 58 apart and 54 wide, leaving gaps of 4. With ten slots the last one lies at
        // 261, mirroring the first at -261; another count would need another start to stay centred
        // on the bar.
        Node& slot = Child(barNode, "Slot" + std::to_string(i), {-261.0f + 58.0f * i, 0}, {54, 54});
        slots.emplace_back(&Picture(slot, "collection_slot_empty"));
    }
    Text& status = Label(Child(*row, "UnlockCount", {275, -8}, {120, 44}), "", 26, LILAC);
    Text& rewardLabel = Label(Child(*row, "RewardLabelText", {372, -34}, {130, 30}), "", 18, LILAC);
    Image& rewardIcon = Picture(Child(*row, "RewardIcon", {344, 12}, {40, 40}), "");
    Text& rewardValue =
        Label(Child(*row, "RewardValueText", {412, 12}, {64, 40}), "", 24, GOLD, Text::Align::Left);
    row->AddComponentWith<CollectionRow>([&](CollectionRow& c) {
        c.Background = &background;
        c.Bar = &bar;
        // The slot order becomes the order of IconList, so index 0 is the leftmost picture.
        c.IconList = slots;
        c.Description = &description;
        c.UnlockCount = &status;
        c.RewardLabelText = &rewardLabel;
        c.RewardIcon = &rewardIcon;
        c.RewardValueText = &rewardValue;
    });
    return row;
}

// Shared by the two list menus. Any type used as Menu has to offer TitleText, Scroll,
// ListContainer and RowTemplate, otherwise the template does not compile.
template <class Menu>
std::shared_ptr<Node> BuildList(const char* name, bool tablet,
                                std::shared_ptr<Node> (*rowTemplate)()) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    const Area area = ContentArea(tablet);
    auto root = Node::Create(name);
    Node& menu = FullCanvas(root, canvas);
    Text& title = TitleLine(menu, canvas, tablet, true);
    // Leaves room for the title line. On a phone the list then runs from 152 to 560, 408 high and
    // centred at 356; on a tablet from 172 to 748, 576 high and centred at 460.
    const float top = area.top + 76;
    Node* list = nullptr;
    ScrollView& scroll =
        ScrollList(menu, {canvas.x / 2, (top + area.bottom) / 2}, {940, area.bottom - top}, list);
    menu.AddComponentWith<Menu>([&](Menu& m) {
        m.TitleText = &title;
        m.Scroll = &scroll;
        m.ListContainer = list;
        // Only the function's address is passed on; no row is built in this function itself.
        m.RowTemplate = rowTemplate;
    });
    return root;
}

std::shared_ptr<Node> SubMenuTemplates::BuildAchievements(bool tablet) {
    // The row builder has to suit the menu type: these rows carry an AchievementItem, those of the
    // collectables a CollectionRow.
    return BuildList<SubMenu_Achievements>("SubMenu_Achievements", tablet, BuildAchievementRow);
}

std::shared_ptr<Node> SubMenuTemplates::BuildCollectables(bool tablet) {
    return BuildList<SubMenu_Collectables>("SubMenu_Collectables", tablet, BuildCollectionRow);
}

}  // namespace Kestrix
