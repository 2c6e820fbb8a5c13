/*
 * Settles the identity synchronously, from the sign-in or else from a random credential, and then
 * reports it through a callback. AuthId throws until that callback stage is reached, even though
 * the id is already stored.
 */
#include "backend/AppAuth.h"

#include <cstdio>
#include <random>
#include <stdexcept>

#include "platform/FrameLoop.h"
#include "platform/Log.h"

namespace Kestrix {

std::string AppAuth::GenerateRandomCredential() {
    std::random_device entropy;
    std::string credential;
    for (int i = 0; i < 2; ++i) {
        // Each draw supplies 32 bits, so two fill one value; zero padding keeps small ones at full
        // width, 0xAB becoming 00000000000000AB.
        const uint64_t value = (static_cast<uint64_t>(entropy()) << 32) | entropy();
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(value));
        credential += digits;
    }
    return credential;
}

void AppAuth::Initialize(std::function<void()> done) {
    AnonymousAuth::Result result;
    if (_auth) {
        result = _auth->SignInAnonymously();
    } else {
        result.reason = "no authentication service";
    }
    if (result.succeeded) {
        _authId = result.userId;
    } else {
        Log::Tagged(LogLevel::Warning, LOG_TAG,
                    "Failed to sign in anonymously. (reason = " + result.reason + ")");
        _authId = GenerateRandomCredential();
    }
    auto finish = [this, done = std::move(done)] {
        // Set before done runs, because done may read AuthId.
        _initialized = true;
        if (done) done();
    };
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        loop->CallNextFrame(std::move(finish));
    } else {
        finish();
    }
}

const std::string& AppAuth::AuthId() const {
    if (!_initialized) throw std::logic_error("AppAuth is not initialized yet.");
    return _authId;
}

}  // namespace Kestrix
