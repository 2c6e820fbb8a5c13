/*
 * Presents a round: it prepares the background and card selector, plays scripted messages around
 * the game and turns selector presses into visible cards. Control runs from PreLoad through
 * Initialize to StartIntro, with the card-wheel dialog in between for some players. Messages wait
 * in one queue: ShowMessages takes the front one and delays it, and RunMessage performs it and
 * returns to ShowMessages. Delayed work remembers the value of _sequence, so leftovers of an ended
 * sequence can be told apart. GameController holds the round itself and is looked up at each use,
 * as it may be absent.
 */
#include "round/GameScreen.h"

#include "backend/Global.h"
#include "platform/Assets.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "profile/UserData.h"
#include "round/BingoCardControls.h"
#include "round/GameController.h"
#include "round/GameTimer.h"
#include "round/LastChanceNotification.h"
#include "tutorial/HighlighterOverlay.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

const char* ToString(GameScreen::GameMessageType type) {
    switch (type) {
        case GameScreen::GameMessageType::None:
            return "None";
        case GameScreen::GameMessageType::Intro:
            return "Intro";
        case GameScreen::GameMessageType::Outro:
            return "Outro";
    }
    return "?";
}

}  // namespace

void GameScreen::Awake() {
    for (auto& ref : CardContainers) {
        // An empty container slot still gets an entry, so that both vectors share the same
        // indices.
        _containerHomes.push_back(ref ? ref->position : Vec2{});
    }
}

void GameScreen::EnterAgain() {
    Ref<GameScreen> self = this;
    // Initialize has to wait for the pre-load to report back, which may happen after this method
    // returns, hence the Ref.
    PreLoad([self] {
        if (GameScreen* screen = self.Get()) screen->Initialize();
    });
}

void GameScreen::SetDisplayText(const std::string& text) {
    ShowText(text);
}

// Phones keep full size. On tablets the scale steps down with the count: 1.2 for one card, 0.9 for
// two and 0.64 from three up; a count of 0 lands in the first step.
float GameScreen::GetCardScale(int numCards, bool tablet) {
    if (!tablet) return 1.0f;
    if (numCards <= 1) return 1.2f;
    if (numCards == 2) return 0.9f;
    return 0.64f;
}

// Also sets the column pitch that CardCellPosition reads, so it has to run before cells are
// placed.
void GameScreen::SetTabletLayoutCardsContainer(int numCards) {
    const bool two = numCards == 2;
    CardCellWidth = two ? 460.0f : 320.0f;
    for (size_t i = 0; i < CardContainers.size() && i < _containerHomes.size(); ++i) {
        if (Node* container = CardContainers[i].Get()) {
            // Offsets start from the recorded home, not the current position, so repeated calls
            // don't add up: a home x of 50 gives -50 for two cards each time, and 50 again for
            // other counts.
            container->position.x = _containerHomes[i].x + (two ? -100.0f : 0.0f);
        }
    }
}

Vec2 GameScreen::CardCellPosition(int indexInContainer, int cardsInContainer, bool tablet) const {
    if (!tablet || cardsInContainer <= 1) return {0, 0};
    // Up to two columns of cells, centred on the container.
    const int columns = 2, rows = (cardsInContainer + 1) / 2;
    const int column = indexInContainer % columns, row = indexInContainer / columns;
    // With four cards and cells of 320 by 336, index 0 lands at (-160, -168) and index 3 at (160,
    // 168). With three cards there are still two rows, and the last card takes the left column of
    // the second.
    return {(column - 0.5f) * CardCellWidth, (row - (rows - 1) * 0.5f) * CardCellHeight};
}

// Reports completion on each path, since the round's set-up waits for it: at once without a city
// or asset store, otherwise when the sprite load answers, whether or not it succeeded.
void GameScreen::PreLoad(std::function<void()> loadComplete) {
    SetUpCardSelector();
    GameController* controller = GameController::TryInstance();
    const City* city = controller ? controller->GetCity() : nullptr;
    AssetStore* assets = AssetStore::TryInstance();
    if (!city || !assets) {
        loadComplete();
        return;
    }
    // The city's background; a picture that fails to load must not hold the round.
    const std::string picture = city->CityName + "_background";
    Ref<GameScreen> self = this;
    assets->LoadSprite(picture,
                       [self, picture, loadComplete = std::move(loadComplete)](bool loaded) {
                           GameScreen* screen = self.Get();
                           // After a failed load the background keeps the sprite it had.
                           if (screen && loaded) {
                               if (Node* background = screen->BackgroundImage.Get()) {
                                   if (auto* image = background->GetComponent<Image>())
                                       image->sprite = picture;
                               }
                           }
                           loadComplete();
                       });
}

