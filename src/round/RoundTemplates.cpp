/*
 * Builds the round's node trees in code: cards, balls, the game screen and the small pop-up
 * pieces. Helpers add a picture, text or clip to a node; the Build functions create the children
 * first and then add the controlling component, whose callback receives references to them.
 * LayoutFor holds the positions for phones and tablets, and ControlPlaces reports some of them to
 * other code. InstallRound ties it together: it registers the templates, finds or builds the game
 * screen, and hands the card and ball builders to a new GameController.
 */
#include "round/RoundTemplates.h"

#include <cmath>
#include <string>

#include "platform/Assets.h"
#include "platform/Device.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Components.h"
#include "round/BingoCard.h"
#include "round/BingoCardControls.h"
#include "round/BingoCardSlot.h"
#include "round/GameBingoButton.h"
#include "round/GameController.h"
#include "round/GameHomeButton.h"
#include "round/GameNextBallButton.h"
#include "round/GamePowerUpMeter.h"
#include "round/GameScorePanel.h"
#include "round/GameScreen.h"
#include "round/GameTimer.h"
#include "round/ItemCounterButton.h"
#include "round/LastChanceNotification.h"
#include "round/LevelMeter.h"
#include "round/Pickup.h"
#include "ui/LayoutHelpers.h"
#include "ui/Localization.h"
#include "ui/ParticleEffects.h"
#include "ui/SafeArea.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

using Layout::Child;

// Indexed by column, 0 to 4. Slot names, column pattern names and the card's header texts all read
// from here, so they stay in step.
const char* const LETTERS[] = {"B", "I", "N", "G", "O"};

// The look's colours (content/art/README.md).
constexpr Color INK{0.14f, 0.11f, 0.29f, 1};
constexpr Color GOLD{1.0f, 0.78f, 0.24f, 1};
constexpr Color PENALTY_RED{1.0f, 0.36f, 0.38f, 1};
// The outline of texts that float over the squares: dark enough for the cream
// squares and the card's purple alike.
constexpr Color TEXT_OUTLINE{0.16f, 0.05f, 0.22f, 1};

// Card geometry, shared with the board pictures (content/art/tools/generate.py).
constexpr float CARD_WIDTH = 440;
constexpr float CARD_HEIGHT = 520;
// Offsets from the card's centre, with y growing downwards. The card is 520 high, so its top edge
// is at -260 and the letters' centres lie 36 below it.
constexpr float HEADER_Y = -224;
constexpr float GRID_Y = 30;

Text& AddText(Node& node, const std::string& text, float fontSize, Color color = Color::Black()) {
    auto& t = node.AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    return t;
}

// Pictures are not raycast targets unless the caller asks for it, as AddButton, the last-chance
// panel and the card select button do.
Image& AddImage(Node& node, const std::string& sprite, bool raycast = false) {
    auto& image = node.AddComponent<Image>();
    image.sprite = sprite;
    image.raycastTarget = raycast;
    return image;
}

// Starts fast and slows towards the end: t 0.5 already gives 0.75. Used for moves and shrinking
// where no overshoot is wanted.
float Ease(float t) {
    return 1 - (1 - t) * (1 - t);
}

// Overshoots a little before settling: a springy pop.
float Back(float t) {
    // The constant sets how far the curve overshoots: it starts at 0, peaks near 1.10 at about t
    // 0.58 and ends at exactly 1. Callers that use it for a position or a scale need room for
    // those extra ten per cent.
    const float s = 1.70158f;
    const float u = t - 1;
    return 1 + (s + 1) * u * u * u + s * u * u;
}

// Grows in from nothing while fading in; the reverse for "outro".
void AddPopClips(Animation& anim, float duration) {
    anim.AddClip("intro", {duration, [](Node& n, float t) {
                               const float s = Back(t);
                               n.scale = {s, s};
                               // The alpha is full at half the clip, before the scale has settled:
                               // t 0.25 gives 0.5. The image is looked up on the animated node
                               // itself, so a node without one is just scaled.
                               if (auto* image = n.GetComponent<Image>())
                                   image->color.a = std::min(1.0f, t * 2);
                           }});
    anim.AddClip("outro", {duration, [](Node& n, float t) {
                               const float s = 1 - Ease(t);
                               n.scale = {s, s};
                               if (auto* image = n.GetComponent<Image>()) image->color.a = 1 - t;
                           }});
}

// Fades through the node's CanvasGroup, so the node needs one or nothing happens. The clip ends at
// alpha 0 and does not bring it back; whoever shows the node again has to do that.
void AddFadeClip(Animation& anim, const std::string& name, float duration) {
    anim.AddClip(name, {duration, [](Node& n, float t) {
                            if (auto* group = n.GetComponent<CanvasGroup>()) group->alpha = 1 - t;
                        }});
}

// Three full swings whose width shrinks with (1 - t): the first peak, at t 1/12, is 11 instead of
// 12. The scale swells to 1.2 at the middle. Both are back at rest at t 1, so the clip can be
// replayed without a reset.
void AddWiggleClip(Animation& anim, float duration) {
    anim.AddClip("wiggle", {duration, [](Node& n, float t) {
                                n.rotation = 12.0f * std::sin(t * 6.2831853f * 3) * (1 - t);
                                const float s = 1 + 0.2f * std::sin(t * 3.14159265f);
                                n.scale = {s, s};
                            }});
}

// One swell to 1 + amount at the middle and back to 1 at the end; the timer's 0.3 peaks at 1.3.
// The amount is captured by value because the clip outlives this call.
void AddPulseClip(Animation& anim, float duration, float amount) {
    anim.AddClip("pulse", {duration, [amount](Node& n, float t) {
                               const float s = 1 + amount * std::sin(t * 3.14159265f);
                               n.scale = {s, s};
                           }});
}

