#include "platform/AnonymousAuth.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace Kestrix {
namespace {

// Accepts 16 to 128 ASCII letters, digits, '-' or '_', which is wider than the 32 hex digits
// NewUserId makes.
bool IsUserId(const std::string& id) {
    if (id.size() < 16 || id.size() > 128) return false;
    for (char c : id) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string AnonymousAuth::NewUserId() {
    std::random_device entropy;
    static const char* HEX = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        // Each draw supplies 32 bits, written as 8 digits with the lowest four bits first:
        // 0x12345678 becomes "87654321". Four draws give 32 digits.
        uint32_t bits = entropy();
        for (int j = 0; j < 8; ++j, bits >>= 4) id.push_back(HEX[bits & 15]);
    }
    return id;
}

AnonymousAuth::Result AnonymousAuth::SignInAnonymously() {
    const FileSystem::ReadResult read = _files->ReadFile(_file, MAX_FILE_BYTES);
    if (read.status != FileSystem::ReadResult::Status::Missing) {
        if (read.status == FileSystem::ReadResult::Status::Read) {
            auto json = nlohmann::json::parse(read.contents, nullptr, false);
            if (json.is_object() && json.contains("user_id") && json["user_id"].is_string() &&
                IsUserId(json["user_id"].get<std::string>())) {
                return {true, json["user_id"].get<std::string>(), ""};
            }
        }
        const auto aside = MoveAside(*_files, _file);
        if (aside.empty()) {
            return {
                false, "",
                "the identity file " + _file.string() + " is damaged and could not be moved aside"};
        }
        Log::Tagged(LogLevel::Error, LOG_TAG,
                    "Damaged identity file " + _file.string() + ", kept as " + aside.string() +
                        "; making a new identity");
    }
    Result result{true, NewUserId(), ""};
    const nlohmann::json json = {{"user_id", result.userId}};
    std::string error;
    if (!WriteFileAtomic(*_files, _file, json.dump(2) + "\n", &error)) {
        return {false, "", "could not write " + _file.string() + " (" + error + ")"};
    }
    return result;
}

}  // namespace Kestrix
