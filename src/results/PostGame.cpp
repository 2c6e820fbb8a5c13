/*
 * Runs the queue of result panels and moves from one to the next until the main menu takes over.
 * StartResults clears old state, checks the templates, creates the ResultsScene and sets up the
 * header; the Add methods then build hidden panels in the holder and queue Refs to them. Show
 * takes the front panel and slides it in, and the panel's callbacks lead back here to start its
 * display timer or to advance. _shown and _previous track the panel coming in and the one leaving,
 * and delayed callbacks compare against _shown so that a late one does nothing.
 */
#include "results/PostGame.h"

#include <algorithm>

#include "backend/Main.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "results/PostGameSocial.h"
#include "results/ResultsScene.h"
#include "round/GameController.h"
#include "social/Game.h"
#include "ui/AudioEngine.h"
#include "ui/ScreenManager.h"
#include "ui/SocialVsScreen.h"

namespace Kestrix {
namespace {

const char* TAG = "[PostGame]";

}  // namespace

PostGame::PostGame() {
    Transition = TransitionType::Slide;
}
// Defined here because the header only forward-declares ResultsScene, and destroying the
// unique_ptr needs the complete type.
PostGame::~PostGame() = default;

void PostGame::Awake() {
    Ref<PostGame> self = this;
    // The callback goes through a Ref and checks it on each call, since it is also stored in Main,
    // outside this screen.
    auto dismiss = [self] {
        if (PostGame* p = self.Get()) p->OnDismissButtonClick();
    };
    if (Node* button = DismissButton.Get()) {
        if (auto* b = button->GetComponent<Button>()) b->onClick = dismiss;
    }
    // The device's back key on this screen does what the dismiss button does.
    Main::PostGameDismiss = dismiss;
}

void PostGame::OnDestroy() {
    _wait.Cancel();
}

// Starts from no error on each run and logs every gap before Show is blocked by the flag. The
// Social type is not among those checked; without its template Add returns null and no social
// panel is queued.
void PostGame::CheckTemplates() {
    _templateError = false;
    for (PostGameContentType type : {PostGameContentType::Chests, PostGameContentType::Collectables,
                                     PostGameContentType::Message, PostGameContentType::Score,
                                     PostGameContentType::CityUnlock}) {
        if (!Templates.count(type) || !Templates.at(type)) {
            Log::Error(std::string(TAG) + " No panel template for content type " + ToString(type));
            _templateError = true;
        }
    }
}

void PostGame::StartResults() {
    // Clearing has to come before Init, or panels queued by the new results would be thrown away
    // again.
    DestroyAll();
    _socialShown = false;
    CheckTemplates();
    _results = std::make_unique<ResultsScene>(*this);
    _results->Init();
    SetUpHeader();
}

// Without a controller there is neither city nor game, so the solo header is shown and the images
// keep their sprites.
void PostGame::SetUpHeader() {
    GameController* controller = GameController::TryInstance();
    const City* city = controller ? controller->GetCity() : nullptr;
    std::shared_ptr<Game> game = controller ? controller->CurrentGame : nullptr;
    // A social round: both players above the panels; a solo one: the city's title.
    if (Node* social = SocialHeader.Get()) {
        social->SetActive(game != nullptr);
        // The qualified name is needed because the member SocialHeader hides the class of the same
        // name.
        if (auto* header = social->GetComponent<Kestrix::SocialHeader>(); header && game) {
            header->Populate(game);
            header->PlayIntro();
        }
    }
    if (Node* solo = SoloHeader.Get()) solo->SetActive(game == nullptr);
    if (!city) return;
    // The city name forms the file name: a CityName of "Paris" gives "Paris_title.png".
    if (Image* title = TitleImage.Get()) title->sprite = city->CityName + "_title.png";
    if (Image* background = BackgroundImage.Get()) {
        background->sprite = city->CityName + "_background.png";
        // Scale 1 is set explicitly off tablets, so the result does not depend on an earlier
        // scale.
        const float s = Device::CurrentIsTablet() ? TABLET_BACKGROUND_SCALE : 1.0f;
        background->GetNode().scale = {s, s};
    }
}

// Builds a panel from its template, puts its node in the holder, wires its callbacks and queues
// it. Returns null if the holder, the template or a component of type T is missing; nothing is
// queued then, so callers test the pointer before filling the panel.
template <class T>
T* PostGame::Add(PostGameContentType type, TransitionType transitionType,
                 TransitionSlideDirection slideDirection, float displayDuration,
                 const std::string& soundEffect) {
    Node* holder = ContentHolder.Get();
    auto found = Templates.find(type);
    if (!holder || found == Templates.end() || !found->second) return nullptr;
    std::shared_ptr<Node> node = found->second();
    T* content = node ? node->template GetComponent<T>() : nullptr;
    if (!content) {
        Log::Error(std::string(TAG) + " The template for " + ToString(type) +
                   " makes no such panel");
        return nullptr;
    }
    holder->AddChild(std::move(node));
    content->ContentType = type;
    content->Transition = transitionType;
    content->SlideDirection = slideDirection;
    content->DisplayDuration = displayDuration;
    content->SoundEffect = soundEffect;
    // Hidden until Show reaches it, as queued panels already sit in the holder beside the one on
    // screen.
    content->SetVisible(false);
    Ref<PostGame> self = this;
    // These callbacks tie the panel to the queue: ContentWait starts its timed stay, Advance moves
    // on, and DismissButtonChanged has the button evaluated again.
    content->ContentWait = [self](PostGameContent& c) {
        if (PostGame* p = self.Get()) p->InvokeContentWait(c);
    };
    content->Advance = [self] {
        if (PostGame* p = self.Get()) p->Show();
    };
    content->DismissButtonChanged = [self] {
        if (PostGame* p = self.Get()) p->RefreshDismissButton();
    };
    _queue.emplace_back(content);
    return content;
}

PostGameScore* PostGame::AddScore(int score, int numBingos, int numBlackouts,
                                  const RewardsData& rewards, bool showRewardsLabel,
                                  TransitionType transitionType,
                                  TransitionSlideDirection slideDirection, float displayDuration) {
    // The empty sound name means InvokeContentWait plays nothing for this panel.
    auto* panel = Add<PostGameScore>(PostGameContentType::Score, transitionType, slideDirection,
                                     displayDuration, "");
    if (panel) panel->Fill(score, numBingos, numBlackouts, rewards, showRewardsLabel);
    return panel;
}

PostGameChests* PostGame::AddChests(int chests, int keys, TransitionType transitionType,
                                    TransitionSlideDirection slideDirection) {
    // A duration of 0 sets no timer, so the panel stays until Advance or the dismiss button moves
    // on.
    auto* panel =
        Add<PostGameChests>(PostGameContentType::Chests, transitionType, slideDirection, 0, "");
    if (panel) {
        panel->Modal = true;
        panel->Fill(chests, keys);
    }
    return panel;
}

PostGameMessage* PostGame::AddMessage(const std::string& msg1, const std::string& msg2,
                                      const RewardsData& rewards, bool showRewardsLabel,
                                      TransitionType transitionType,
                                      TransitionSlideDirection slideDirection,
                                      float displayDuration, const std::string& soundEffect) {
    auto* panel = Add<PostGameMessage>(PostGameContentType::Message, transitionType, slideDirection,
                                       displayDuration, soundEffect);
    if (panel) panel->Fill(msg1, msg2, rewards, showRewardsLabel);
    return panel;
}

PostGameCityUnlock* PostGame::AddCityUnlock(const std::string& msg1, const std::string& iconImage,
                                            TransitionType transitionType,
                                            TransitionSlideDirection slideDirection,
                                            float displayDuration, const std::string& soundEffect) {
    auto* panel = Add<PostGameCityUnlock>(PostGameContentType::CityUnlock, transitionType,
                                          slideDirection, displayDuration, soundEffect);
    if (panel) panel->Fill(msg1, iconImage);
    return panel;
}

PostGameCollectables* PostGame::AddCollectables(const std::string& msg1, const std::string& msg2,
                                                const std::string& msg3,
                                                const std::string& iconImage,
                                                TransitionType transitionType,
                                                TransitionSlideDirection slideDirection,
                                                float displayDuration,
                                                const std::string& soundEffect) {
    auto* panel = Add<PostGameCollectables>(PostGameContentType::Collectables, transitionType,
                                            slideDirection, displayDuration, soundEffect);
    if (panel) panel->Fill(msg1, msg2, msg3, iconImage);
    return panel;
}

PostGameSocial* PostGame::AddSocial(std::shared_ptr<Game> game, const Match& match,
                                    TransitionType transitionType,
                                    TransitionSlideDirection slideDirection) {
    auto* panel =
        Add<PostGameSocial>(PostGameContentType::Social, transitionType, slideDirection, 0, "");
    if (panel) panel->Populate(std::move(game), match);
    return panel;
}

// With A, B, C, D queued and a count of 2, the order becomes C, D, A, B: both groups keep their
// inner order.
void PostGame::PlayNext(size_t count) {
    // A larger count would put the rotation point before the start of the queue.
    count = std::min(count, _queue.size());
    std::rotate(_queue.begin(), _queue.end() - static_cast<std::ptrdiff_t>(count), _queue.end());
}

void PostGame::Show() {
    if (_templateError) return;
    // If the player moves on early, the old panel's timer must not run on into the next one.
    _wait.Cancel();
    // Panels already played stay in the holder until the next one has come in.
    while (!_queue.empty() && !_queue.front()) _queue.pop_front();
    if (_queue.empty() && !_socialShown && _results) {
        // Set before the call, so that the social results are asked for once per StartResults,
        // even if they add nothing. In that case the queue is still empty and the main menu
        // follows.
        _socialShown = true;
        _results->ConditionallyAddOnlineResults();
        while (!_queue.empty() && !_queue.front()) _queue.pop_front();
    }
    if (_queue.empty()) {
        Log::Info(std::string(TAG) + "::DequeueContent(): End of queue!");
        _previous = _shown;
        _shown = nullptr;
        DestroyAll();
        if (ScreenManager* screens = ScreenManager::TryInstance())
            screens->ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromLeft);
        return;
    }
    PostGameContent* next = _queue.front().Get();
    _queue.pop_front();
    // A panel passed over while it was still sliding out is gone at once: only the one
    // leaving and the one coming in are ever on screen.
    if (PostGameContent* stale = _previous.Get(); stale && stale != _shown.Get())
        Node::Destroy(&stale->GetNode());
    _previous = _shown;
    _shown = next;
    next->SetVisible(true);
    // Has to follow the change of _shown, which decides whether the button appears.
    RefreshDismissButton();
    Node* holder = ContentHolder.Get();
    UIAnimator* animator = holder ? holder->GetComponent<UIAnimator>() : nullptr;
    PostGameContent* previous = _previous.Get();
    _transition = std::make_shared<UITransitionController>();
    const Vec2 offsets = ScreenManager::TransitionOffsets();
    Ref<PostGameContent> shown = next;
    Ref<PostGame> self = this;
    auto slidIn = [self, shown](UIAnimator&) {
        PostGame* p = self.Get();
        PostGameContent* c = shown.Get();
        // If another Show has overtaken this slide, its end must neither hide the newer _previous
        // nor start the entrance of a panel that is leaving.
        if (!p || !c || p->_shown.Get() != c) return;
        if (PostGameContent* old = p->_previous.Get(); old && old != c) old->SetVisible(false);
        c->PlayIntro();
    };
    // Without an animator the end state of the slide is applied at once: old panel hidden,
    // entrance of the new one started.
    if (!animator) {
        if (previous) previous->SetVisible(false);
        next->PlayIntro();
        return;
    }
    // For the first panel there is no previous one, so null is passed as the leaving node.
    _transition->StartTransition(animator, &next->GetNode(),
                                 previous ? &previous->GetNode() : nullptr, next->Transition,
                                 slidIn, next->SlideDirection, offsets.x, offsets.y, 0);
}

