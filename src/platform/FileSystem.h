#pragma once
// FileSystem: every call to the operating system for the files the game keeps — the
// preferences, the identity, the scheduled notifications, the analytics and crash records.
// The stores take one by reference, so that a test can run them over a fake that fails a
// write, an fsync or a rename on demand and records the calls in the order the disk sees
// them.
//
// Paths are the caller's; nothing here adds folders or names. No call throws: each
// returns false (the reason in *error, when given) and the caller decides what the
// failure means. The POSIX one, Posix(), is the one the game runs on; it lives for the
// whole process and must never be deleted. Implementations need not be thread-safe: the
// stores use them from the main thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace Kestrix {

class FileSystem {
  public:
    struct ReadResult {
        enum class Status { Read, Missing, TooLarge, Failed };
        Status status = Status::Failed;
        std::string contents;  // when Read
        std::string error;     // when Failed
    };

    virtual ~FileSystem() = default;

    // The whole file when it holds at most `maxBytes`; TooLarge (nothing read) otherwise.
    virtual ReadResult ReadFile(const std::filesystem::path& path, size_t maxBytes) = 0;
    // The file's size in bytes; nullopt when it is missing or cannot be looked at.
    virtual std::optional<uintmax_t> FileSize(const std::filesystem::path& path) = 0;
    // Replaces the file's contents, making it (mode 0600) when missing. Not durable until
    // SyncFile; a failure may leave the file part-written.
    virtual bool WriteFile(const std::filesystem::path& path, std::string_view contents,
                           std::string* error = nullptr) = 0;
    // Adds `contents` at the end of the file, making it when missing.
    virtual bool AppendFile(const std::filesystem::path& path, std::string_view contents,
                            std::string* error = nullptr) = 0;
    // The file's contents are on the disk when this returns true (fsync).
    virtual bool SyncFile(const std::filesystem::path& path, std::string* error = nullptr) = 0;
    // The folder's entries (files made, renamed, removed in it) are on the disk.
    virtual bool SyncDirectory(const std::filesystem::path& folder,
                               std::string* error = nullptr) = 0;
    // Atomically puts `from` in the place of `to` (replacing what was there).
    virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string* error = nullptr) = 0;
    // True also when there was nothing to remove.
    virtual bool Remove(const std::filesystem::path& path, std::string* error = nullptr) = 0;
    // The names of at most `maxEntries` entries of the folder; none when it is missing.
    virtual std::vector<std::string> List(const std::filesystem::path& folder,
                                          size_t maxEntries) = 0;
    // Makes the folder and its missing parents; true when it exists afterwards.
    virtual bool CreateDirectories(const std::filesystem::path& folder,
                                   std::string* error = nullptr) = 0;

    // The operating system's, for the whole process. Not owned by the caller.
    static FileSystem& Posix();
};

class PosixFileSystem final : public FileSystem {
  public:
    ReadResult ReadFile(const std::filesystem::path& path, size_t maxBytes) override;
    std::optional<uintmax_t> FileSize(const std::filesystem::path& path) override;
    bool WriteFile(const std::filesystem::path& path, std::string_view contents,
                   std::string* error) override;
    bool AppendFile(const std::filesystem::path& path, std::string_view contents,
                    std::string* error) override;
    bool SyncFile(const std::filesystem::path& path, std::string* error) override;
    bool SyncDirectory(const std::filesystem::path& folder, std::string* error) override;
    bool Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                std::string* error) override;
    bool Remove(const std::filesystem::path& path, std::string* error) override;
    std::vector<std::string> List(const std::filesystem::path& folder, size_t maxEntries) override;
    bool CreateDirectories(const std::filesystem::path& folder, std::string* error) override;
};

// A store's failing writes, reported once: the first failure makes one log line, the
// retries after it (the next save, the next second) stay quiet until a write succeeds.
class WriteFailureReport {
  public:
    void Failed(LogLevel level, std::string_view tag, std::string_view message);
    void Succeeded() { _reported = false; }

  private:
    bool _reported = false;
};

}  // namespace Kestrix