// Puts the picture and the Button on the same node. The bingo buttons rely on that: they fetch the
// Image back from the node to pass it on as their face.
Button& AddButton(Node& node, const std::string& normal, const std::string& pressed) {
    AddImage(node, normal, true);
    auto& button = node.AddComponent<Button>();
    button.normalSprite = normal;
    button.pressedSprite = pressed;
    return button;
}

// A label on a button, nudged up onto the button's face (its raised edge is below).
// The bingo buttons' label, in the interface language.
std::string BingoLabel() {
    return Localization::GetOr("buttons", "bingo", "BINGO!");
}

// Works out the label's box from the button's size, so the size has to be set before the call. A
// 272 x 102 button gets a label of about 234 x 82, raised by 5.1. Wrapping is off, which keeps the
// label on one line. The Text is returned for callers that fill or shift it later.
Text& AddLabel(Node& button, const std::string& text, float fontSize) {
    Text& label = AddText(Child(button, "Label", {0, -button.size.y * 0.05f},
                                {button.size.x * 0.86f, button.size.y * 0.8f}),
                          text, fontSize, Color::White());
    label.wrap = false;
    return label;
}

// ---- card -------------------------------------------------------------------------

// The mark shows the blackout daub, the ordinary daub, or - while the square is not
// daubed - the mistaken one.
std::string MarkSprite(const Node& mark) {
    // The slot is looked up on the mark's parent, so the mark has to stay a direct child of the
    // square's node. The unfilled case is tested before the card's mode: a mistaken daub in
    // blackout mode shows the mistaken mark too. Without a slot or a card the ordinary daub is
    // used.
    const auto* slot = mark.Parent() ? mark.Parent()->GetComponent<BingoCardSlot>() : nullptr;
    const BingoCard* card = slot ? slot->MyCard() : nullptr;
    if (slot && !slot->IsFilled()) return "daub_invalid";
    return card && card->BlackoutMode ? card->BlackoutDaubSprite : "daub";
}

// The intro picks the sprite while it plays, not when the card is built, since the square's state
// and the card's mode can change in between. A caller therefore has to update the slot's filled
// state before starting it.
void AddMarkClips(Animation& anim) {
    anim.AddClip("intro", {0.18f, [](Node& n, float t) {
                               const float s = Back(t);
                               n.scale = {s, s};
                               if (auto* image = n.GetComponent<Image>()) {
                                   image->sprite = MarkSprite(n);
                                   image->color.a = std::min(1.0f, t * 2);
                               }
                           }});
    anim.AddClip("outro", {0.15f, [](Node& n, float t) {
                               const float s = 1 - Ease(t);
                               n.scale = {s, s};
                               if (auto* image = n.GetComponent<Image>()) image->color.a = 1 - t;
                           }});
    // Dims the mark to half brightness and swells it to 1.15 at the middle, then returns both to
    // 1. It writes the colour channels but passes the alpha through, so a mark that is hidden
    // stays hidden.
    anim.AddClip("brightness", {0.6f, [](Node& n, float t) {
                                    const float v = 1 - 0.5f * std::sin(t * 3.14159265f);
                                    const float s = 1 + 0.15f * std::sin(t * 3.14159265f);
                                    n.scale = {s, s};
                                    if (auto* image = n.GetComponent<Image>()) {
                                        image->color = {v, v, v, image->color.a};
                                    }
                                }});
}

