#include "backend/Global.h"

namespace Kestrix {

void Global::SetUserData(std::shared_ptr<UserData> userData) {
    _userData = userData ? std::move(userData) : std::make_shared<UserData>();
}

void Global::Reset() {
    _userData = std::make_shared<UserData>();
    _appUser.reset();
    _startGame = std::make_unique<Event<>>();
}

}  // namespace Kestrix
