#pragma once
// AnonymousAuth: the platform's authentication service with anonymous sign-in. The
// user id is a random 128-bit value made on the first sign-in and kept in a file of
// the data directory ("identity.json"), so the same installation signs in as the
// same user every time.
//
// A damaged identity file is moved aside (never overwritten: it may be the only copy
// of an account's credential) and a new identity is made. A file that cannot be
// written fails the sign-in with the reason; callers then use a credential of their
// own for the run.
#include <filesystem>
#include <string>

#include "platform/FileSystem.h"

namespace Kestrix {

class AnonymousAuth {
  public:
    static constexpr const char* LOG_TAG = "AnonymousAuth";
    static constexpr const char* FILE_NAME = "identity.json";
    // Longest identity file read; anything longer is damaged.
    static constexpr size_t MAX_FILE_BYTES = 4096;

    struct Result {
        bool succeeded = false;
        std::string userId;  // when succeeded
        std::string reason;  // when not
    };

    // `files` must outlive this object.
    explicit AnonymousAuth(std::filesystem::path dataDirectory,
                           FileSystem& files = FileSystem::Posix())
        : _file(std::move(dataDirectory) / FILE_NAME), _files(&files) {}
    virtual ~AnonymousAuth() = default;

    virtual Result SignInAnonymously();
    const std::filesystem::path& File() const { return _file; }

    // 32 random hexadecimal digits from the operating system's entropy.
    static std::string NewUserId();

  private:
    std::filesystem::path _file;
    FileSystem* _files;
};

}  // namespace Kestrix
