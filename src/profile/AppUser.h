#pragma once
// AppUser: the player's account object on the backend (class "_ZUAppUser"). The
// server keeps the account's identity in the internal part (display name, last
// login, linked sign-in ids); the game keeps the power-up counts and the spender
// mark in its data, and asks through it for a random other user and for the
// user's messages.
//
// Main thread only; answers arrive through the transaction layer.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "profile/ObjectBase.h"

namespace Kestrix {

class AppUser : public ObjectBase {
  public:
    static constexpr const char* LOG_TAG = "[AppUser]";
    static constexpr const char* CLASS_NAME = "_ZUAppUser";

    using RandomUserCallback =
        std::function<void(std::shared_ptr<AppUser> user, const Error& error)>;
    // (succeeded, the answer's "messages" object or none, error)
    using MessagesCallback = std::function<void(
        bool succeeded, const std::optional<ValueMap>& messages, const Error& error)>;

    AppUser() : ObjectBase(CLASS_NAME) {}

    int32_t NumNormalPowerups = 0;
    int32_t NumElitePowerups = 0;

    // Takes "numNormalPowerups", "numElitePowerups" and "spender" when present.
    void Load(const ValueMap& data) override;
    // Writes the three values into the data (a changed one marks the account dirty),
    // then saves through the object store.
    void Save(SaveCallback callback) override;

    // The internal "user" object's "first_name": none when it is not a text;
    // "Anonymous" when "user" is missing, not an object, or has no "first_name".
    std::optional<std::string> FirstName() const;
    // The internal "user" object's "last_name": none when not a text; "" when absent.
    std::optional<std::string> LastName() const;
    // "Anonymous", the first name, or first and last name joined by a blank.
    std::string Name() const;
    // The internal "login" (UTC seconds), 0 when missing.
    int64_t LastLoginTime() const;

    void MarkAsSpender();
    bool IsSpender() const { return _spender; }

    // A random other user ("_Random" query); the callback gets it or none.
    void GetRandom(RandomUserCallback callback);
    // "message.get" for this user.
    void GetMessages(MessagesCallback callback);

  private:
    const ValueMap* UserEntry() const;

    bool _spender = false;
};

}  // namespace Kestrix