// Builds one square with its mark, pickup, spotlight reticle, number and floating text, and
// returns the slot component for the card's list. Column and row run from 0 to 4 with 2 in the
// middle, so column 0, row 0 becomes "Slot_B1" at minus two pitches both ways.
BingoCardSlot& BuildSlot(Node& slots, int column, int row) {
    const std::string name = std::string("Slot_") + LETTERS[column] + std::to_string(row + 1);
    // The square itself is drawn by the board picture; the node takes the taps.
    Node& node =
        Child(slots, name,
              {(column - 2) * RoundTemplates::SLOT_PITCH, (row - 2) * RoundTemplates::SLOT_PITCH},
              {RoundTemplates::SLOT_SIZE, RoundTemplates::SLOT_SIZE});
    auto& button = node.AddComponent<Button>();

    Node& daub = Child(node, "Daub", {}, {70, 70});
    auto& mark = AddImage(daub, "daub");
    // The mark starts transparent rather than switched off; its intro clip raises the alpha.
    mark.color.a = 0;
    AddMarkClips(daub.AddComponent<Animation>());

    // Under the number: the pickup lying in the square's corner, and the spotlight mark.
    Node& pickupNode = Child(node, "Pickup", {26, 26}, {24, 24});
    AddImage(pickupNode, "");
    auto& pickupAnim = pickupNode.AddComponent<Animation>();
    AddPopClips(pickupAnim, 0.25f);
    auto& pickup = pickupNode.AddComponentWith<Pickup>([](Pickup& p) {
        using T = Pickup::PickupType;
        // DoubleCoins has no entry here because that bonus lies on the square unseen. A new
        // visible kind needs a picture in this table.
        p.PickupUiData = {{T::Chest, "pickup_chest"},   {T::Coin, "pickup_coin"},
                          {T::Freeze, "pickup_freeze"}, {T::InstantBingo, "pickup_instant_bingo"},
                          {T::Key, "pickup_key"},       {T::Spotlight, "pickup_spotlight"}};
    });
    // Pickup::IsOn reads the node's active state, so an empty square has to start with this node
    // off; left on, it would count as holding a pickup.
    pickupNode.SetActive(false);

    Node& reticle = Child(node, "SpotlightReticle", {}, {82, 82});
    auto& reticleImage = AddImage(reticle, "spotlight_reticle");
    reticle.SetActive(false);

    Node& number =
        Child(node, "Number", {0, -2}, {RoundTemplates::SLOT_SIZE, RoundTemplates::SLOT_SIZE});
    auto& numberText = AddText(number, "", 36);
    number.AddComponent<CanvasGroup>();
    auto& numberAnim = number.AddComponent<Animation>();
    // The fade works on the CanvasGroup added just above, and the wiggle on the node's rotation
    // and scale, so the two clips do not touch the same values.
    AddFadeClip(numberAnim, "outro", 0.2f);
    AddWiggleClip(numberAnim, 0.5f);

    // Above the number and the pickup: the "+2 XP" that rises after a daub, outlined
    // so that it reads on the squares. In the outer columns it keeps to the card:
    // flush with the square's outer side instead of centred over it.
    constexpr float FLOAT_WIDTH = 170;
    const float inset = (FLOAT_WIDTH - RoundTemplates::SLOT_SIZE) / 2;
    // Shifts the box by half of what it is wider than the square. In column 0 its left edge lands
    // at inset - 85, which is -SLOT_SIZE / 2, the square's own left edge; column 4 mirrors this.
    // The alignment below has to change along with the shift, or the text would sit away from that
    // edge.
    const float floatX = column == 0 ? inset : (column == 4 ? -inset : 0);
    Node& floating = Child(node, "PickupText", {floatX, -30}, {FLOAT_WIDTH, 30});
    floating.SetDrawOrder(60);
    auto& floatingText = AddText(floating, "", 24, Color::White());
    floatingText.outlineWidth = 2.5f;
    floatingText.outlineColor = TEXT_OUTLINE;
    floatingText.align =
        column == 0 ? Text::Align::Left : (column == 4 ? Text::Align::Right : Text::Align::Center);
    floating.AddComponent<CanvasGroup>();
    auto& floatAnim = floating.AddComponent<Animation>();
    // Rises from -30 to -60, starting at the y the node was built with. The alpha falls with the
    // square of t, so the text is still at 0.75 halfway and can be read. At the end the node
    // switches itself off, so it has to be switched on again before each replay.
    floatAnim.AddClip("float", {0.8f, [](Node& n, float t) {
                                    n.position.y = -30 - 30 * t;
                                    if (auto* group = n.GetComponent<CanvasGroup>())
                                        group->alpha = 1 - t * t;
                                    if (t >= 1) n.SetActive(false);
                                }});
    floating.SetActive(false);

    // Runs last, when all the parts exist. The callback captures locals by reference, so it is
    // valid during this call and must not be kept for later.
    return node.AddComponentWith<BingoCardSlot>([&](BingoCardSlot& slot) {
        slot.Daub = &button;
        slot.DaubImage = &mark;
        slot.DaubText = &numberText;
        slot.PickupText = &floatingText;
        slot.SpotlightReticle = &reticleImage;
        slot.PickupRef = &pickup;
    });
}

// Adds one winning line as its own node. The indices are not checked against the list, so they
// have to lie within it: 0 to 24 for a full card.
void AddPattern(Node& patterns, const std::string& name, const std::vector<BingoCardSlot*>& slots,
                const std::vector<int>& indices) {
    Node& node = patterns.CreateChild(name);
    auto& pattern = node.AddComponent<BingoPattern>();
    for (int i : indices) pattern.BingoPatterns.push_back(slots[static_cast<size_t>(i)]);
}

void BuildPatterns(Node& card, const std::vector<BingoCardSlot*>& slots) {
    Node& patterns = card.CreateChild("Patterns");
    for (int r = 0; r < 5; ++r) {
        std::vector<int> row;
        for (int c = 0; c < 5; ++c) row.push_back(c + 5 * r);
        AddPattern(patterns, "Row" + std::to_string(r + 1), slots, row);
    }
    for (int c = 0; c < 5; ++c) {
        std::vector<int> column;
        for (int r = 0; r < 5; ++r) column.push_back(c + 5 * r);
        AddPattern(patterns, std::string("Column") + LETTERS[c], slots, column);
    }
    // One row down and one column right adds 6 to the index; one row up and one column right takes
    // off 4. Both lines cross at 12, the centre square.
    AddPattern(patterns, "DiagonalDown", slots, {0, 6, 12, 18, 24});
    AddPattern(patterns, "DiagonalUp", slots, {20, 16, 12, 8, 4});
}

// ---- game screen ------------------------------------------------------------------

// Where everything sits, in canvas units (phones 1136 x 640, tablets 1136 x 852).
struct ScreenLayout {
    // Nodes are placed by their centres, apart from the selector, whose point is the middle of its
    // top edge. The sizes that differ between the two layouts are kept here too.
    Vec2 canvas;
    Vec2 container;  // the card containers' home
    Vec2 ball, bingo, nextBall, meter;
    Vec2 home, level, score, timer;
    Vec2 message, selector;
    // Left of a lone card, below the header: where the tutorial's instructions rest,
    // clear of everything its steps point at.
    Vec2 instruction, instructionSize;
    // The first counter's centre, the step to the next one and the icon's edge length. On phones
    // the centres are 385, 521 and 657; counters are 126 wide, so the last ends at 720, just short
    // of the score panel's left edge at 722. There is no room for a wider step.
    float counterX, counterSpacing, counterIcon;
    float ballSize, meterWidth;
};