void GameScreen::SetUpCardSelector() {
    BingoCardControls* selector = CardSelector.Get();
    GameController* controller = GameController::TryInstance();
    if (!selector || !controller) return;
    // The pre-load runs again for a new round on the same screen, and without this the buttons of
    // the last round would stay beside the new ones.
    selector->ClearButtons();
    const int n = controller->ActiveCards();
    const bool tablet = Device::CurrentIsTablet();
    // On a tablet a button stands for a group of four cards, so 4 cards need none and 6 cards need
    // two. On a phone it stands for one card: 3 cards give three buttons, a lone card none.
    const int buttons = tablet ? (n < 5 ? 0 : 2) : (n > 1 ? n : 0);
    selector->GetNode().SetActive(buttons > 0);
    Ref<GameScreen> self = this;
    auto press = [self](int index) {
        if (GameScreen* screen = self.Get()) screen->OnCardSelectButtonClick(index);
    };
    for (int i = 0; i < buttons; ++i) selector->AddButton(i, press);
    selector->ButtonPress = press;
}

void GameScreen::Initialize() {
    GameController* controller = GameController::TryInstance();
    const City* city = controller ? controller->GetCity() : nullptr;
    if (AudioEngine* audio = AudioEngine::TryInstance(); audio && city)
        audio->PlayMusic(city->CityName, 0.25f);
    if (GameTimer* timer = Timer.Get()) timer->ResetTimer();
    const int n = controller ? controller->ActiveCards() : 0;
    // These are the counts at which SetUpCardSelector makes buttons, so the tutorial runs when
    // there is a selector to point at.
    const bool manyCards = Device::CurrentIsTablet() ? n > 4 : n > 1;
    DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
    if (manyCards && dialogs &&
        !Global::CurrentUserData().HasSeenFlag("card_wheel_tutorial_dialog")) {
        Ref<GameScreen> self = this;
        auto next = [self] {
            UserData& profile = Global::CurrentUserData();
            profile.SetSeenFlag("card_wheel_tutorial_dialog");
            profile.SaveIfChanged();  // no save follows before the round's end
            if (GameScreen* screen = self.Get()) {
                screen->HideCardWheelHighlight();
                screen->StartIntro();
            }
        };
        // Requested before the dialog opens, so that the dialog's callback can withdraw the
        // highlight even if the overlay hasn't arrived. The intro starts from that callback, which
        // keeps the round waiting while the dialog is up.
        HighlightCardWheel();
        dialogs->ShowDialog(DialogScreenType::TutorialCardWheel, next, {}, {}, {}, {}, next);
        return;
    }
    StartIntro();
}

void GameScreen::HighlightCardWheel() {
    Ref<GameScreen> self = this;
    _cardWheelWanted = true;
    HighlighterOverlay::Instantiate([self](HighlighterOverlay* overlay) {
        GameScreen* screen = self.Get();
        if (!overlay) return;
        // No screen is left to remove the overlay later, so it is destroyed on arrival.
        if (!screen) return Node::Destroy(&overlay->GetNode());
        // Stored before the wanted test, because HideCardWheelHighlight destroys the overlay
        // through this ref. That covers a dialog closed while the overlay was still loading.
        screen->_cardWheelHighlight = &overlay->GetNode();
        BingoCardControls* selector = screen->CardSelector.Get();
        const std::vector<const Node*> targets =
            selector ? selector->HintTargets() : std::vector<const Node*>();
        if (targets.empty()) Log::Error("[GameScreen] The card selector has nothing to highlight");
        if (screen->_cardWheelWanted) overlay->SetHighlightTargets(targets);
        if (!screen->_cardWheelWanted) screen->HideCardWheelHighlight();
    });
}

void GameScreen::HideCardWheelHighlight() {
    // Withdraws a request still loading; an overlay that has already arrived is destroyed below.
    _cardWheelWanted = false;
    if (Node* overlay = _cardWheelHighlight.Get()) Node::Destroy(overlay);
    _cardWheelHighlight = Ref<Node>();
}

HighlighterOverlay* GameScreen::CardWheelHighlight() const {
    Node* node = _cardWheelHighlight.Get();
    return node ? node->GetComponent<HighlighterOverlay>() : nullptr;
}

