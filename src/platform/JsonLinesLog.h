#pragma once
// JsonLinesLog: a file of one JSON object per line in the data directory, for records
// that are kept until they have been sent off the device (analytics events, crash
// reports). Append adds a line at once; Front reads the oldest lines and DropFront
// removes them once they have been delivered.
//
// Bounded: the file never grows beyond MAX_FILE_BYTES (a record that would pass it
// is dropped, with one log line per run) and a record longer than MAX_RECORD_BYTES
// is refused. Lines that are not JSON objects (a torn last line after a crash) are
// skipped when read. A record that cannot be added or a rewrite that fails is
// reported once (one log line) until a write succeeds again; a failed rewrite leaves
// the file as it was.
//
// Main thread only.
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace Kestrix {

class JsonLinesLog {
  public:
    static constexpr const char* LOG_TAG = "JsonLinesLog";
    static constexpr size_t MAX_FILE_BYTES = 2 * 1024 * 1024;
    static constexpr size_t MAX_RECORD_BYTES = 16 * 1024;

    // `files` must outlive the log.
    explicit JsonLinesLog(std::filesystem::path file, FileSystem& files = FileSystem::Posix())
        : _file(std::move(file)), _files(&files) {}

    // False when the record was refused or could not be written.
    bool Append(const nlohmann::json& record);
    // Up to `count` of the oldest records.
    std::vector<nlohmann::json> Front(size_t count) const;
    // Removes the `count` oldest lines (damaged lines among them count too).
    void DropFront(size_t count);
    // Number of lines in the file.
    size_t Count() const;
    const std::filesystem::path& File() const { return _file; }

  private:
    std::vector<std::string> ReadLines() const;
    void Wrote(bool written, const std::string& what, const std::string& error);
    std::filesystem::path _file;
    FileSystem* _files;
    bool _fullLogged = false;
    WriteFailureReport _writeFailure;
};

}  // namespace Kestrix