// The one source of positions for the builders and for ControlPlaces. The designated initialisers
// have to follow the order of the struct's members, so a new field goes to the same place in both
// tables.
ScreenLayout LayoutFor(bool tablet) {
    if (tablet) {
        return {.canvas = {1136, 852},
                .container = {548, 459},
                .ball = {1000, 290},
                .bingo = {1000, 420},
                .nextBall = {1000, 490},
                .meter = {1000, 610},
                .home = {50, 50},
                .level = {165, 50},
                .score = {822, 50},
                .timer = {1016, 50},
                .message = {548, 440},
                .selector = {60, 150},
                .instruction = {146, 280},
                .instructionSize = {260, 250},
                .counterX = 385,
                .counterSpacing = 132,
                .counterIcon = 36,
                .ballSize = 170,
                .meterWidth = 250};
    }
    return {.canvas = {1136, 640},
            .container = {450, 372},
            .ball = {910, 200},
            .bingo = {910, 365},
            .nextBall = {910, 478},
            .meter = {910, 578},
            .home = {44, 36},
            .level = {160, 36},
            .score = {822, 36},
            .timer = {1016, 36},
            .message = {450, 250},  // above the last-chance banner
            .selector = {60, 100},
            .instruction = {118, 290},
            .instructionSize = {216, 340},
            .counterX = 385,
            .counterSpacing = 136,
            .counterIcon = 30,
            .ballSize = 150,
            .meterWidth = 290};
}

// Shared by BuildButtons and ControlPlaces, so the size reported to other code matches the button
// that is built. BINGO_BUTTON_SIZE below serves the same purpose.
Vec2 NextBallSize(bool tablet) {
    return tablet ? Vec2{256, 82} : Vec2{240, 76};
}

constexpr Vec2 BINGO_BUTTON_SIZE{272, 102};

// The snow is a child of the screen and not of the timer, because it covers the whole canvas. The
// screen's size has to be set before this call, as the snow and its frost are measured from it.
GameTimer& BuildTimer(Node& screen, Vec2 at) {
    Node& node = Child(screen, "GameTimer", at, {200, 64});
    AddImage(node, "timer_background");
    Node& text = Child(node, "TimerText", {8, 0}, {150, 58});
    auto& timerText = AddText(text, "0:00", 42, Color::White());
    auto& pulse = text.AddComponent<Animation>();
    AddPulseClip(pulse, 0.5f, 0.3f);
    Node& freeze = Child(node, "FreezeImage", {-74, 0}, {48, 48});
    AddImage(freeze, "clock_frozen");
    Node& penalties = Child(node, "PenaltyContainer", {0, 52}, {120, 44});
    penalties.SetDrawOrder(70);
    Node& snow =
        Child(screen, "GameTimeFreezeSnow", {screen.size.x / 2, screen.size.y / 2}, screen.size);
    // Frost along the edges, in four bands: the clear middle is not drawn over.
    const float band = 100, w = screen.size.x, h = screen.size.y;
    // Offsets from the screen's centre. On a 1136 x 640 canvas the top band is centred at -270 and
    // covers -320 to -220. The side bands are two band widths shorter, 440 high, so that the
    // corners are not covered twice.
    const struct {
        const char* side;
        Vec2 at, size;
    } frost[] = {{"top", {0, -h / 2 + band / 2}, {w, band}},
                 {"bottom", {0, h / 2 - band / 2}, {w, band}},
                 {"left", {-w / 2 + band / 2, 0}, {band, h - 2 * band}},
                 {"right", {w / 2 - band / 2, 0}, {band, h - 2 * band}}};
    for (const auto& f : frost) {
        AddImage(Child(snow, std::string("Frost_") + f.side, f.at, f.size),
                 std::string("freeze_frost_") + f.side);
    }
    ParticleEffects::FreezeSnow(snow, screen.size);
    // Hidden until a freeze; the timer gets the node as SnowParticles to switch it.
    snow.SetActive(false);
    return node.AddComponentWith<GameTimer>([&](GameTimer& timer) {
        timer.TimerText = &timerText;
        timer.FreezeImage = freeze.Ref();
        timer.PenaltyContainer = penalties.Ref();
        timer.SnowParticles = snow.Ref();
    });
}

void BuildHeader(Node& screen, const ScreenLayout& at) {
    Node& score = Child(screen, "ScorePanel", at.score, {200, 52});
    AddImage(score, "score_background");
    Node& scoreTextNode = Child(score, "ScoreText", {0, 0}, {180, 48});
    auto& scoreText = AddText(scoreTextNode, "0", 34, GOLD);
    auto& pulse = scoreTextNode.AddComponent<Animation>();
    // The pulse sits on the text's own node, so the panel's picture keeps still while the number
    // swells.
    AddPulseClip(pulse, 0.3f, 0.18f);
    score.AddComponentWith<GameScorePanel>([&](GameScorePanel& p) { p.ScoreText = &scoreText; });

    Node& level = Child(screen, "LevelMeter", at.level, {170, 48});
    Node& badge = Child(level, "Badge", {-62, 0}, {52, 52});
    AddImage(badge, "level_badge");
    auto& levelLabel = AddText(Child(badge, "Level", {0, 3}, {36, 30}), "1", 20, INK);
    Node& back = Child(level, "BarBack", {18, 0}, {116, 16});
    // With the pivot on the left edge, x names that edge instead of the centre, which is why it is
    // set anew. The bar now runs from -36, the badge's right edge (-62 + 26), to 80.
    back.pivot = {0, 0.5f};
    back.position.x = -36;
    AddImage(back, "meter_back");
    Node& bar = Child(back, "Bar", {0, 0}, {116, 16});
    // LevelMeter::SetLevel scales the bar along x. With the pivot on the left it grows from that
    // end: a fill of 0.5 shows the left 58 of 116 units. A centred pivot would shrink it from both
    // sides.
    bar.pivot = {0, 0.5f};
    AddImage(bar, "meter_fill");
    level.AddComponentWith<LevelMeter>([&](LevelMeter& m) {
        m.LevelText = &levelLabel;
        m.Bar = bar.Ref();
    });

    using Kind = GameController::ItemCounterSelect;
    const std::pair<Kind, const char*> counters[] = {
        {Kind::Chips, "chip_icon"}, {Kind::Coins, "coin_icon"}, {Kind::Powers, "powerup_icon"}};
    float x = at.counterX;
    for (auto& [kind, icon] : counters) {
        Node& counter =
            Child(screen, std::string("ItemCounter_") + icon, {x, at.level.y}, {126, 44});
        // Both states use the same picture, so a counter takes taps without changing its look.
        AddButton(counter, "counter_background", "counter_background");
        AddImage(Child(counter, "Icon", {-44, 0}, {at.counterIcon, at.counterIcon}), icon);
        auto& amount =
            AddText(Child(counter, "Amount", {14, 0}, {80, 40}), "0", 24, Color::White());
        counter.AddComponentWith<ItemCounterButton>([&, kind = kind](ItemCounterButton& c) {
            c.Kind = kind;
            c.AmountText = &amount;
        });
        x += at.counterSpacing;
    }
}

