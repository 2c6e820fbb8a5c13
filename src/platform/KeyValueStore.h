#pragma once
// The local key-value store of integers and texts.
//
// Set* changes the store in memory; Save() persists at once. The file form writes
// atomically (temporary file, fsync, rename), so a crash leaves either the old or
// the new contents. A damaged file is reported once and replaced by defaults (an
// empty store): never a crash. Every file call goes through a FileSystem.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "platform/FileSystem.h"
#include "platform/Singleton.h"

namespace Kestrix {

class KeyValueStore : public ProcessWide<KeyValueStore> {
  public:
    static constexpr const char* LOG_TAG = "KeyValueStore";
    using Value = std::variant<int64_t, std::string>;

    virtual ~KeyValueStore() = default;

    bool HasKey(const std::string& key) const { return _values.contains(key); }
    int64_t GetInt(const std::string& key, int64_t defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetInt(const std::string& key, int64_t value) { _values[key] = value; }
    void SetString(const std::string& key, std::string value) { _values[key] = std::move(value); }
    void DeleteKey(const std::string& key) { _values.erase(key); }
    void DeleteAll() { _values.clear(); }

    // Persists the current contents; false (after a log line) when that failed.
    virtual bool Save() = 0;

  protected:
    std::map<std::string, Value> _values;
};

// Keeps everything in memory; Save() always succeeds.
class MemoryKeyValueStore final : public KeyValueStore {
  public:
    bool Save() override {
        ++_saveCount;
        return true;
    }
    int SaveCount() const { return _saveCount; }

  private:
    int _saveCount = 0;
};

// A JSON file, e.g. <data dir>/preferences.json. A file larger than MAX_FILE_BYTES is
// not read: it counts as damaged. A failing save keeps the last saved file and is
// reported once (one log line), not on every retry.
class FileKeyValueStore final : public KeyValueStore {
  public:
    // Far above what the game keeps (ids, a token, flags and switches).
    static constexpr uintmax_t MAX_FILE_BYTES = 1024 * 1024;

    // `files` must outlive the store.
    explicit FileKeyValueStore(std::filesystem::path path, FileSystem& files = FileSystem::Posix());
    bool Save() override;
    const std::filesystem::path& Path() const { return _path; }

  private:
    void Load();
    std::filesystem::path _path;
    FileSystem* _files;
    WriteFailureReport _saveFailure;
};

// Writes `contents` to `path` atomically: a temporary file beside it ("<name>.tmp"),
// fsync, rename, fsync of the folder. Creates missing parent folders. False when any
// step fails; the file at `path` is then as it was (nothing is half-written).
bool WriteFileAtomic(FileSystem& files, const std::filesystem::path& path,
                     const std::string& contents, std::string* error = nullptr);
// The whole file, unbounded: for the game's own content, not for what it stores.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);
// Renames a damaged file to "<name>.damaged" (or "<name>.damaged-N" when that is taken),
// so that nothing writes over it. The new path, or empty when it could not be moved.
std::filesystem::path MoveAside(FileSystem& files, const std::filesystem::path& path);

}  // namespace Kestrix
