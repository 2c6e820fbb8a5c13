#include "round/RoundTemplates.h"

#include <cmath>
#include <string>

#include "platform/Assets.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Components.h"
#include "round/BingoCard.h"
#include "round/BingoCardControls.h"
#include "round/BingoCardSlot.h"
#include "round/GameController.h"
#include "round/GameScreen.h"
#include "round/GameTimer.h"
#include "round/GameWidgets.h"
#include "round/LastChanceNotification.h"
#include "round/Pickup.h"

namespace Kestrix {
namespace {

const char* const LETTERS[] = {"B", "I", "N", "G", "O"};

Node& Child(Node& parent, const std::string& name, Vec2 position, Vec2 size) {
    Node& node = parent.CreateChild(name);
    node.position = position;
    node.size = size;
    return node;
}

Text& AddText(Node& node, const std::string& text, float fontSize, Color color = Color::Black()) {
    auto& t = node.AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    return t;
}

Image& AddImage(Node& node, const std::string& sprite, bool raycast = false) {
    auto& image = node.AddComponent<Image>();
    image.sprite = sprite;
    image.raycastTarget = raycast;
    return image;
}

float Ease(float t) {
    return 1 - (1 - t) * (1 - t);
}

// Grows in from nothing while fading in; the reverse for "outro".
void AddPopClips(Animation& anim, float duration) {
    anim.AddClip("intro", {duration, [](Node& n, float t) {
                               const float s = Ease(t);
                               n.scale = {s, s};
                               if (auto* image = n.GetComponent<Image>()) image->color.a = t;
                           }});
    anim.AddClip("outro", {duration, [](Node& n, float t) {
                               const float s = 1 - Ease(t);
                               n.scale = {s, s};
                               if (auto* image = n.GetComponent<Image>()) image->color.a = 1 - t;
                           }});
}

void AddFadeClip(Animation& anim, const std::string& name, float duration) {
    anim.AddClip(name, {duration, [](Node& n, float t) {
                            if (auto* group = n.GetComponent<CanvasGroup>()) group->alpha = 1 - t;
                        }});
}

void AddWiggleClip(Animation& anim, float duration) {
    anim.AddClip("wiggle", {duration, [](Node& n, float t) {
                                n.rotation = 12.0f * std::sin(t * 6.2831853f * 3) * (1 - t);
                                const float s = 1 + 0.2f * std::sin(t * 3.14159265f);
                                n.scale = {s, s};
                            }});
}

void AddPulseClip(Animation& anim, float duration, float amount) {
    anim.AddClip("pulse", {duration, [amount](Node& n, float t) {
                               const float s = 1 + amount * std::sin(t * 3.14159265f);
                               n.scale = {s, s};
                           }});
}

Button& AddButton(Node& node, const std::string& normal, const std::string& pressed) {
    AddImage(node, normal, true);
    auto& button = node.AddComponent<Button>();
    button.normalSprite = normal;
    button.pressedSprite = pressed;
    return button;
}

// ---- card -------------------------------------------------------------------------

BingoCardSlot& BuildSlot(Node& slots, int column, int row) {
    const std::string name = std::string("Slot_") + LETTERS[column] + std::to_string(row + 1);
    Node& node =
        Child(slots, name,
              {(column - 2) * RoundTemplates::SLOT_PITCH, (row - 2) * RoundTemplates::SLOT_PITCH},
              {RoundTemplates::SLOT_SIZE, RoundTemplates::SLOT_SIZE});
    AddImage(node, "slot", true);
    auto& button = node.AddComponent<Button>();

    Node& daub = Child(node, "Daub", {}, {72, 72});
    auto& mark = AddImage(daub, "daub");
    mark.color.a = 0;
    auto& markAnim = daub.AddComponent<Animation>();
    AddPopClips(markAnim, 0.15f);
    markAnim.AddClip("brightness", {0.6f, [](Node& n, float t) {
                                        const float v = 1 - 0.5f * std::sin(t * 3.14159265f);
                                        if (auto* image = n.GetComponent<Image>()) {
                                            image->color = {v, v, v, image->color.a};
                                        }
                                    }});

    Node& number = Child(node, "Number", {}, {80, 80});
    auto& numberText = AddText(number, "", 34);
    number.AddComponent<CanvasGroup>();
    auto& numberAnim = number.AddComponent<Animation>();
    AddFadeClip(numberAnim, "outro", 0.2f);
    AddWiggleClip(numberAnim, 0.5f);

    Node& floating = Child(node, "PickupText", {0, -30}, {160, 30});
    auto& floatingText = AddText(floating, "", 20, Color::White());
    floating.AddComponent<CanvasGroup>();
    auto& floatAnim = floating.AddComponent<Animation>();
    floatAnim.AddClip("float", {0.8f, [](Node& n, float t) {
                                    n.position.y = -30 - 30 * t;
                                    if (auto* group = n.GetComponent<CanvasGroup>())
                                        group->alpha = 1 - t;
                                    if (t >= 1) n.SetActive(false);
                                }});
    floating.SetActive(false);

    Node& reticle = Child(node, "SpotlightReticle", {}, {84, 84});
    auto& reticleImage = AddImage(reticle, "spotlight_reticle");
    reticle.SetActive(false);

    Node& pickupNode = Child(node, "Pickup", {22, 22}, {36, 36});
    AddImage(pickupNode, "");
    auto& pickupAnim = pickupNode.AddComponent<Animation>();
    AddPopClips(pickupAnim, 0.2f);
    auto& pickup = pickupNode.AddComponentWith<Pickup>([](Pickup& p) {
        using T = Pickup::PickupType;
        p.PickupUiData = {{T::Chest, "pickup_chest"},   {T::Coin, "pickup_coin"},
                          {T::Freeze, "pickup_freeze"}, {T::InstantBingo, "pickup_instant_bingo"},
                          {T::Key, "pickup_key"},       {T::Spotlight, "pickup_spotlight"}};
    });
    pickupNode.SetActive(false);

    return node.AddComponentWith<BingoCardSlot>([&](BingoCardSlot& slot) {
        slot.Daub = &button;
        slot.DaubImage = &mark;
        slot.DaubText = &numberText;
        slot.PickupText = &floatingText;
        slot.SpotlightReticle = &reticleImage;
        slot.PickupRef = &pickup;
    });
}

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
    AddPattern(patterns, "DiagonalDown", slots, {0, 6, 12, 18, 24});
    AddPattern(patterns, "DiagonalUp", slots, {20, 16, 12, 8, 4});
}

// ---- game screen ------------------------------------------------------------------

struct ScreenLayout {
    Vec2 canvas, container, ball, bingo, nextBall, meter, home, timer, score, message, selector,
        level;
};

ScreenLayout LayoutFor(bool tablet) {
    if (tablet) {
        return {{1136, 852}, {520, 480}, {1000, 170}, {1000, 420}, {1000, 540}, {1000, 650},
                {56, 48},    {1000, 60}, {560, 48},   {520, 480},  {60, 200},   {220, 48}};
    }
    return {{1136, 640}, {430, 352}, {930, 150}, {930, 340}, {930, 450}, {930, 560},
            {50, 40},    {930, 40},  {600, 40},  {430, 352}, {100, 110}, {220, 40}};
}

GameTimer& BuildTimer(Node& screen, Vec2 at) {
    Node& node = Child(screen, "GameTimer", at, {200, 60});
    Node& text = Child(node, "TimerText", {}, {200, 60});
    auto& timerText = AddText(text, "0:00", 40, Color::White());
    auto& pulse = text.AddComponent<Animation>();
    AddPulseClip(pulse, 0.5f, 0.25f);
    Node& freeze = Child(node, "FreezeImage", {-80, 0}, {48, 48});
    AddImage(freeze, "clock_frozen");
    Node& penalties = Child(node, "PenaltyContainer", {0, 40}, {100, 40});
    Node& snow = Child(screen, "GameTimeFreezeSnow", {}, {1, 1});
    snow.SetActive(false);
    return node.AddComponentWith<GameTimer>([&](GameTimer& timer) {
        timer.TimerText = &timerText;
        timer.FreezeImage = freeze.Ref();
        timer.PenaltyContainer = penalties.Ref();
        timer.SnowParticles = snow.Ref();
    });
}

void BuildHeader(Node& screen, const ScreenLayout& at) {
    Node& score = Child(screen, "ScorePanel", at.score, {220, 50});
    Node& scoreTextNode = Child(score, "ScoreText", {}, {220, 50});
    auto& scoreText = AddText(scoreTextNode, "0", 36, Color::White());
    auto& pulse = scoreTextNode.AddComponent<Animation>();
    AddPulseClip(pulse, 0.3f, 0.15f);
    score.AddComponentWith<GameScorePanel>([&](GameScorePanel& p) { p.ScoreText = &scoreText; });

    Node& level = Child(screen, "LevelMeter", at.level, {160, 40});
    Node& levelText = Child(level, "Level", {-60, 0}, {40, 40});
    auto& levelLabel = AddText(levelText, "1", 24, Color::White());
    Node& bar = Child(level, "Bar", {20, 0}, {110, 14});
    AddImage(bar, "meter_fill");
    level.AddComponentWith<LevelMeter>([&](LevelMeter& m) {
        m.LevelText = &levelLabel;
        m.Bar = bar.Ref();
    });

    using Kind = GameController::ItemCounterSelect;
    const std::pair<Kind, const char*> counters[] = {
        {Kind::Chips, "chip_icon"}, {Kind::Coins, "coin_icon"}, {Kind::Powers, "powerup_icon"}};
    float x = at.level.x + 150;
    for (auto& [kind, icon] : counters) {
        Node& counter =
            Child(screen, std::string("ItemCounter_") + icon, {x, at.level.y}, {110, 40});
        AddButton(counter, "counter_background", "counter_background");
        AddImage(Child(counter, "Icon", {-40, 0}, {30, 30}), icon);
        auto& amount =
            AddText(Child(counter, "Amount", {15, 0}, {70, 40}), "0", 22, Color::White());
        counter.AddComponentWith<ItemCounterButton>([&, kind = kind](ItemCounterButton& c) {
            c.Kind = kind;
            c.AmountText = &amount;
        });
        x += 120;
    }
}

void BuildButtons(Node& screen, const ScreenLayout& at, GameScreen::TextPlusAudio* /*unused*/,
                  Ref<GameBingoButton>& bingoOut, Ref<Node>& nextOut, Ref<Node>& containerOut) {
    Node& buttons = Child(screen, "GameButtonContainer", {}, at.canvas);
    buttons.pivot = {0, 0};
    containerOut = buttons.Ref();

    Node& bingo = Child(buttons, "BingoButton", at.bingo, {240, 90});
    AddButton(bingo, "button_bingo", "button_bingo_pressed");
    auto& bingoFace = *bingo.GetComponent<Image>();
    AddText(Child(bingo, "Label", {}, {240, 90}), "BINGO!", 40, Color::White());
    bingoOut = &bingo.AddComponentWith<GameBingoButton>(
        [&](GameBingoButton& b) { b.FaceImage = &bingoFace; });

    Node& next = Child(buttons, "NextBallButton", at.nextBall, {240, 80});
    AddButton(next, "button_next_ball", "button_next_ball_pressed");
    AddText(Child(next, "Label", {}, {240, 80}), "NEXT BALL", 30, Color::White());
    next.AddComponent<GameNextBallButton>();
    nextOut = next.Ref();

    Node& home = Child(buttons, "HomeButton", at.home, {70, 70});
    AddButton(home, "button_pause", "button_pause_pressed");
    home.AddComponent<GameHomeButton>();

    Node& meter = Child(buttons, "PowerUpMeter", at.meter, {240, 60});
    AddButton(meter, "powerup_meter", "powerup_meter");
    Node& bar = Child(meter, "BarMask", {}, {220, 40});
    AddImage(bar, "powerup_meter_fill");
    Node& icon = Child(meter, "Icon", {-100, 0}, {56, 56});
    auto& iconImage = AddImage(icon, "");
    auto& powerMeter = meter.AddComponentWith<GamePowerUpMeter>([&](GamePowerUpMeter& m) {
        m.BarMask = bar.Ref();
        m.IncomingIcon = &iconImage;
    });
    Ref<GamePowerUpMeter> meterRef = &powerMeter;
    meter.GetComponent<Button>()->onClick = [meterRef] {
        if (GamePowerUpMeter* m = meterRef.Get()) m->OnClickPowerUpButton();
    };
}

BingoCardControls& BuildSelector(Node& screen, Vec2 at) {
    Node& selector = Child(screen, "CardSelector", at, {80, 560});
    selector.pivot = {0.5f, 0};
    Node& wheel = Child(selector, "ScrollWheel", {60, 260}, {40, 520});
    AddImage(wheel, "card_wheel", false);
    Node& buttons = Child(selector, "Buttons", {0, 32}, {80, 520});
    return selector.AddComponentWith<BingoCardControls>([&](BingoCardControls& c) {
        c.ButtonContainer = buttons.Ref();
        c.ScrollWheel = wheel.Ref();
    });
}

}  // namespace