// Builds the controls inside one container, so that the screen can handle them together, and hands
// back references through the last three parameters. GameScreen is added later and gets them then.
void BuildButtons(Node& screen, const ScreenLayout& at, bool tablet, Ref<GameBingoButton>& bingoOut,
                  Ref<Node>& nextOut, Ref<Node>& containerOut) {
    Node& buttons = Child(screen, "GameButtonContainer", {}, at.canvas);
    // With its pivot in the top left corner, at the screen's own origin, the container lets its
    // children use the canvas coordinates from LayoutFor unchanged.
    buttons.pivot = {0, 0};
    containerOut = buttons.Ref();

    // Phones share one bingo button for the card shown; tablets give every card its own.
    Node& bingo = Child(buttons, "BingoButton", at.bingo, BINGO_BUTTON_SIZE);
    AddButton(bingo, "button_bingo", "button_bingo_pressed");
    auto& bingoFace = *bingo.GetComponent<Image>();
    AddLabel(bingo, BingoLabel(), 44);
    bingoOut = &bingo.AddComponentWith<GameBingoButton>(
        [&](GameBingoButton& b) { b.FaceImage = &bingoFace; });
    // The shared button is built in both layouts and just switched off on tablets, so the
    // reference given to the screen points to a real button either way.
    bingo.SetActive(!tablet);

    Node& next = Child(buttons, "NextBallButton", at.nextBall, NextBallSize(tablet));
    // The pressed picture's name is the normal one plus "_pressed", so both have to exist under
    // that naming in each layout.
    const std::string nextSprite = tablet ? "tablet/button_next_ball" : "button_next_ball";
    AddButton(next, nextSprite, nextSprite + "_pressed");
    Text& nextLabel =
        AddLabel(next, Localization::GetOr("buttons", "next_ball", "NEXT BALL"), tablet ? 26 : 28);
    if (tablet) nextLabel.GetNode().position.x -= 20;  // clear of the arrow
    next.AddComponent<GameNextBallButton>();
    nextOut = next.Ref();

    Node& home = Child(buttons, "HomeButton", at.home, {62, 62});
    AddButton(home, "button_pause", "button_pause_pressed");
    home.AddComponent<GameHomeButton>();

    // The bar is cut by its mask as the meter fills; the fill picture keeps its size.
    const float w = at.meterWidth;
    Node& meter = Child(buttons, "PowerUpMeter", at.meter, {w, 62});
    AddButton(meter, "powerup_meter", "powerup_meter");
    // Starts right of the socket and stops short of the frame. With a width of 290 the mask runs
    // from -92 to 134, while the socket ends at -94 and the meter at 145.
    Node& bar = Child(meter, "BarMask", {-w / 2 + 53, -1}, {w - 64, 34});
    bar.pivot = {0, 0.5f};
    bar.AddComponent<Mask>();
    Node& fill = Child(bar, "Fill", {0, 0}, {w - 64, 34});
    fill.pivot = {0, 0.5f};
    AddImage(fill, "powerup_meter_fill");
    // The empty socket the waiting power-up's icon sits in.
    AddImage(Child(meter, "Socket", {-w / 2 + 27, -1}, {48, 48}), "powerup_icon").color.a = 0.3f;
    // The icon that leaves when the next power-up arrives, under the arriving one.
    Node& outgoing = Child(meter, "OutgoingIcon", {-w / 2 + 27, -1}, {54, 54});
    auto& outgoingImage = AddImage(outgoing, "");
    AddPopClips(outgoing.AddComponent<Animation>(), 0.25f);
    // Placed exactly over the outgoing icon, so one can shrink away while the other pops in. The
    // offset of 27 from the left edge is repeated in ControlPlaces and has to be changed there as
    // well.
    Node& icon = Child(meter, "Icon", {-w / 2 + 27, -1}, {54, 54});
    auto& iconImage = AddImage(icon, "");
    AddPopClips(icon.AddComponent<Animation>(), 0.3f);
    // A full meter glows; after a while the hint arrow overlay points at it.
    Node& glow = Child(meter, "Glow", {0, 0}, {w + 20, 84});
    AddImage(glow, "powerup_meter_glow");
    ParticleEffects::MeterSparkles(glow, {0, -10}, {w, 60});
    glow.SetActive(false);
    auto& powerMeter = meter.AddComponentWith<GamePowerUpMeter>([&](GamePowerUpMeter& m) {
        m.BarMask = bar.Ref();
        m.IncomingIcon = &iconImage;
        m.OutgoingIcon = &outgoingImage;
        m.Particles = glow.Ref();
    });
    // The click handler keeps a Ref rather than a raw pointer and checks it on each click, so a
    // click does nothing once the reference no longer yields a meter.
    Ref<GamePowerUpMeter> meterRef = &powerMeter;
    meter.GetComponent<Button>()->onClick = [meterRef] {
        if (GamePowerUpMeter* m = meterRef.Get()) m->OnClickPowerUpButton();
    };
}