void GameScreen::StartIntro() {
    if (_gameMessageType != GameMessageType::None) {
        Log::Warning(std::string("[GameScreen] Previous _gameMessageType not cleared ") +
                     ToString(_gameMessageType));
    }
    _messageQueue.clear();
    _gameMessageType = GameMessageType::Intro;
    _messageQueue.push_back(Ready);
    _messageQueue.push_back(Go);
    TextPlusAudio start;
    // With GoSoundLength at 0.8 the game starts 1.3 seconds after "Go" has finished its animation.
    // The flag below schedules the end of the sequence at the same moment, so that comes first, at
    // 0.5 seconds, and the game starts after the sequence is over.
    start.Delay = GoSoundLength + 0.5f;
    start.PlayNextMessageAfterwards = true;
    start.Call = [] {
        if (GameController* controller = GameController::TryInstance()) controller->StartGame();
    };
    _messageQueue.push_back(std::move(start));
    _messageQueue.push_back(ScreenCall(0.5f, &GameScreen::EndOfSequence));
    ShowMessages();
}

GameScreen::TextPlusAudio GameScreen::ScreenCall(float delay, void (GameScreen::*operation)()) {
    TextPlusAudio message;
    message.Delay = delay;
    Ref<GameScreen> self = this;
    // The operation runs through a Ref, so a call still waiting when the screen goes away does
    // nothing.
    message.Call = [self, operation] {
        if (GameScreen* screen = self.Get()) (screen->*operation)();
    };
    return message;
}

void GameScreen::ShowMessages() {
    if (_messageQueue.empty()) {
        // Running out of messages also ends a sequence, which is how "TIME'S UP!" finishes when no
        // last chance is on offer.
        EndOfSequence();
        return;
    }
    TextPlusAudio message = std::move(_messageQueue.front());
    _messageQueue.pop_front();
    const bool next = message.PlayNextMessageAfterwards;
    Ref<GameScreen> self = this;
    // Taken when the message is scheduled, so that the delayed call can tell whether its sequence
    // has ended in the meantime.
    const int sequence = _sequence;
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        loop->Delay(message.Delay, [self, message, sequence] {
            GameScreen* screen = self.Get();
            if (!screen) return;
            // A call that belongs to an ended sequence still runs (the intro's
            // StartGame outlives its end-of-sequence); a text of one does not show.
            if (!message.Call && sequence != screen->_sequence) return;
            screen->RunMessage(message);
        });
    }
    // The following message is scheduled now, so its delay runs alongside this one's instead of
    // after it. RunMessage leaves the queue alone for such a message, or it would advance twice.
    if (next) ShowMessages();
}

void GameScreen::RunMessage(const TextPlusAudio& message) {
    // Read before the call below, which may itself end the sequence; comparing with the old number
    // then stops the queue from being advanced again.
    const int sequence = _sequence;
    Ref<GameScreen> self = this;
    auto continueQueue = [self, sequence, next = message.PlayNextMessageAfterwards,
                          keep = message.KeepOnScreen] {
        GameScreen* screen = self.Get();
        if (!screen || sequence != screen->_sequence) return;
        if (!keep) screen->ShowText("");
        if (!next) screen->ShowMessages();
    };
    if (message.Call) {
        message.Call();
        if (!message.PlayNextMessageAfterwards) {
            // Fetched again through the Ref, as the call may have removed the screen.
            GameScreen* screen = self.Get();
            if (screen && sequence == screen->_sequence) screen->ShowMessages();
        }
        return;
    }
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlayAnnouncer(message.Sound);
    ShowText(message.Text);
    Node* container = GameMessageContainer.Get();
    auto* anim = container ? container->GetComponent<Animation>() : nullptr;
    // The queue moves on when the animation completes. If there is no animation or it doesn't
    // start, it moves on at once, so a missing clip can't stall the round.
    if (!anim || !anim->Play("intro", continueQueue, message.AnimationSpeed)) continueQueue();
}

void GameScreen::ShowText(const std::string& text) {
    _shownMessage = text;
    if (Text* t = GameMessageText.Get()) t->text = text;
    if (Text* t = GameMessageShadowText.Get()) t->text = text;
}

void GameScreen::EndOfSequence() {
    _gameMessageType = GameMessageType::None;
    _messageQueue.clear();
    // Makes pending texts and animation completions stale. Clearing the queue isn't enough, as a
    // message already handed to the frame loop has left it.
    ++_sequence;
}

