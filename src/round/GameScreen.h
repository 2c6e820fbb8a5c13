#pragma once
// GameScreen: the screen of a round. It holds the card containers, the ball holder,
// the round's buttons, the clock, the card selector and a small queue of scripted
// messages ("Ready", "Go", "TIME'S UP!", "Perfect") that frames the round.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/FrameLoop.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Components.h"
#include "ui/KestrixScreen.h"
#include "ui/Localization.h"

namespace Kestrix {

class BingoCardControls;
class GameBingoButton;
class GameTimer;
class HighlighterOverlay;

class GameScreen : public KestrixScreen {
  public:
    static constexpr const char* LOG_TAG = "GameScreen";
    static constexpr int MAX_VISIBLE_CARDS = 4;

    enum class GameMessageType { None = 0, Intro = 1, Outro = 2 };

    // A scripted screen message: a text with its announcer sound, or a call.
    struct TextPlusAudio {
        std::string Text;
        std::string Sound;
        float Delay = 0;
        bool PlayNextMessageAfterwards = false;
        float AnimationSpeed = 1;    // "TIME'S UP!" animates four times faster
        bool KeepOnScreen = false;   // stays when its intro completes
        std::function<void()> Call;  // a plain scripted message calls this instead
    };

    // Set up with the screen's assets.
    std::vector<Ref<Node>> CardContainers;
    Ref<Node> GameButtonContainer, BallHolder, GameMessageContainer, BackgroundImage;
    Ref<Node> InstructionArea;  // an empty rectangle beside a lone card (the tutorial's toasts)
    Ref<Text> GameMessageText, GameMessageShadowText;
    Ref<GameTimer> Timer;
    Ref<GameBingoButton> BingoButton;
    Ref<Node> NextBallButton;
    Ref<BingoCardControls> CardSelector;
    static TextPlusAudio Message(std::string text, std::string sound, float delay) {
        TextPlusAudio m;
        m.Text = std::move(text);
        m.Sound = std::move(sound);
        m.Delay = delay;
        return m;
    }
    // Display texts in the interface language; the built-in English where it has none.
    TextPlusAudio Ready =
        Message(Localization::GetOr("messaging", "ready", "Ready"), "ready", 0.5f);
    TextPlusAudio Go = Message(Localization::GetOr("messaging", "go", "Go"), "go", 0.2f);
    TextPlusAudio TimesUp = [] {
        TextPlusAudio m =
            Message(Localization::GetOr("messaging", "times_up", "TIME'S UP!"), "times_up", 0.0f);
        m.AnimationSpeed = 4.0f;
        m.KeepOnScreen = true;
        return m;
    }();
    TextPlusAudio Perfect =
        Message(Localization::GetOr("messaging", "perfect", "Perfect"), "perfect", 0.0f);
    float GoSoundLength = 0.8f;

    GameScreen() { Transition = TransitionType::Slide; }
    KestrixScreenType ScreenType() const override { return KestrixScreenType::Game; }
    // A new round straight after the last one, with this screen still current: the
    // entry runs again (pre-load, then the round's set-up) without a screen switch.
    void EnterAgain();
    // Puts `text` up as the screen's message (a scripted message's display text).
    void SetDisplayText(const std::string& text);
    void PreLoad(std::function<void()> loadComplete) override;
    void Initialize() override;

    static float GetCardScale(int numCards, bool tablet);
    void SetTabletLayoutCardsContainer(int numCards);
    // Where card `indexInContainer` of a container sits, relative to the container.
    Vec2 CardCellPosition(int indexInContainer, int cardsInContainer, bool tablet) const;
    float CardCellWidth = 320;
    float CardCellHeight = 336;  // tablets: row pitch of the card cells, set with the layout
    void OnCardSelectButtonClick(int buttonIndex);
    void CardSelectButtonSetSelected(int i);
    void CardSelectButtonSetHighlight(int i, bool on);
    void CardSelectButtonsPlayTextWiggle(int i);

    void StartIntro();
    // The card-wheel hint: the card selector stands out under the highlighter while
    // its dialog explains it (the highlighter arrives on a later frame).
    void HighlightCardWheel();
    void HideCardWheelHighlight();
    HighlighterOverlay* CardWheelHighlight() const;
    void StartLastChance();
    void SkipLastChance();
    // The round's end: the results follow (after "Perfect" for a perfect round). Either
    // takes the place of a sequence still running.
    void FinishGameOutro();
    void FinishGameOutroPerfect();
    void TextMessageOutro(std::function<void()> done);
    GameMessageType MessageType() const { return _gameMessageType; }
    const std::string& ShownMessage() const { return _shownMessage; }

  protected:
    void Awake() override;

  private:
    void SetUpCardSelector();
    // A scripted message that calls one of the screen's own operations.
    TextPlusAudio ScreenCall(float delay, void (GameScreen::*operation)());
    void ShowMessages();
    void RunMessage(const TextPlusAudio& message);
    void ShowText(const std::string& text);
    void EndOfSequence();
    void BeginOutro();
    void DisplayPostGame();

    std::vector<Vec2> _containerHomes;
    std::deque<TextPlusAudio> _messageQueue;
    GameMessageType _gameMessageType = GameMessageType::None;
    std::string _shownMessage;
    Ref<Node> _cardWheelHighlight;
    bool _cardWheelWanted = false;
    int _sequence = 0;  // bumps when a sequence ends; stale completions are dropped
};

}  // namespace Kestrix