BingoCardControls& BuildSelector(Node& screen, Vec2 at) {
    Node& selector = Child(screen, "CardSelector", at, {120, 560});
    // The pivot is the middle of the top edge, so the children's y counts down from there: the
    // wheel, centred at 254 and 508 high, covers 0 to 508.
    selector.pivot = {0.5f, 0};
    Node& wheel = Child(selector, "ScrollWheel", {52, 254}, {34, 508});
    AddImage(wheel, "card_wheel", false).color.a = 0.7f;
    Node& buttons = Child(selector, "Buttons", {-4, 0}, {64, 520});
    return selector.AddComponentWith<BingoCardControls>([&](BingoCardControls& c) {
        c.ButtonContainer = buttons.Ref();
        c.ScrollWheel = wheel.Ref();
        c.Panel = selector.Ref();
    });
}

void BuildMessage(Node& screen, const ScreenLayout& at, Ref<Node>& containerOut, Ref<Text>& textOut,
                  Ref<Text>& shadowOut) {
    Node& message = Child(screen, "GameMessageContainer", at.message, {760, 170});
    // The draw orders set here rise from 60 for floating texts and 70 for penalties to 100 for
    // this message and 200 for the last-chance banner. A new layer has to fit into that sequence.
    message.SetDrawOrder(100);
    containerOut = message.Ref();
    // Made before the gold text and moved by 5 and 6 units, so it lies behind it. The clips below
    // scale the container, which keeps the two texts together.
    shadowOut = &AddText(Child(message, "Shadow", {5, 6}, {760, 170}), "", 104,
                         {0.06f, 0.03f, 0.16f, 0.75f});
    textOut = &AddText(Child(message, "Text", {}, {760, 170}), "", 104, GOLD);
    auto& messageAnim = message.AddComponent<Animation>();
    messageAnim.AddClip("intro", {1.0f, [](Node& n, float t) {
                                      // The pop is squeezed into the first 0.4 of the one-second
                                      // clip; for the rest the scale holds at 1, which keeps the
                                      // message up before the clip ends. It starts at 0.4 and
                                      // peaks near 1.06.
                                      const float s = 0.4f + 0.6f * Back(std::min(1.0f, t * 2.5f));
                                      n.scale = {s, s};
                                  }});
    messageAnim.AddClip("outro", {0.3f, [](Node& n, float t) {
                                      const float s = 1 - Ease(t);
                                      n.scale = {s, s};
                                  }});
}

}  // namespace

// Tells other code where the controls sit without building or searching a screen. It reads the
// same table as the builders, so the answers hold as long as the nodes are not moved afterwards.
RoundTemplates::Places RoundTemplates::ControlPlaces(bool tablet) {
    const ScreenLayout at = LayoutFor(tablet);
    Places p;
    p.ball = at.ball;
    p.ballSize = at.ballSize;
    p.bingo = at.bingo;
    p.bingoSize = BINGO_BUTTON_SIZE;
    p.nextBall = at.nextBall;
    p.nextBallSize = NextBallSize(tablet);
    p.meter = at.meter;
    p.meterWidth = at.meterWidth;
    // Repeats the icon's offset from BuildButtons in canvas coordinates. On phones this gives 910
    // - 145 + 27 = 792 and 578 - 1 = 577.
    p.meterIcon = at.meter + Vec2{-at.meterWidth / 2 + 27, -1};
    p.cardCentre = at.container;
    return p;
}

// Builds one whole card. The squares come before the patterns that point to them, and the
// BingoCard component comes last, when all the nodes it refers to exist.
std::shared_ptr<Node> RoundTemplates::BuildCard() {
    auto card = Node::Create("BingoCard");
    card->size = {CARD_WIDTH, CARD_HEIGHT};
    card->AddComponent<CanvasGroup>();
    // This builder is not told which device it runs on, so it makes both board pictures and passes
    // both to the card.
    Node& board = Child(*card, "Board", {}, card->size);
    auto& boardImage = AddImage(board, "bingo_card");
    Node& boardTablet = Child(*card, "BoardTablet", {}, card->size);
    auto& boardTabletImage = AddImage(boardTablet, "tablet/bingo_card");
    for (int c = 0; c < 5; ++c) {
        AddText(Child(*card, std::string("Header") + LETTERS[c], {(c - 2) * SLOT_PITCH, HEADER_Y},
                      {60, 50}),
                LETTERS[c], 34, Color::White());
    }
    Node& slotsNode = Child(*card, "Slots", {0, GRID_Y}, {5 * SLOT_PITCH, 5 * SLOT_PITCH});
    std::vector<BingoCardSlot*> slots;
    // Rows are the outer loop, which gives the index column + 5 * row that BuildPatterns counts
    // on. Swapping the loops would turn its rows into columns.
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) slots.push_back(&BuildSlot(slotsNode, c, r));
    }
    BuildPatterns(*card, slots);
    Node& spotlight = ParticleEffects::SpotlightSparks(*card, card->size).GetNode();
    // Off at the start, unlike the pickup burst below; the card holds both emitters by reference.
    spotlight.SetActive(false);
    Node& drop = ParticleEffects::PickupBurst(*card).GetNode();
    // Tablets: the card's own bingo button, on the card's lower edge.
    Node& ownButton = Child(*card, "BingoButton", {0, 276}, {256, 76});
    // The button is centred at 276 while the card's lower edge is at 260, so it covers 238 to 314
    // and hangs out by 54. At a scale of 0.64, card and overhang need (520 + 54) * 0.64, about
    // 367, which fits the cell height of 372 set in BuildGameScreen. Moving the button down uses
    // up that margin.
    AddButton(ownButton, "button_bingo", "button_bingo_pressed");
    auto& ownFace = *ownButton.GetComponent<Image>();
    AddLabel(ownButton, BingoLabel(), 38);
    auto& bingoButton = ownButton.AddComponentWith<GameBingoButton>(
        [&](GameBingoButton& b) { b.FaceImage = &ownFace; });
    auto& bingoCard = card->AddComponentWith<BingoCard>([&](BingoCard& c) {
        c.BoardImage = &boardImage;
        c.BoardImageTablet = &boardTabletImage;
        c.SpotlightEmitter = spotlight.Ref();
        c.PickupDropEmitter = drop.Ref();
        c.BingoButtonTablet = &bingoButton;
    });
    // Card and button refer to each other. The button is made first so that the card can be given
    // it; this closes the loop once the card exists.
    bingoButton.Card = &bingoCard;
    return card;
}