std::shared_ptr<Node> RoundTemplates::BuildCard() {
    auto card = Node::Create("BingoCard");
    card->size = {440, 500};
    card->AddComponent<CanvasGroup>();
    Node& board = Child(*card, "Board", {0, -20}, {440, 500});
    auto& boardImage = AddImage(board, "bingo_card");
    Node& boardTablet = Child(*card, "BoardTablet", {0, -20}, {440, 500});
    auto& boardTabletImage = AddImage(boardTablet, "tablet/bingo_card");
    for (int c = 0; c < 5; ++c) {
        AddText(Child(*card, std::string("Header") + LETTERS[c], {(c - 2) * SLOT_PITCH, -230},
                      {80, 40}),
                LETTERS[c], 36, Color::White());
    }
    Node& slotsNode = Child(*card, "Slots", {0, 25}, {440, 440});
    std::vector<BingoCardSlot*> slots;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) slots.push_back(&BuildSlot(slotsNode, c, r));
    }
    BuildPatterns(*card, slots);
    Node& spotlight = Child(*card, "SpotlightEmitter", {}, {1, 1});
    spotlight.SetActive(false);
    Node& drop = Child(*card, "PickupDropEmitter", {}, {1, 1});
    drop.SetActive(false);
    Node& ownButton = Child(*card, "BingoButton", {0, 290}, {300, 80});
    AddButton(ownButton, "button_bingo", "button_bingo_pressed");
    auto& ownFace = *ownButton.GetComponent<Image>();
    AddText(Child(ownButton, "Label", {}, {300, 80}), "BINGO!", 40, Color::White());
    auto& bingoButton = ownButton.AddComponentWith<GameBingoButton>(
        [&](GameBingoButton& b) { b.FaceImage = &ownFace; });
    auto& bingoCard = card->AddComponentWith<BingoCard>([&](BingoCard& c) {
        c.BoardImage = &boardImage;
        c.BoardImageTablet = &boardTabletImage;
        c.SpotlightEmitter = spotlight.Ref();
        c.PickupDropEmitter = drop.Ref();
        c.BingoButtonTablet = &bingoButton;
    });
    bingoButton.Card = &bingoCard;
    return card;
}

