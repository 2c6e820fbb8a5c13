/*
 * Appends JSON records to a size-limited file, one per line, and hands them back oldest first.
 * Front, DropFront and Count each read the file again through ReadLines and count only lines that
 * parse as objects, so dropping as many records as Front returned removes exactly those. Between
 * calls the object remembers just its path and whether the warning about a full file was already
 * given.
 */
#include "platform/JsonLinesLog.h"

#include <fstream>
#include <sstream>

#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace Kestrix {

bool JsonLinesLog::Append(const nlohmann::json& record) {
    // Without indentation dump escapes newlines inside strings, so a record stays on one line; the
    // replace handler swaps invalid UTF-8 for a substitute character instead of throwing.
    const std::string line =
        record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (line.size() > MAX_RECORD_BYTES) {
        Log::Tagged(
            LogLevel::Warning, LOG_TAG,
            "Record of " + std::to_string(line.size()) + " bytes not kept in " + _file.string());
        return false;
    }
    std::error_code ec;
    const auto size =
        std::filesystem::exists(_file, ec) ? std::filesystem::file_size(_file, ec) : 0;
    // ec is tested first: on an error file_size returns the largest uintmax_t and the sum would
    // wrap. With 2097100 bytes in the file, a line of 52 still fits and one of 53 is refused.
    if (!ec && size + line.size() > MAX_FILE_BYTES) {
        if (!_fullLogged) {
            _fullLogged = true;
            Log::Tagged(LogLevel::Warning, LOG_TAG,
                        _file.string() + " is full; new records are dropped until it is sent");
        }
        return false;
    }
    if (_file.has_parent_path()) std::filesystem::create_directories(_file.parent_path(), ec);
    std::ofstream out(_file, std::ios::binary | std::ios::app);
    out << line;
    out.flush();
    return static_cast<bool>(out);
}

std::vector<std::string> JsonLinesLog::ReadLines() const {
    std::vector<std::string> lines;
    std::error_code ec;
    if (!std::filesystem::exists(_file, ec)) return lines;
    // Never read more than the file may hold.
    if (std::filesystem::file_size(_file, ec) > MAX_FILE_BYTES + MAX_RECORD_BYTES) {
        Log::Tagged(LogLevel::Error, LOG_TAG, "Oversized " + _file.string() + " left unread");
        return lines;
    }
    std::ifstream in(_file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<nlohmann::json> JsonLinesLog::Front(size_t count) const {
    std::vector<nlohmann::json> records;
    for (const auto& line : ReadLines()) {
        if (records.size() >= count) break;
        auto json = nlohmann::json::parse(line, nullptr, false);
        if (json.is_object()) records.push_back(std::move(json));
    }
    return records;
}

void JsonLinesLog::DropFront(size_t count) {
    auto lines = ReadLines();
    // Damaged lines are dropped with the records around them.
    size_t kept = 0, dropped = 0;
    std::ostringstream rest;
    for (const auto& line : lines) {
        const bool record = nlohmann::json::parse(line, nullptr, false).is_object();
        // For count 2 and the lines A, torn, B, C, torn, only C is kept.
        if (dropped < count || !record) {
            if (record) ++dropped;
            continue;
        }
        rest << line << "\n";
        ++kept;
    }
    std::error_code ec;
    if (kept == 0) {
        std::filesystem::remove(_file, ec);
    } else {
        WriteFileAtomic(_file, rest.str());
    }
    // Space was freed, so the next time the file fills up is logged again.
    _fullLogged = false;
}

size_t JsonLinesLog::Count() const {
    size_t n = 0;
    for (const auto& line : ReadLines()) {
        if (nlohmann::json::parse(line, nullptr, false).is_object()) ++n;
    }
    return n;
}

}  // namespace Kestrix