// Used as a template without arguments, so it asks the device for the layout itself; with no
// device instance it takes the phone's.
std::shared_ptr<Node> RoundTemplates::BuildBall() {
    const bool tablet = Device::TryInstance() && Device::TryInstance()->IsTablet();
    const float size = LayoutFor(tablet).ballSize;
    // Text boxes and fonts were set for a ball 150 across and are scaled from there. A tablet's
    // 170 gives k of about 1.13, so the number's font grows from 48 to about 54.
    const float k = size / 150.0f;
    auto ball = Node::Create("Ball");
    ball->size = {size, size};
    ball->AddComponent<CanvasGroup>();
    auto& picture = AddImage(*ball, "ball_b");
    auto& letter = AddText(Child(*ball, "Letter", {0, -27 * k}, {80 * k, 30 * k}), "", 24 * k, INK);
    auto& number = AddText(Child(*ball, "Number", {0, 10 * k}, {90 * k, 56 * k}), "", 48 * k, INK);
    auto& anim = ball->AddComponent<Animation>();
    // Rolls in from 180 to the right with a quarter turn, overshooting in scale but not in
    // position. Both clips write x outright, with 0 as the resting place, so the ball needs a
    // parent that sits where it should rest.
    anim.AddClip("intro", {0.4f, [](Node& n, float t) {
                               const float s = Back(t);
                               n.scale = {s, s};
                               n.position.x = 180 * (1 - Ease(t));
                               n.rotation = -90 * (1 - Ease(t));
                           }});
    anim.AddClip("outro", {0.3f, [](Node& n, float t) {
                               n.position.x = -160 * Ease(t);
                               const float s = 1 - 0.5f * t;
                               n.scale = {s, s};
                               if (auto* group = n.GetComponent<CanvasGroup>())
                                   group->alpha = 1 - t;
                           }});
    ball->AddComponentWith<BingoBall>([&](BingoBall& b) {
        // One picture for each letter, in the same order as LETTERS.
        b.BallImages = {"ball_b", "ball_i", "ball_n", "ball_g", "ball_o"};
        b.BallImage = &picture;
        b.LetterText = &letter;
        b.NumberText = &number;
    });
    return ball;
}

// Creates the nodes in their layout places, collects references on the way and adds GameScreen at
// the end to receive them. The origin is the top left corner, so LayoutFor's values can be used as
// they are.
std::shared_ptr<Node> RoundTemplates::BuildGameScreen(bool tablet) {
    const ScreenLayout at = LayoutFor(tablet);
    auto screen = Node::Create("GameScreen");
    screen->size = at.canvas;
    screen->pivot = {0, 0};
    Node& background =
        Child(*screen, "BackgroundImage", {at.canvas.x / 2, at.canvas.y / 2}, at.canvas);
    AddImage(background, "game_background");
    background.AddComponent<SafeAreaBleed>();
    Node& container0 = Child(*screen, "GameCardContainer", at.container, {640, 680});
    // Both containers share one home position and size; the screen gets them as a pair.
    Node& container1 = Child(*screen, "GameCardContainer (1)", at.container, {640, 680});
    Node& ballHolder = Child(*screen, "BallHolder", at.ball, {at.ballSize, at.ballSize});
    Node& instruction = Child(*screen, "InstructionArea", at.instruction, at.instructionSize);
    Ref<GameBingoButton> bingo;
    Ref<Node> next, buttonContainer;
    BuildButtons(*screen, at, tablet, bingo, next, buttonContainer);
    GameTimer& timer = BuildTimer(*screen, at.timer);
    BuildHeader(*screen, at);
    BingoCardControls& selector = BuildSelector(*screen, at.selector);
    Ref<Node> message;
    Ref<Text> messageText, shadow;
    BuildMessage(*screen, at, message, messageText, shadow);
    screen->AddComponent<CanvasGroup>();
    screen->AddComponentWith<GameScreen>([&](GameScreen& s) {
        s.CardContainers = {container0.Ref(), container1.Ref()};
        s.BallHolder = ballHolder.Ref();
        s.InstructionArea = instruction.Ref();
        s.GameButtonContainer = buttonContainer;
        s.GameMessageContainer = message;
        s.BackgroundImage = background.Ref();
        s.GameMessageText = messageText;
        s.GameMessageShadowText = shadow;
        s.Timer = &timer;
        s.BingoButton = bingo;
        s.NextBallButton = next;
        s.CardSelector = &selector;
        // Two rows of four cards at 0.64 with their bingo buttons fill the height.
        s.CardCellHeight = 372;
    });
    return screen;
}

