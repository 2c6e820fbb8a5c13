/*
 * Holds typed values in a map and mirrors the whole map to a JSON file, with the helpers that
 * replace a file in one step or move a damaged one out of the way. The file store reads its file
 * once, in the constructor; after that the map is the truth, and Save writes all of it again. Load
 * accepts a file completely or not at all.
 */
#include "platform/KeyValueStore.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace Kestrix {

// A key stored as a text counts as absent here: no conversion is tried, and the caller gets the
// default. GetString treats an integer the same way.
int64_t KeyValueStore::GetInt(const std::string& key, int64_t defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    if (auto* v = std::get_if<int64_t>(&it->second)) return *v;
    return defaultValue;
}

std::string KeyValueStore::GetString(const std::string& key,
                                     const std::string& defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return defaultValue;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteFileAtomic(FileSystem& files, const std::filesystem::path& path,
                     const std::string& contents, std::string* error) {
    const std::filesystem::path folder = path.parent_path();
    // A folder that cannot be made shows as the write's failure.
    if (!folder.empty()) files.CreateDirectories(folder);
    // Beside the target, so that the rename stays within one file system, where it replaces the
    // old file in a single step.
    const std::filesystem::path tmp = path.string() + ".tmp";
    // The order matters: without the sync before the rename, a power loss could leave the new name
    // on a file whose contents never reached the disk. The chain stops at the first failure, so
    // `error` describes that step.
    if (!files.WriteFile(tmp, contents, error) || !files.SyncFile(tmp, error) ||
        !files.Rename(tmp, path, error)) {
        files.Remove(tmp);
        return false;
    }
    // Make the rename itself durable.
    if (!folder.empty()) files.SyncDirectory(folder);
    return true;
}

std::filesystem::path MoveAside(FileSystem& files, const std::filesystem::path& path) {
    constexpr size_t MAX_NAMES = 4096;
    const std::vector<std::string> taken = files.List(path.parent_path(), MAX_NAMES);
    // Past the bound a free-looking name may be taken: move nothing rather than replace it.
    if (taken.size() >= MAX_NAMES) return {};
    // The names tried are "x.damaged", "x.damaged-2" and so on up to "x.damaged-100". The first
    // free one decides: if its rename fails, no further name is tried.
    for (int n = 1; n <= 100; ++n) {
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict, a false alarm) on
        // "-" + std::to_string(n), which inserts at the front of a temporary.
        std::filesystem::path aside = path;
        aside += ".damaged";
        if (n > 1) {
            aside += "-";
            aside += std::to_string(n);
        }
        if (std::find(taken.begin(), taken.end(), aside.filename().string()) != taken.end())
            continue;
        return files.Rename(path, aside) ? aside : std::filesystem::path();
    }
    return {};
}

FileKeyValueStore::FileKeyValueStore(std::filesystem::path path, FileSystem& files)
    : _path(std::move(path)), _files(&files) {
    Load();
}

void FileKeyValueStore::Load() {
    using Status = FileSystem::ReadResult::Status;
    const FileSystem::ReadResult read = _files->ReadFile(_path, MAX_FILE_BYTES);
    if (read.status == Status::Missing) return;  // first run: nothing stored yet
    auto damaged = [&](const std::string& why) {
        // Kept beside it for a look, never overwritten by the next save.
        const std::filesystem::path aside = MoveAside(*_files, _path);
        Log::Tagged(LogLevel::Error, LOG_TAG,
                    "Damaged store " + _path.string() + " (" + why + "); starting from defaults" +
                        (aside.empty() ? "" : ", the damaged file kept as " + aside.string()));
        // Entries before the bad one are already in the map: with {"a": 1, "b": true}, "a" was
        // stored before "b" is refused.
        _values.clear();
    };
    if (read.status == Status::TooLarge)
        return damaged("larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
    if (read.status != Status::Read) return damaged("cannot be read");
    auto json = nlohmann::json::parse(read.contents, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return damaged("not a JSON object");
    for (auto& [key, value] : json.items()) {
        if (value.is_number_integer()) {
            _values[key] = value.get<int64_t>();
        } else if (value.is_string()) {
            _values[key] = value.get<std::string>();
        } else {
            return damaged("value of " + key + " is neither an integer nor a text");
        }
    }
}

bool FileKeyValueStore::Save() {
    // Starts as an object, not null: an empty store must be written as {}, because Load refuses
    // anything but an object.
    nlohmann::json json = nlohmann::json::object();
    for (auto& [key, value] : _values) {
        // Captured by name: clang 14 cannot capture a structured binding.
        std::visit([&json, &name = key](auto& v) { json[name] = v; }, value);
    }
    std::string error;
    if (!WriteFileAtomic(*_files, _path, json.dump(2) + "\n", &error)) {
        _saveFailure.Failed(LogLevel::Error, LOG_TAG,
                            "Could not save " + _path.string() + ": " + error);
        return false;
    }
    _saveFailure.Succeeded();
    return true;
}

}  // namespace Kestrix
