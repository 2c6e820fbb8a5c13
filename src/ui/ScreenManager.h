#pragma once
// ScreenManager: switches between the game's full-screen views.
//
// A screen is a KestrixScreen component registered by its type. ShowScreen asks the
// new screen to pre-load (it calls back when ready), hides the old one, shows the
// new one and runs its Initialize. Slide and fade transitions play over that
// switch; a type with no registered screen is refused with a log line.
#include <functional>
#include <map>

#include "platform/Singleton.h"
#include "platform/scene/Node.h"

namespace Kestrix {

enum class KestrixScreenType {
    Intro = 0,
    MainMenu = 1,
    Game = 2,
    SocialVs = 3,
    ModalDialog = 4,
    NoNextScreen = 5,
    PostGame = 6,
};

enum class TransitionSlideDirection { FromLeft = 0, FromRight = 1, FromTop = 2, FromBottom = 3 };

const char* ToString(KestrixScreenType type);

class KestrixScreen : public Component {
  public:
    virtual KestrixScreenType ScreenType() const = 0;
    // Before the screen is shown; must call `loadComplete` (now or later).
    virtual void PreLoad(std::function<void()> loadComplete) { loadComplete(); }
    // After the switch to this screen has finished.
    virtual void Initialize() {}
    // When another screen replaces this one.
    virtual void OnHidden() {}
};

class ScreenManager : public ProcessWide<ScreenManager> {
  public:
    static constexpr const char* LOG_TAG = "ScreenManager";

    void RegisterScreen(KestrixScreen& screen);
    void UnregisterScreen(KestrixScreen& screen);

    // False (after a log line) when no screen of that type exists.
    bool ShowScreen(KestrixScreenType type,
                    TransitionSlideDirection slideDirection = TransitionSlideDirection::FromRight);
    // The type of the screen shown last, or NoNextScreen before the first switch.
    KestrixScreenType CurrentScreenType() const { return _current; }

  private:
    std::map<KestrixScreenType, Ref<KestrixScreen>> _screens;
    KestrixScreenType _current = KestrixScreenType::NoNextScreen;
};

}  // namespace Kestrix