// The root covers the whole canvas from the top left corner, and what moves is the content node
// inside it. Texts start empty and are filled through the references given to the component at the
// end.
std::shared_ptr<Node> RoundTemplates::BuildLastChanceNotification() {
    const bool tablet = Device::TryInstance() && Device::TryInstance()->IsTablet();
    const Vec2 canvas = LayoutFor(tablet).canvas;
    // Low on the screen, under the "TIME'S UP!" message, over the card's lower rows.
    const Vec2 center{LayoutFor(tablet).message.x, canvas.y - 150};
    auto banner = Node::Create(LastChanceNotification::TEMPLATE);
    banner->pivot = {0, 0};
    banner->size = canvas;
    banner->SetDrawOrder(200);
    Node& content = Child(*banner, "Content", center, {620, 280});
    AddImage(content, "last_chance_panel", true);
    auto& message = AddText(Child(content, "Message", {0, -86}, {560, 70}), "", 30, Color::White());
    auto& timer = AddText(Child(content, "Timer", {0, -12}, {120, 70}), "", 60, GOLD);
    Node& buy = Child(content, "BuyButton", {84, 82}, {280, 80});
    auto& buyButton = AddButton(buy, "button_accept", "button_accept_pressed");
    auto& buyLabel = AddLabel(buy, "", 26);
    Node& close = Child(content, "CloseButton", {-172, 82}, {150, 80});
    auto& closeButton = AddButton(close, "button_cancel", "button_cancel_pressed");
    AddLabel(close, "X", 34);
    auto& slide = content.AddComponent<Animation>();
    // The way from rest to below the screen. The panel rests 150 above the canvas's lower edge, so
    // this comes to 310 on both layouts. On phones the slide starts at 490 + 310 = 800, where the
    // panel's top edge, 140 higher, is 20 below the canvas.
    const float y = center.y, away = canvas.y - center.y + 160;
    // The overshoot carries the panel about 31 units above its resting place before it settles.
    // Both values are captured by copy, since the clip runs long after this function has returned.
    slide.AddClip("slide_in", {0.35f, [y, away](Node& n, float t) {
                                   n.position.y = y + away * (1 - Back(t));
                               }});
    slide.AddClip("slide_out",
                  {0.3f, [y, away](Node& n, float t) { n.position.y = y + away * Ease(t); }});
    banner->AddComponentWith<LastChanceNotification>([&](LastChanceNotification& n) {
        n.MessageText = &message;
        n.Timer = &timer;
        n.BuyButtonLabel = &buyLabel;
        n.BuyButton = &buyButton;
        n.CloseButton = &closeButton;
        n.ContentObject = content.Ref();
    });
    return banner;
}

// The same size as the PenaltyContainer that BuildTimer makes under the clock, so the label fills
// it.
std::shared_ptr<Node> RoundTemplates::BuildPenaltyLabel() {
    auto label = Node::Create("GameTimerPenalty");
    label->size = {120, 44};
    label->AddComponent<CanvasGroup>();
    auto& text = AddText(*label, "", 36, PENALTY_RED);
    label->AddComponent<Animation>();
    label->AddComponentWith<GameTimerPenalty>([&](GameTimerPenalty& p) { p.Label = &text; });
    return label;
}

std::shared_ptr<Node> RoundTemplates::BuildCardSelectButton() {
    auto node = Node::Create("BingoCardSelectButton");
    node->size = {60, 60};
    auto& picture = AddImage(*node, "card_select_normal", true);
    // A plain Button without normal and pressed pictures, unlike those from AddButton; the
    // component gets the Image instead and can change the picture itself.
    node->AddComponent<Button>();
    Node& labelNode = Child(*node, "Label", {0, -2}, {52, 52});
    auto& label = AddText(labelNode, "", 30, Color::White());
    // The animation is on the label's node, so the digits wiggle while the button's picture stays
    // still.
    auto& wiggle = labelNode.AddComponent<Animation>();
    AddWiggleClip(wiggle, 0.5f);
    node->AddComponentWith<BingoCardSelectButton>([&](BingoCardSelectButton& b) {
        b.Picture = &picture;
        b.Label = &label;
    });
    return node;
}

// The templates are registered first and the screen is settled before the controller is made,
// because the controller's callback searches that screen for its counters. Without an asset store
// the registration is skipped and the rest still runs.
void RoundTemplates::InstallRound(Node& root, bool tablet) {
    if (AssetStore* assets = AssetStore::TryInstance()) {
        assets->RegisterTemplate(LastChanceNotification::TEMPLATE, BuildLastChanceNotification);
        assets->RegisterTemplate("GameTimerPenalty", BuildPenaltyLabel);
        assets->RegisterTemplate("BingoCardSelectButton", BuildCardSelectButton);
    }
    // The game screen lives with the other screens (the screen manager built it);
    // without a screen manager it goes under `root`, hidden until a round shows it.
    ScreenManager* screens = ScreenManager::TryInstance();
    KestrixScreen* managed =
        screens ? screens->GetScreenInstanceByType(KestrixScreenType::Game) : nullptr;
    Node* screen = managed ? &managed->GetNode() : nullptr;
    if (!screen) {
        // Reached when there is no screen manager or it has no game screen. The tablet flag
        // matters just here; a managed screen was built with its own layout.
        screen = &root.AddChild(BuildGameScreen(tablet));
        screen->SetActive(false);
    }
    Node& controllerNode = root.CreateChild("GameController");
    controllerNode.AddComponentWith<GameController>([screen](GameController& c) {
        // Stores the builder eight times, not eight finished cards, so no card is built at this
        // point.
        c.Cards.assign(8, BuildCard);
        c.BallTemplate = BuildBall;
        // The counters are collected from the chosen screen, whether managed or built above, so
        // the controller is tied to the ones the player sees there.
        for (auto* counter : screen->GetComponentsInChildren<ItemCounterButton>()) {
            c.ItemCounterSubscribers.push_back(counter);
        }
    });
}

}  // namespace Kestrix
