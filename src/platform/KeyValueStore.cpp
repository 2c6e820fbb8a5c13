#include "platform/KeyValueStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace Kestrix {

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

bool WriteFileAtomic(const std::filesystem::path& path, const std::string& contents,
                     std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const std::string tmp = path.string() + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("open " + tmp);
    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("write " + tmp);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail("fsync " + tmp);
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return fail("rename " + tmp);
    }
    // Make the rename itself durable.
    if (path.has_parent_path()) {
        int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

std::filesystem::path MoveAside(const std::filesystem::path& path) {
    for (int n = 1; n <= 100; ++n) {
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict, a false alarm) on
        // "-" + std::to_string(n), which inserts at the front of a temporary.
        std::filesystem::path aside = path;
        aside += ".damaged";
        if (n > 1) {
            aside += "-";
            aside += std::to_string(n);
        }
        std::error_code ec;
        if (std::filesystem::exists(aside, ec)) continue;
        std::filesystem::rename(path, aside, ec);
        return ec ? std::filesystem::path() : aside;
    }
    return {};
}

FileKeyValueStore::FileKeyValueStore(std::filesystem::path path) : _path(std::move(path)) {
    Load();
}

void FileKeyValueStore::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(_path, ec)) return;  // first run: nothing stored yet
    auto damaged = [&](const std::string& why) {
        // Kept beside it for a look, never overwritten by the next save.
        const std::filesystem::path aside = MoveAside(_path);
        Log::Tagged(LogLevel::Error, LOG_TAG,
                    "Damaged store " + _path.string() + " (" + why + "); starting from defaults" +
                        (aside.empty() ? "" : ", the damaged file kept as " + aside.string()));
        _values.clear();
    };
    const auto size = std::filesystem::file_size(_path, ec);
    if (ec || size > MAX_FILE_BYTES)
        return damaged("larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
    auto text = ReadWholeFile(_path);
    if (!text) return damaged("cannot be read");
    auto json = nlohmann::json::parse(*text, nullptr, false);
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
    nlohmann::json json = nlohmann::json::object();
    for (auto& [key, value] : _values) {
        // Captured by name: clang 14 cannot capture a structured binding.
        std::visit([&json, &name = key](auto& v) { json[name] = v; }, value);
    }
    std::string error;
    if (!WriteFileAtomic(_path, json.dump(2) + "\n", &error)) {
        Log::Tagged(LogLevel::Error, LOG_TAG, "Could not save " + _path.string() + ": " + error);
        return false;
    }
    return true;
}

}  // namespace Kestrix
