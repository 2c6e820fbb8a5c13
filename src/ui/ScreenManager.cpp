/*
 * Registers the screens found under one holder node and moves between them in stages. ShowScreen
 * updates _outgoing and _incoming at once, then waits for the target's pre-load; StartSwitch makes
 * the target visible and starts the animation; OnAnimationComplete hides the old screen and
 * initializes the new one. The current screen type therefore changes before anything moves on
 * screen. InitScreens has to run first, because lookups search only the screens it registered.
 */
#include "ui/ScreenManager.h"

#include <string>

#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/scene/Scene.h"
#include "ui/AudioEngine.h"
#include "ui/PopupManager.h"
#include "ui/RootCanvas.h"

namespace Kestrix {
namespace {

const char* TAG = "[ScreenManager]";

}  // namespace

void ScreenManager::InitScreens(Node& screenHolder) {
    _screenAnimator = screenHolder.GetComponent<UIAnimator>();
    if (!_screenAnimator) {
        Log::Error(std::string(TAG) + "::InitScreens(): no screen animator on " +
                   screenHolder.Name());
    }
    const TemplateBuilder& build =
        Device::CurrentIsTablet() ? GameScreenTabletTemplate : GameScreenPhoneTemplate;
    // Added before the loop over the children, so the game screen is registered in the same way as
    // the screens already there.
    if (build) {
        if (auto screen = build()) screenHolder.AddChild(std::move(screen));
    }
    _screenInstances.clear();
    for (const auto& child : screenHolder.Children()) {
        auto* screen = child->GetComponent<KestrixScreen>();
        if (!screen) continue;
        // The first child of a type wins. A later one is deactivated and left unregistered, so no
        // lookup by type can return it.
        if (GetScreenInstanceByType(screen->ScreenType())) {
            child->SetActive(false);
            Log::Error(std::string(TAG) + "::InitScreens(): a second screen of type " +
                       ToString(screen->ScreenType()) + " (" + child->Name() + ") is ignored");
            continue;
        }
        _screenInstances.emplace_back(screen);
    }
    // Dialogs are no screens of the manager's (it never switches to one): no warning for them.
    for (int t = 0; t <= static_cast<int>(KestrixScreenType::PostGame); ++t) {
        const auto type = static_cast<KestrixScreenType>(t);
        if (type == KestrixScreenType::NoNextScreen || type == KestrixScreenType::ModalDialog ||
            GetScreenInstanceByType(type))
            continue;
        Log::Warning(std::string(TAG) + "::InitScreens(): no screen of type " + ToString(type));
    }
    for (auto& screen : _screenInstances) {
        if (KestrixScreen* s = screen.Get()) s->SetVisible(false);
    }
    // The intro becomes current directly, without ShowScreen: no pre-load, no animation and no
    // Initialize call happen here.
    _incoming = GetScreenInstanceByType(KestrixScreenType::Intro);
    if (KestrixScreen* intro = _incoming.Get()) {
        intro->SetVisible(true);
    } else {
        Log::Error(std::string(TAG) + "::InitScreens(): Intro Screen not found!");
    }
}

KestrixScreen* ScreenManager::GetScreenInstanceByType(KestrixScreenType screenType) const {
    for (const auto& screen : _screenInstances) {
        KestrixScreen* s = screen.Get();
        if (s && s->ScreenType() == screenType) return s;
    }
    return nullptr;
}

KestrixScreenType ScreenManager::CurrentScreenType() const {
    KestrixScreen* screen = _incoming.Get();
    return screen ? screen->ScreenType() : KestrixScreenType::NoNextScreen;
}

bool ScreenManager::Transitioning() const {
    UIAnimator* animator = _screenAnimator.Get();
    return animator && animator->Running();
}

Vec2 ScreenManager::TransitionOffsets() {
    const float height =
        Device::CurrentIsTablet() ? TABLET_REFERENCE_HEIGHT : PHONE_REFERENCE_HEIGHT;
    const Device* device = Device::TryInstance();
    const Device::Screen screen = device ? device->GetScreen() : Device::Screen{};
    // The reference height is widened to the screen's aspect: on a phone with a 2000 x 1000
    // screen, 640 / 1000 * 2000 = 1280. A height of zero would divide by zero, so the reference
    // width stands in.
    const float width = screen.height > 0 ? height / static_cast<float>(screen.height) *
                                                static_cast<float>(screen.width)
                                          : REFERENCE_WIDTH;
    return {width, height};
}

KestrixScreen* ScreenManager::ShowScreen(KestrixScreenType screenType,
                                         TransitionSlideDirection slideDir) {
    KestrixScreen* target = GetScreenInstanceByType(screenType);
    if (!target) {
        if (screenType != KestrixScreenType::NoNextScreen) {
            Log::Error(std::string(TAG) + "::ShowScreen(): no screen of type " +
                       ToString(screenType));
        }
        return nullptr;
    }
    // Asking again for the screen that is already arriving must not bump _switch, or its own
    // pending pre-load would be dropped as stale.
    if (target == _incoming.Get()) return target;
    // A switch still animating is cut short: its outgoing screen goes now, so no
    // more than two screens are ever visible.
    if (KestrixScreen* stale = _outgoing.Get(); stale && Transitioning()) {
        // Going back to the screen that is just leaving keeps it visible, as it is about to come
        // in again.
        if (stale != target) stale->SetVisible(false);
    }
    _outgoing = _incoming;
    _incoming = target;
    // Taps on the screen being left would act on what the player leaves (a row that
    // switches elsewhere while a paid round comes in): from now on it presses nothing.
    if (KestrixScreen* leaving = _outgoing.Get()) leaving->SetInteractable(false);
    // Each accepted call takes a new number. If call 1 is still pre-loading when call 2 arrives,
    // _switch is 2, so the first completion compares 1 with 2 and returns without starting an
    // animation.
    const int switchNumber = ++_switch;
    Ref<KestrixScreen> incoming = target, outgoing = _outgoing;
    target->PreLoad([this, switchNumber, incoming, outgoing, slideDir] {
        if (switchNumber != _switch) return;  // a later ShowScreen took over
        StartSwitch(incoming, outgoing, slideDir);
    });
    return target;
}

void ScreenManager::ShowScreenAfter(float seconds, KestrixScreenType screenType,
                                    TransitionSlideDirection slideDir) {
    FrameLoop* loop = FrameLoop::TryInstance();
    if (!loop) return;
    // Drops the handles of calls that are no longer pending, so the list does not grow with each
    // delayed switch.
    std::erase_if(_delayed, [](const DelayedCall& call) { return !call.Pending(); });
    _delayed.push_back(loop->Delay(seconds, [screenType, slideDir] {
        if (ScreenManager* screens = ScreenManager::TryInstance())
            screens->ShowScreen(screenType, slideDir);
    }));
}

void ScreenManager::StartSwitch(Ref<KestrixScreen> incoming, Ref<KestrixScreen> outgoing,
                                TransitionSlideDirection slideDir) {
    // The pre-load may finish much later, so the reference is resolved again here; a target that
    // has gone means no switch.
    KestrixScreen* in = incoming.Get();
    if (!in) return;
    in->SetVisible(true);
    KestrixScreen* out = outgoing.Get();
    const Vec2 offsets = TransitionOffsets();
    _transitionController = std::make_shared<UITransitionController>();
    _transitionController->StartTransition(
        _screenAnimator.Get(), &in->GetNode(), out ? &out->GetNode() : nullptr, in->Transition,
        [this](UIAnimator&) { OnAnimationComplete(); }, slideDir, offsets.x, offsets.y, 0);
    if (out && out->ScreenType() == KestrixScreenType::MainMenu) MainMenuExit.Raise();
}

void ScreenManager::OnAnimationComplete() {
    KestrixScreen* out = _outgoing.Get();
    // The two can be the same screen's references only if nothing was left, and the current screen
    // must not be hidden.
    if (out && out != _incoming.Get()) {
        out->SetVisible(false);
        if (out->ScreenType() == KestrixScreenType::Intro) {
            if (RootCanvas* root = Scene::FindFirst<RootCanvas>()) root->DisableIntroBackground();
        }
    }
    KestrixScreen* in = _incoming.Get();
    if (!in) return;
    in->Initialize();
    if (in->ScreenType() == KestrixScreenType::MainMenu) EnterMainMenu(*in);
}

void ScreenManager::EnterMainMenu(KestrixScreen& menu) {
    // Transition is read from the incoming screen, so this makes later returns to the menu fade,
    // whatever the first arrival used.
    menu.Transition = TransitionType::Fade;
    PopupManager::Flush(PopupManager::PopupGroup::MAIN_MENU);
    // Captures nothing and looks the manager up when called, because an interstitial may call it
    // long after this method has returned. MainMenuEnter then waits for that moment; otherwise it
    // is raised at the end of this method.
    auto entered = [] {
        if (ScreenManager* screens = ScreenManager::TryInstance()) screens->MainMenuEnter.Raise();
    };
    if (MainMenuInterstitial && MainMenuInterstitial(entered)) return;
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlayMusic("main_menu", 0.5f);
    entered();
}

}  // namespace Kestrix
