#pragma once
// AppAuth: the device's anonymous identity. Initialize signs in anonymously with the
// authentication service; when that fails the identity for this run is a random
// credential (GenerateRandomCredential) and the start-up goes on.
//
// One instance, made by the dependency-injection container; main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/AnonymousAuth.h"

namespace Kestrix {

class AppAuth {
  public:
    static constexpr const char* LOG_TAG = "AppAuth";

    explicit AppAuth(std::shared_ptr<AnonymousAuth> auth) : _auth(std::move(auth)) {}

    // Asynchronous: `done` runs on a later frame once AuthId is known. Never fails.
    void Initialize(std::function<void()> done);
    // The identity; throws std::logic_error before Initialize has finished.
    const std::string& AuthId() const;
    bool IsInitialized() const { return _initialized; }

    // Two random 64-bit values, each as 16 upper-case hexadecimal digits (32 characters).
    static std::string GenerateRandomCredential();

  private:
    std::shared_ptr<AnonymousAuth> _auth;
    std::string _authId;
    bool _initialized = false;
};

}  // namespace Kestrix