std::shared_ptr<Node> RoundTemplates::BuildBall() {
    auto ball = Node::Create("Ball");
    ball->size = {130, 130};
    ball->AddComponent<CanvasGroup>();
    auto& picture = AddImage(*ball, "ball_b");
    auto& letter = AddText(Child(*ball, "Letter", {0, -30}, {100, 40}), "", 30);
    auto& number = AddText(Child(*ball, "Number", {0, 14}, {100, 60}), "", 52);
    auto& anim = ball->AddComponent<Animation>();
    anim.AddClip("intro", {0.35f, [](Node& n, float t) {
                               const float s = Ease(t);
                               n.scale = {s, s};
                               n.position.x = 160 * (1 - Ease(t));
                           }});
    anim.AddClip("outro", {0.3f, [](Node& n, float t) {
                               n.position.x = -200 * t;
                               if (auto* group = n.GetComponent<CanvasGroup>())
                                   group->alpha = 1 - t;
                           }});
    ball->AddComponentWith<BingoBall>([&](BingoBall& b) {
        b.BallImages = {"ball_b", "ball_i", "ball_n", "ball_g", "ball_o"};
        b.BallImage = &picture;
        b.LetterText = &letter;
        b.NumberText = &number;
    });
    return ball;
}

std::shared_ptr<Node> RoundTemplates::BuildGameScreen(bool tablet) {
    const ScreenLayout at = LayoutFor(tablet);
    auto screen = Node::Create("GameScreen");
    screen->size = at.canvas;
    screen->pivot = {0, 0};
    Node& background =
        Child(*screen, "BackgroundImage", {at.canvas.x / 2, at.canvas.y / 2}, at.canvas);
    AddImage(background, "game_background");
    Node& container0 = Child(*screen, "GameCardContainer", at.container, {640, 680});
    Node& container1 = Child(*screen, "GameCardContainer (1)", at.container, {640, 680});
    Node& ballHolder = Child(*screen, "BallHolder", at.ball, {140, 140});
    Ref<GameBingoButton> bingo;
    Ref<Node> next, buttonContainer;
    BuildButtons(*screen, at, nullptr, bingo, next, buttonContainer);
    GameTimer& timer = BuildTimer(*screen, at.timer);
    BuildHeader(*screen, at);
    BingoCardControls& selector = BuildSelector(*screen, at.selector);
    Node& message = Child(*screen, "GameMessageContainer", at.message, {700, 160});
    message.SetDrawOrder(100);
    auto& shadow = AddText(Child(message, "Shadow", {4, 4}, {700, 160}), "", 96, {0, 0, 0, 0.6f});
    auto& messageText = AddText(Child(message, "Text", {}, {700, 160}), "", 96, Color::White());
    auto& messageAnim = message.AddComponent<Animation>();
    messageAnim.AddClip("intro", {1.0f, [](Node& n, float t) {
                                      const float s = 0.5f + 0.5f * Ease(std::min(1.0f, t * 2));
                                      n.scale = {s, s};
                                  }});
    messageAnim.AddClip("outro", {0.3f, [](Node& n, float t) {
                                      const float s = 1 - t;
                                      n.scale = {s, s};
                                  }});
    screen->AddComponentWith<GameScreen>([&](GameScreen& s) {
        s.CardContainers = {container0.Ref(), container1.Ref()};
        s.BallHolder = ballHolder.Ref();
        s.GameButtonContainer = buttonContainer;
        s.GameMessageContainer = message.Ref();
        s.BackgroundImage = background.Ref();
        s.GameMessageText = &messageText;
        s.GameMessageShadowText = &shadow;
        s.Timer = &timer;
        s.BingoButton = bingo;
        s.NextBallButton = next;
        s.CardSelector = &selector;
    });
    return screen;
}