void GameScreen::StartLastChance() {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->FadeMusicToVolume(0, 0.5f);
    _messageQueue.clear();
    // Bumped before ShowMessages, so that "TIME'S UP!" carries the new number while waiting texts
    // of an earlier sequence are dropped.
    ++_sequence;
    _gameMessageType = GameMessageType::Outro;
    _messageQueue.push_back(TimesUp);
    GameController* controller = GameController::TryInstance();
    if (controller && controller->HasLastChance()) {
        LastChanceNotification::Instantiate();
        // Returns the message type to None right after the text, while "TIME'S UP!" itself stays
        // up because it is marked KeepOnScreen.
        _messageQueue.push_back(ScreenCall(0.01f, &GameScreen::EndOfSequence));
    }
    ShowMessages();
}

void GameScreen::SkipLastChance() {
    TextMessageOutro([] {
        if (GameController* controller = GameController::TryInstance()) controller->FinishGame();
    });
}

// Works outside the queue. The callback runs once the text has animated out, or at once if no
// animation starts, and it runs even if the screen has gone by then.
void GameScreen::TextMessageOutro(std::function<void()> done) {
    Node* container = GameMessageContainer.Get();
    auto* anim = container ? container->GetComponent<Animation>() : nullptr;
    Ref<GameScreen> self = this;
    auto gone = [self, done = std::move(done)] {
        if (GameScreen* screen = self.Get()) screen->ShowText("");
        if (done) done();
    };
    if (!anim || !anim->Play("outro", gone)) gone();
}

// The round has ended, whatever the screen is still saying: the outro takes the place
// of a sequence that runs (the intro's "Ready"/"Go", a "TIME'S UP!" not yet done), so
// the results always follow.
void GameScreen::BeginOutro() {
    if (_gameMessageType != GameMessageType::None) {
        Log::Info(std::string("[GameScreen] The round's end ends the sequence ") +
                  ToString(_gameMessageType));
        // Has to come before the type is set to Outro below, because it resets the type to None,
        // and before the callers queue their messages, because it empties the queue.
        EndOfSequence();
    }
    if (GameController* controller = GameController::TryInstance()) controller->Pause();
    _gameMessageType = GameMessageType::Outro;
}

void GameScreen::FinishGameOutro() {
    BeginOutro();
    // Takes down a "TIME'S UP!" that was kept on screen; the perfect outro needs no such step, as
    // its own text replaces it.
    ShowText("");
    _messageQueue.push_back(ScreenCall(0, &GameScreen::DisplayPostGame));
    ShowMessages();
}

void GameScreen::FinishGameOutroPerfect() {
    BeginOutro();
    _messageQueue.push_back(Perfect);
    // Queued behind the text, so the results wait until "Perfect" has animated and been cleared.
    _messageQueue.push_back(ScreenCall(0, &GameScreen::DisplayPostGame));
    ShowMessages();
}

void GameScreen::DisplayPostGame() {
    // The results screen, where the game has one (the window's debug round shows its
    // own summary panel instead).
    ScreenManager* screens = ScreenManager::TryInstance();
    if (screens && screens->GetScreenInstanceByType(KestrixScreenType::PostGame)) {
        screens->ShowScreen(KestrixScreenType::PostGame, TransitionSlideDirection::FromLeft);
    }
    // Runs with or without a results screen, so the message type is None again for the next
    // StartIntro.
    EndOfSequence();
}

void GameScreen::OnCardSelectButtonClick(int buttonIndex) {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("click");
    GameController* controller = GameController::TryInstance();
    if (!controller) return;
    if (Device::CurrentIsTablet()) {
        for (int i = 0; i < controller->ActiveCards(); ++i) {
            // Integer division gives the card's group: with 6 cards, button 1 shows cards 4 and 5
            // and hides 0 to 3.
            controller->ShowCard(i, i / MAX_VISIBLE_CARDS == buttonIndex);
        }
        // The selected card is the first of the group shown.
        controller->ShowCard(buttonIndex * MAX_VISIBLE_CARDS, true);
    } else {
        controller->ShowActiveCard(buttonIndex, true);
    }
    CardSelectButtonSetSelected(buttonIndex);
}

// This method and the two below pass the request on to the selector and do nothing on a screen
// without one.
void GameScreen::CardSelectButtonSetSelected(int i) {
    if (BingoCardControls* selector = CardSelector.Get()) selector->CardSelectButtonSetSelected(i);
}

void GameScreen::CardSelectButtonSetHighlight(int i, bool on) {
    if (BingoCardControls* selector = CardSelector.Get())
        selector->CardSelectButtonHighlight(i, on);
}

void GameScreen::CardSelectButtonsPlayTextWiggle(int i) {
    if (BingoCardControls* selector = CardSelector.Get()) selector->PlayButtonTextWiggle(i);
}

}  // namespace Kestrix
