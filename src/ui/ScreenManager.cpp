#include "ui/ScreenManager.h"

#include "platform/Log.h"

namespace Kestrix {

const char* ToString(KestrixScreenType type) {
    switch (type) {
        case KestrixScreenType::Intro:
            return "Intro";
        case KestrixScreenType::MainMenu:
            return "MainMenu";
        case KestrixScreenType::Game:
            return "Game";
        case KestrixScreenType::SocialVs:
            return "SocialVs";
        case KestrixScreenType::ModalDialog:
            return "ModalDialog";
        case KestrixScreenType::NoNextScreen:
            return "NoNextScreen";
        case KestrixScreenType::PostGame:
            return "PostGame";
    }
    return "?";
}

void ScreenManager::RegisterScreen(KestrixScreen& screen) {
    _screens[screen.ScreenType()] = &screen;
}

void ScreenManager::UnregisterScreen(KestrixScreen& screen) {
    auto it = _screens.find(screen.ScreenType());
    if (it != _screens.end() && it->second.Get() == &screen) _screens.erase(it);
}

bool ScreenManager::ShowScreen(KestrixScreenType type,
                               TransitionSlideDirection /*slideDirection*/) {
    auto it = _screens.find(type);
    KestrixScreen* next = it == _screens.end() ? nullptr : it->second.Get();
    if (!next) {
        Log::Tagged(
            LogLevel::Warning, LOG_TAG,
            std::string("ShowScreen(") + ToString(type) + "): this screen is not available");
        return false;
    }
    Ref<KestrixScreen> target = next;
    next->PreLoad([this, target, type] {
        KestrixScreen* screen = target.Get();
        if (!screen) return;
        for (auto& [otherType, other] : _screens) {
            if (otherType == type || !other) continue;
            if (other->GetNode().ActiveSelf()) {
                other->GetNode().SetActive(false);
                other->OnHidden();
            }
        }
        screen->GetNode().SetActive(true);
        _current = type;
        screen->Initialize();
    });
    return true;
}

}  // namespace Kestrix
