/*
 * Builds the economy's screens as node trees in code, in fixed canvas units with y growing
 * downwards. Each builder creates the nodes first, notes the parts that change and hands them to
 * the screen's component in a callback at the end, so the component does not search for them by
 * node name. Nothing is kept between calls; a builder returns a new tree each time. BuildShopItem
 * is also passed on as a function, from which the shop dialog and the shop sub-menu get their
 * rows.
 */
#include "economy/EconomyTemplates.h"

#include <algorithm>

#include "economy/MainMenuGetChipsButton.h"
#include "economy/ShopDialogScreen.h"
#include "economy/SpinForChipsDialogScreen.h"
#include "economy/SubMenu_Shop.h"
#include "platform/scene/Components.h"
#include "ui/LayoutHelpers.h"
#include "ui/ScreenManager.h"
#include "ui/ShellTemplates.h"

namespace Kestrix {
namespace {

using Layout::Child;
using Layout::GOLD;
using Layout::Label;
using Layout::LILAC;
using Layout::PAPER;
using Layout::Picture;

// A pill button with a sprite pair and a label.
Button& PillButton(Node& node, const std::string& sprite, Text*& label, float fontSize) {
    Picture(node, sprite, true);
    auto& button = node.AddComponent<Button>();
    button.normalSprite = sprite;
    button.pressedSprite = sprite + "_pressed";
    // The node needs its size before this call, since the label's is derived from it: a 270 x 86
    // button gets a 246 x 70 label. The caller receives the label through the reference parameter.
    label =
        &Label(Child(node, "Label", {0, -3}, {node.size.x - 24, node.size.y - 16}), "", fontSize);
    label->wrap = false;
    return button;
}

// The sharp and blurred symbol sprites, in the order of the machine's symbol list.
void SymbolSprites(SpinForChipsDialogScreen& d) {
    for (const char* name : SpinForChips::SYMBOL_SPRITE_NAMES) {
        std::string sprite(name);
        sprite = sprite.substr(0, sprite.rfind('.'));  // "slots/10_chip_icon"
        d.SymbolSprites.push_back(sprite);
        // Dropping the six characters of "slots/" turns "slots/10_chip_icon" into
        // "slots/blurred/10_chip_icon", so each name in the list has to start with that folder.
        // Both vectors keep the list's order, because SpinForChips refers to a symbol by its index
        // there.
        d.BlurredSymbolSprites.push_back("slots/blurred/" + sprite.substr(6));
    }
}

}  // namespace

std::shared_ptr<Node> EconomyTemplates::BuildSpinForChipsDialog(bool tablet) {
    const Vec2 panel{880, tablet ? 760.0f : 600.0f};
    // The machine is designed at full size and shrunk: the 600 x 512 frame becomes about 516 x 440
    // on tablets and 372 x 317 on phones.
    const float reelScale = tablet ? 0.86f : 0.62f;
    const float machineY = -20;
    auto f = ShellTemplates::MakeDialogFrame(tablet, panel, true, false);
    Node& window = *f.window;
    Text& title = Label(Child(window, "DialogTitle", {0, -panel.y / 2 + 60}, {panel.x - 180, 64}),
                        "", 42, GOLD);

    const float width = SpinForChips::NUM_REELS * SpinForChips::REEL_PITCH - 10;
    // Three symbols are visible at a time; the mask on the holder cuts off those scrolling in and
    // out.
    const float height = 3 * SpinForChips::SYMBOL_PITCH;
    Node& frame = Child(window, "Frame", {0, machineY}, {600 * reelScale, 512 * reelScale});
    Picture(frame, "slot_frame");
    Node& holder = Child(window, "Reels", {0, machineY}, {width, height});
    // Scaling the holder lets the reels and symbols inside keep the unscaled units of
    // SpinForChips' pitches. The frame and the pay line hang on the window instead, so their sizes
    // are multiplied by reelScale one by one.
    holder.scale = {reelScale, reelScale};
    holder.AddComponent<Mask>();
    std::array<Ref<Node>, SpinForChips::NUM_REELS> reels;
    std::array<std::array<Ref<Image>, SpinForChips::NUM_SYMBOLS>, SpinForChips::NUM_REELS> symbols;
    for (int r = 0; r < SpinForChips::NUM_REELS; ++r) {
        // With three reels r - 1 gives -1, 0 and 1 pitches, which centres the row; another number
        // of reels needs another offset.
        const float x = (r - 1) * SpinForChips::REEL_PITCH;
        Picture(Child(holder, "ReelBack_" + std::to_string(r), {x, 0}, {168, height}), "slot_reel");
        Node& reel = Child(holder, "Reel_" + std::to_string(r), {x, 0}, {168, height});
        reels[r] = &reel;
        for (int i = 0; i < SpinForChips::NUM_SYMBOLS; ++i) {
            Node& symbol = Child(reel, "Symbol_" + std::to_string(i), {0, 0},
                                 {SpinForChips::SYMBOL_SIZE, SpinForChips::SYMBOL_SIZE});
            symbols[r][i] = &Picture(symbol, "");
        }
    }
    Picture(Child(window, "PayLine", {0, machineY}, {width * reelScale, 12}), "slot_pay_line");

    // The buttons' row lies 78 units above the panel's lower edge: y is 302 on tablets and 222 on
    // phones.
    const float buttonsY = panel.y / 2 - 78;
    Node& spinNode = Child(window, "SpinButton", {-150, buttonsY}, {270, 86});
    Text* spinLabel = nullptr;
    Button& spin = PillButton(spinNode, "button_accept", spinLabel, 34);
    Text& count = Label(Child(window, "SpinCount", {40, buttonsY - 4}, {120, 60}), "", 36, GOLD);
    Node& buyNode = Child(window, "BuyButton", {220, buttonsY}, {210, 76});
    Text* buyLabel = nullptr;
    Button& buy = PillButton(buyNode, "button_cancel", buyLabel, 30);

    // The callback captures this function's locals by reference, so it has to run before the
    // function returns and must not be stored.
    return ShellTemplates::FinishDialog<SpinForChipsDialogScreen>(f,
                                                                  [&](SpinForChipsDialogScreen& d) {
                                                                      d.DialogTitle = &title;
                                                                      d.SpinCountText = &count;
                                                                      d.SpinButton = &spin;
                                                                      d.SpinButtonText = spinLabel;
                                                                      d.BuyButton = &buy;
                                                                      d.BuyButtonText = buyLabel;
                                                                      d.ReelNodes = reels;
                                                                      d.Symbols = symbols;
                                                                      SymbolSprites(d);
                                                                  });
}

// Builds one card, the same size on phones and tablets. Its 184 x 244 has to fit both users: the
// sub-menu's cells of 250 x 262, and the dialog's row, which is 250 high and has a pitch of at
// most 200.
std::shared_ptr<Node> EconomyTemplates::BuildShopItem() {
    auto card = Node::Create("ShopItem");
    card->size = {184, 244};
    Picture(*card, "shop_card");
    Image& icon = Picture(Child(*card, "Icon", {0, -52}, {112, 112}), "");
    Text& quantity = Label(Child(*card, "Quantity", {0, 22}, {170, 44}), "", 34, GOLD);
    Node& elite = Child(*card, "EliteNote", {0, 52}, {176, 26});
    // The text sits on the note's own node, because ShopItem::SetItem looks for it there.
    Label(elite, "", 18, LILAC);
    Node& buyNode = Child(*card, "BuyButton", {0, 90}, {164, 58});
    Picture(buyNode, "button_accept", true);
    Button& buy = buyNode.AddComponent<Button>();
    buy.normalSprite = "button_accept";
    buy.pressedSprite = "button_accept_pressed";
    Image& currency = Picture(Child(buyNode, "CurrencyIcon", {-52, -3}, {30, 30}), "");
    // ShopItem::RefreshPrice takes the price's parent for the button and fits the text into it, so
    // this label has to stay a direct child of buyNode. The x and the width given here last only
    // until that call.
    Text& price = Label(Child(buyNode, "Price", {12, -4}, {112, 40}), "", 24);
    card->AddComponentWith<ShopItem>([&](ShopItem& row) {
        row.QuantityText = &quantity;
        row.PriceText = &price;
        row.ItemIcon = &icon;
        row.CurrencyIcon = &currency;
        row.EliteNote = &elite;
        row.BuyButton = &buy;
    });
    return card;
}

std::shared_ptr<Node> EconomyTemplates::BuildShopDialog(bool tablet) {
    const Vec2 panel{1040, tablet ? 560.0f : 500.0f};
    auto f = ShellTemplates::MakeDialogFrame(tablet, panel, true, false);
    Text& title =
        Label(Child(*f.window, "DialogTitle", {0, -panel.y / 2 + 76}, {panel.x - 200, 100}), "", 36,
              GOLD);
    // Measured from the panel's centre, the title ends at -154 on tablets and -124 on phones and
    // this row begins at -85, so the two stay apart.
    Node& items = Child(*f.window, "Items", {0, 40}, {panel.x - 80, 250});
    return ShellTemplates::FinishDialog<ShopDialogScreen>(f, [&](ShopDialogScreen& d) {
        d.DialogTitle = &title;
        d.ItemContainer = &items;
        // Only the function is handed over; no row is built here.
        d.ItemTemplate = BuildShopItem;
    });
}

std::shared_ptr<Node> EconomyTemplates::BuildShopSubMenu(bool tablet) {
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    const float top = tablet ? 150 : 110;  // below the main menu's header
    auto menu = Node::Create("SubMenu_Shop");
    // With the pivot in the corner the children's positions count from the canvas's corner, hence
    // the canvas.x / 2 for what is centred below.
    menu->pivot = {0, 0};
    menu->size = canvas;
    menu->AddComponent<CanvasGroup>();
    std::array<SubMenu_Shop::Tab, SubMenu_Shop::TAB_COUNT> tabs;
    for (int i = 0; i < SubMenu_Shop::TAB_COUNT; ++i) {
        // For four tabs i - 1.5 runs from -1.5 to 1.5, so they stand evenly around the middle: 256
        // apart and 240 wide, with gaps of 16.
        Node& tab = Child(*menu, "Tab_" + std::to_string(i),
                          {canvas.x / 2 + (i - 1.5f) * 256, top + 36}, {240, 66});
        Text* label = nullptr;
        tabs[i].Press = &PillButton(tab, "button_shop_tab", label, 26);
        tabs[i].Label = label;
        tabs[i].Face = tab.GetComponent<Image>();
    }
    const float listTop = top + 84;
    const float bottom = tablet ? 104 : 84;  // above the main menu's tab bar
    // The width is four columns of 250, so it changes together with Columns and CellSize below.
    // The height is what the header, the tabs and the tab bar leave: on a 1136 x 640 canvas 640 -
    // 194 - 84 = 362.
    const Vec2 listSize{4 * 250.0f, canvas.y - listTop - bottom};
    Node& list = Child(*menu, "ItemScrollList", {canvas.x / 2, listTop + listSize.y / 2}, listSize);
    list.AddComponent<Mask>();
    Picture(list, "", true);
    Node& content = Child(list, "Content", {0, 0}, listSize);
    auto& scroll = list.AddComponent<ScrollList>();
    scroll.Content = &content;
    menu->AddComponentWith<SubMenu_Shop>([&](SubMenu_Shop& shop) {
        shop.Tabs = tabs;
        shop.TabSprite = "button_shop_tab";
        shop.TabSelectedSprite = "button_shop_tab_selected";
        shop.ItemScrollList = &scroll;
        shop.ItemTemplate = BuildShopItem;
        shop.Columns = 4;
        shop.CellSize = {250, 262};
    });
    return menu;
}

std::shared_ptr<Node> EconomyTemplates::BuildGetChipsButton(bool tablet) {
    auto node = Node::Create("MainMenuGetChipsButton");
    node->size = tablet ? Vec2{300, 76} : Vec2{280, 66};
    // Stays null on phones, as time does below.
    Node* particles = nullptr;
    if (tablet) {
        particles = &Child(*node, "Particles", {0, 0}, {360, 120});
        Picture(*particles, "dialog_stars");
    }
    Image& face =
        Picture(Child(*node, "Face", {0, 0}, node->size), "button_get_chips_secondary", true);
    Button& press = face.GetNode().AddComponent<Button>();
    // The pill keeps its picture's proportions (10 : 3), so it is narrower than the node;
    // the texts stay clear of its rounded ends.
    const float textWidth = std::min(node->size.x, node->size.y * 10 / 3) - 36;
    // MainMenuGetChipsButton::Awake remembers the tablet's -14 as the message's place above the
    // time.
    Text& message =
        Label(Child(face.GetNode(), "Message", {0, tablet ? -14.0f : -3.0f}, {textWidth, 36}), "",
              tablet ? 24.0f : 22.0f);
    message.wrap = false;
    Text* time = nullptr;
    if (tablet)
        time = &Label(Child(face.GetNode(), "Time", {0, 15}, {textWidth, 32}), "", 26, GOLD);
    if (time) time->wrap = false;
    node->AddComponentWith<MainMenuGetChipsButton>([&](MainMenuGetChipsButton& b) {
        b.Press = &press;
        b.Face = &face;
        b.MessageText = &message;
        b.TimeText = time;
        b.Particles = particles;
        b.PrimarySprite = "button_get_chips";
        b.SecondarySprite = "button_get_chips_secondary";
        b.Tablet = tablet;
    });
    return node;
}

}  // namespace Kestrix
