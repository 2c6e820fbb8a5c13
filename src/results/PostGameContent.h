#pragma once
// The post-game screen's content panels. Each panel fills itself when it is added
// to the screen's queue and plays its own entrance once it has slid in; when the
// entrance is over it tells the screen (ContentWait), which then waits the panel's
// display duration and moves on. A panel is shown and hidden through the opacity
// group on its node.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/RewardTypes.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"
#include "round/GameController.h"
#include "ui/UIAnimator.h"
#include "ui/UITransitionController.h"

namespace Kestrix {

enum class PostGameContentType {
    Chests = 0,
    Collectables = 1,
    Message = 2,
    Score = 3,
    CityUnlock = 4,
    Social = 5,
};
const char* ToString(PostGameContentType type);

// One line of a rewards row.
struct RewardsPanelData {
    RewardItemType RewardType = RewardItemType::Xp;
    int32_t RewardCount = 0;
};
using RewardsData = std::vector<RewardsPanelData>;

// One reward of a row: "+{0}" and its type's icon.
class RewardItem : public Component {
  public:
    Ref<Text> CountText;
    Ref<Image> Icon;
    RewardItemType Type = RewardItemType::Xp;
    int32_t Count = 0;
    void Set(RewardItemType type, int32_t count);
    // The icon of a reward kind; empty for CollectionItem (the template keeps its own).
    static std::string IconFor(RewardItemType type);
};

// A row of reward items with an optional "reward" label; hidden rows are transparent.
class RewardsPanel : public Component {
  public:
    Ref<Node> ItemHolder;
    Ref<Text> Label;
    std::function<std::shared_ptr<Node>()> ItemTemplate;
    void Fill(const RewardsData& rewards, bool showLabel);
    size_t ItemCount() const;
    bool Shown() const;
};

class PostGame;

class PostGameContent : public Component {
  public:
    PostGameContentType ContentType = PostGameContentType::Message;
    bool Modal = false;
    TransitionType Transition = TransitionType::Slide;
    TransitionSlideDirection SlideDirection = TransitionSlideDirection::FromRight;
    float DisplayDuration = 1;  // seconds; 0 or below: stays until the player moves on
    std::string SoundEffect;
    // Replaces the screen's default advance when the dismiss button is pressed.
    std::function<void()> DismissButtonClick;
    // Set by the screen: the panel's entrance is over.
    std::function<void(PostGameContent&)> ContentWait;
    // Set by the screen: moves on to the next panel.
    std::function<void()> Advance;
    // Set by the screen: WantsDismissButton may have changed.
    std::function<void()> DismissButtonChanged;

    // Whether the screen's dismiss button shows beside this panel: not beside a panel
    // whose own button is the way on (the social panel).
    virtual bool WantsDismissButton() const { return ContentType != PostGameContentType::Social; }

    bool Visible() const;
    void SetVisible(bool visible);
    // Starts the entrance; panels without one are finished at once.
    virtual void PlayIntro() { InvokeContentWait(); }
    bool IntroFinished() const { return _introFinished; }

  protected:
    void InvokeContentWait();
    // Runs `animator` with a plain 0 -> 1 sweep at `speed`; `progress` gets the
    // position, `done` runs at the end.
    static void Sweep(UIAnimator& animator, float speed, std::function<void(float)> progress,
                      std::function<void()> done);

  private:
    bool _introFinished = false;
};

// The score panel: the score counts up, pulses, then the medals grow in. Beside them
// it says how the round went: why it ended, the daubs and the time the extenders added.
class PostGameScore : public PostGameContent {
  public:
    enum class AnimState {
        ScoreCount = 0,
        ScorePulse = 1,
        BingosContainer = 2,
        Bingos = 3,
        Blackout = 4
    };
    static constexpr float PULSE_SPEED = 2;
    // Curve time per second of the counting sweep at speed 1.
    static constexpr float COUNT_BASE_SPEED = 0.8f;
    // The slowest counting speed used: 1 - 100 / score tends to 0 for scores just
    // above 100, which would make the count last minutes.
    static constexpr float MIN_COUNT_SPEED = 0.35f;