// Called through the panel's ContentWait. It removes the panel that slid out, plays the sound and,
// for a positive duration, arms the timer that calls Show.
void PostGame::InvokeContentWait(PostGameContent& content) {
    if (PostGameContent* old = _previous.Get(); old && old != &content) {
        Node::Destroy(&old->GetNode());
        // Cleared so that the next Show does not treat the destroyed panel as stale.
        _previous = nullptr;
    }
    if (!content.SoundEffect.empty()) {
        if (AudioEngine* audio = AudioEngine::TryInstance())
            audio->PlaySoundEffect(content.SoundEffect);
    }
    if (content.DisplayDuration <= 0) return;
    FrameLoop* loop = FrameLoop::TryInstance();
    if (!loop) return;
    Ref<PostGame> self = this;
    Ref<PostGameContent> waited = &content;
    _wait = loop->Delay(content.DisplayDuration, [self, waited] {
        PostGame* p = self.Get();
        // The timer advances only if its own panel is still the one shown, which guards against
        // skipping a successor.
        if (p && waited.Get() && p->_shown.Get() == waited.Get()) p->Show();
    });
}

// With no panel shown the button is hidden. A change reported by a queued panel has no effect on
// its own, as the shown panel is the one asked.
void PostGame::RefreshDismissButton() {
    const PostGameContent* shown = _shown.Get();
    if (Node* button = DismissButton.Get()) button->SetActive(shown && shown->WantsDismissButton());
}

void PostGame::OnDismissButtonClick() {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("click");
    PostGameContent* shown = _shown.Get();
    // A panel's own handler replaces the advance, so such a panel has to call Advance itself to
    // move on.
    if (shown && shown->DismissButtonClick) {
        shown->DismissButtonClick();
        return;
    }
    Show();
}

// Returns the screen to an empty queue, at the start of a new run and before the main menu.
// Children of the holder that are not panels stay.
void PostGame::DestroyAll() {
    _wait.Cancel();
    _queue.clear();
    if (Node* holder = ContentHolder.Get()) {
        // Iterates over a copy of the child list, so that removing nodes cannot disturb the loop.
        for (const auto& child : std::vector(holder->Children())) {
            if (child->GetComponent<PostGameContent>()) Node::Destroy(child.get());
        }
        // Puts the holder back at its origin, so that an offset left by a slide does not carry
        // over to the next panels.
        holder->position = {0, 0};
    }
    _shown = _previous = nullptr;
}

}  // namespace Kestrix
