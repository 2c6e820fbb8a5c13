#pragma once
// PostGame: the screen after a round. It plays a queue of content panels one after
// the other (each slides in, plays its entrance, stays for its display duration or
// until the player moves on), with the city's header above them; when the queue
// runs out the main menu comes back. The results of the round (ResultsScene) fill
// the queue when the screen has been shown.
//
// Main thread only.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/FrameLoop.h"
#include "results/PostGameContent.h"
#include "ui/KestrixScreen.h"

namespace Kestrix {

class Game;
class Match;
class PostGameSocial;
class ResultsScene;

class PostGame : public KestrixScreen {
  public:
    static constexpr const char* LOG_TAG = "PostGame";
    static constexpr float TABLET_BACKGROUND_SCALE = 1.33125f;
    using TemplateBuilder = std::function<std::shared_ptr<Node>()>;

    // Set up with the screen's assets.
    std::map<PostGameContentType, TemplateBuilder> Templates;
    Ref<Node> ContentHolder;  // holds the panels; its animator slides them
    Ref<Node> DismissButton, SoloHeader, SocialHeader;
    Ref<Image> TitleImage, BackgroundImage;

    PostGame();
    ~PostGame() override;
    KestrixScreenType ScreenType() const override { return KestrixScreenType::PostGame; }
    void Initialize() override { StartResults(); }

    // The round's results into the queue, the header for the round's city, then play.
    void StartResults();

    // Each makes the panel, fills it and appends it, hidden, to the queue.
    PostGameScore* AddScore(int score, int numBingos, int numBlackouts, const RewardsData& rewards,
                            bool showRewardsLabel, TransitionType transitionType,
                            TransitionSlideDirection slideDirection, float displayDuration);
    PostGameChests* AddChests(int chests, int keys, TransitionType transitionType,
                              TransitionSlideDirection slideDirection);
    PostGameMessage* AddMessage(const std::string& msg1, const std::string& msg2,
                                const RewardsData& rewards, bool showRewardsLabel,
                                TransitionType transitionType,
                                TransitionSlideDirection slideDirection, float displayDuration,
                                const std::string& soundEffect);
    PostGameCityUnlock* AddCityUnlock(const std::string& msg1, const std::string& iconImage,
                                      TransitionType transitionType,
                                      TransitionSlideDirection slideDirection,
                                      float displayDuration, const std::string& soundEffect);
    PostGameCollectables* AddCollectables(const std::string& msg1, const std::string& msg2,
                                          const std::string& msg3, const std::string& iconImage,
                                          TransitionType transitionType,
                                          TransitionSlideDirection slideDirection,
                                          float displayDuration, const std::string& soundEffect);

    // The social results: the score panel of `game` (the match to be shown); stays
    // until the player acts.
    PostGameSocial* AddSocial(std::shared_ptr<Game> game, const Match& match,
                              TransitionType transitionType,
                              TransitionSlideDirection slideDirection);

    // The last `count` panels added play next, before those queued earlier (what a
    // chest gave is shown at once, ahead of the round's own unlocks).
    void PlayNext(size_t count);
    // Shows the next panel; with none left, the social results after a social round
    // (once), else the main menu.
    void Show();
    // The dismiss button (and the back key): the shown panel's own action, else advance.
    void OnDismissButtonClick();

    PostGameContent* ShownContent() const { return _shown.Get(); }
    size_t QueueLength() const { return _queue.size(); }
    ResultsScene* Results() const { return _results.get(); }
    // Before StartResults, to play the queue without the screen's own start.
    void SetHasTemplateError(bool error) { _templateError = error; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    template <class T>
    T* Add(PostGameContentType type, TransitionType transitionType,
           TransitionSlideDirection slideDirection, float displayDuration,
           const std::string& soundEffect);
    void CheckTemplates();
    void InvokeContentWait(PostGameContent& content);
    // Shows the dismiss button when the shown panel wants it.
    void RefreshDismissButton();
    void DestroyAll();
    void SetUpHeader();

    std::deque<Ref<PostGameContent>> _queue;
    Ref<PostGameContent> _shown, _previous;
    std::unique_ptr<ResultsScene> _results;
    std::shared_ptr<UITransitionController> _transition;
    DelayedCall _wait;
    bool _templateError = false;
    bool _socialShown = false;  // the social results came at the end of this queue
};

}  // namespace Kestrix