    Ref<Text> ScoreText, BingoCountText, BingoLabelText, BlackoutCountText, BlackoutLabelText;
    Ref<Text> EndingText, DaubCountText, DaubLabelText, TimeBonusText, TimeBonusLabelText;
    Ref<Node> MedalsContainer, BingoMedal, BlackoutMedal;
    Ref<RewardsPanel> Rewards;
    Ref<UIAnimator> Animator;
    float MedalsContainerHeight = 0;

    void Fill(int score, int numBingos, int numBlackouts, const RewardsData& rewards,
              bool showRewardsLabel);
    // The round's ending and its correct daubs (the statistic "daub").
    void FillRound(const GameController::RoundEnding& ending, int daubs);
    // Why the round ended, as the panel says it.
    static std::string EndingLine(const GameController::RoundEnding& ending);
    void PlayIntro() override;
    // 1 - 100 / score, or 1 when that is 0 or less.
    static float CountingSpeed(int score);
    // Whole number with thousands separators ("12,345").
    static std::string FormatScore(int64_t value);
    AnimState State() const { return _state; }
    bool Finished() const { return _finished; }

  private:
    void Enter(AnimState state);
    void OnStateComplete();
    void Finish();

    int _score = 0, _numBingos = 0, _numBlackouts = 0;
    std::optional<float> _bingoHomeX;
    AnimState _state = AnimState::ScoreCount;
    bool _finished = false;
};

// Two lines and an optional rewards row; the second line grows in.
class PostGameMessage : public PostGameContent {
  public:
    Ref<Text> Text1, Text2;
    Ref<RewardsPanel> Rewards;
    Ref<UIAnimator> Animator;
    void Fill(const std::string& msg1, const std::string& msg2, const RewardsData& rewards,
              bool showRewardsLabel);
    void PlayIntro() override;
};

// A new city: one line and the city's card picture, which grows in.
class PostGameCityUnlock : public PostGameContent {
  public:
    Ref<Text> Text1;
    Ref<Image> IconImage;
    Ref<UIAnimator> Animator;
    void Fill(const std::string& msg1, const std::string& iconImage);
    void PlayIntro() override;
};

// A collected item: three lines and the item's picture, which grows in.
class PostGameCollectables : public PostGameContent {
  public:
    Ref<Text> Text1, Text2, Text3;
    Ref<Image> IconImage;
    Ref<UIAnimator> Animator;
    void Fill(const std::string& msg1, const std::string& msg2, const std::string& msg3,
              const std::string& iconImage);
    void PlayIntro() override;
};

// The chests found in the round, opened one key at a time. What the last chest gave
// stays on the panel until the next one is opened or the panel is left.
class PostGameChests : public PostGameContent {
  public:
    // Buys one product by key and answers done(succeeded, productName) once.
    using Purchase = std::function<void(const std::string& productKey,
                                        std::function<void(bool, const std::string&)> done)>;
    // How a key is bought; the game world fills it with the store's purchase and empties
    // it when it goes.
    static inline Purchase PurchaseKey;

    Ref<Text> TitleText, ChestCountText, KeyCountText, ButtonText, PrizeText;
    Ref<Node> OpenButton;
    // Set by the results: gives one chest's reward after a key was spent, and answers
    // what the chest gave (empty when another panel shows it).
    std::function<std::string()> GiveChestItem;

    void Fill(int chests, int keys);
    void OnClickOpen();
    void OnDismiss();
    void RefreshCounts();
    int Chests() const;
    // Once every chest is open the panel's own button reads "continue" and moves on,
    // so the screen's would only repeat it.
    bool WantsDismissButton() const override { return Chests() > 0; }

  private:
    void BuyKey();
};

}  // namespace Kestrix
