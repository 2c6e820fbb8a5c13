#pragma once
// Preferences: the device's on/off switches in the local key-value store — the
// player's four switches and the developer switches that change game rules in
// debug builds only. Stored as integers, 1 = on, 0 = off.
#include <string>

namespace Kestrix {

class Preferences {
  public:
    enum class DefaultValueType { False = 0, True = 1, Cheat = 2 };

    // For a developer switch outside a debug build: false. Otherwise the stored
    // value, or the key's default. An unknown key logs an error and reads false.
    static bool GetPref(const std::string& key);
    // Stores 1 or 0 and saves at once; developer switches are ignored outside
    // debug builds, unknown keys are refused with an error line.
    static void SetPref(const std::string& key, bool value);
    // The key's default type, or nullptr for an unknown key.
    static const DefaultValueType* DefaultFor(const std::string& key);
};

}  // namespace Kestrix