std::shared_ptr<Node> RoundTemplates::BuildLastChanceNotification() {
    auto banner = Node::Create(LastChanceNotification::TEMPLATE);
    banner->pivot = {0, 0};
    banner->size = {1136, 640};
    banner->SetDrawOrder(200);
    Node& content = Child(*banner, "Content", {568, 320}, {620, 260});
    AddImage(content, "last_chance_panel", true);
    auto& message = AddText(Child(content, "Message", {0, -70}, {560, 60}), "", 30, Color::White());
    auto& timer = AddText(Child(content, "Timer", {0, -10}, {100, 60}), "", 48, Color::White());
    Node& buy = Child(content, "BuyButton", {80, 80}, {260, 70});
    auto& buyButton = AddButton(buy, "button_accept", "button_accept_pressed");
    auto& buyLabel = AddText(Child(buy, "Label", {}, {260, 70}), "", 26, Color::White());
    Node& close = Child(content, "CloseButton", {-190, 80}, {160, 70});
    auto& closeButton = AddButton(close, "button_cancel", "button_cancel_pressed");
    AddText(Child(close, "Label", {}, {160, 70}), "X", 30, Color::White());
    auto& slide = content.AddComponent<Animation>();
    slide.AddClip("slide_in",
                  {0.3f, [](Node& n, float t) { n.position.y = 320 + 400 * (1 - Ease(t)); }});
    slide.AddClip("slide_out", {0.3f, [](Node& n, float t) { n.position.y = 320 + 400 * t; }});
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

std::shared_ptr<Node> RoundTemplates::BuildPenaltyLabel() {
    auto label = Node::Create("GameTimerPenalty");
    label->size = {100, 40};
    label->AddComponent<CanvasGroup>();
    auto& text = AddText(*label, "", 30, {1, 0.3f, 0.3f, 1});
    label->AddComponent<Animation>();
    label->AddComponentWith<GameTimerPenalty>([&](GameTimerPenalty& p) { p.Label = &text; });
    return label;
}

std::shared_ptr<Node> RoundTemplates::BuildCardSelectButton() {
    auto node = Node::Create("BingoCardSelectButton");
    node->size = {60, 60};
    auto& picture = AddImage(*node, "card_select_normal", true);
    node->AddComponent<Button>();
    Node& labelNode = Child(*node, "Label", {}, {60, 60});
    auto& label = AddText(labelNode, "", 30, Color::White());
    auto& wiggle = labelNode.AddComponent<Animation>();
    AddWiggleClip(wiggle, 0.5f);
    node->AddComponentWith<BingoCardSelectButton>([&](BingoCardSelectButton& b) {
        b.Picture = &picture;
        b.Label = &label;
    });
    return node;
}

void RoundTemplates::InstallRound(Node& root, bool tablet) {
    if (AssetStore* assets = AssetStore::TryInstance()) {
        assets->RegisterTemplate(LastChanceNotification::TEMPLATE, BuildLastChanceNotification);
        assets->RegisterTemplate("GameTimerPenalty", BuildPenaltyLabel);
        assets->RegisterTemplate("BingoCardSelectButton", BuildCardSelectButton);
    }
    Node& screen = root.AddChild(BuildGameScreen(tablet));
    screen.SetActive(false);
    Node& controllerNode = root.CreateChild("GameController");
    controllerNode.AddComponentWith<GameController>([&screen](GameController& c) {
        c.Cards.assign(8, BuildCard);
        c.BallTemplate = BuildBall;
        for (auto* counter : screen.GetComponentsInChildren<ItemCounterButton>()) {
            c.ItemCounterSubscribers.push_back(counter);
        }
    });
}

}  // namespace Kestrix
