/*
 * Keeps records as one compact JSON object per line, added at the end of a file and taken from its
 * front. Nothing is cached: every read goes back to the file through ReadLines, and lines that do
 * not parse to an object are passed over. A caller reads with Front(n), delivers, then calls
 * DropFront(n), with no other DropFront in between. Besides the path and the file system, the
 * object's state only limits how often trouble is logged.
 */
#include "platform/JsonLinesLog.h"

#include <algorithm>
#include <sstream>

#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace Kestrix {

bool JsonLinesLog::Append(const nlohmann::json& record) {
    // Indent -1 keeps the dump on one line and line breaks inside texts come out escaped, so a
    // record cannot span two lines. Invalid UTF-8 is replaced, since dump would otherwise throw.
    const std::string line =
        record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (line.size() > MAX_RECORD_BYTES) {
        Log::Tagged(
            LogLevel::Warning, LOG_TAG,
            "Record of " + std::to_string(line.size()) + " bytes not kept in " + _file.string());
        return false;
    }
    const uintmax_t size = _files->FileSize(_file).value_or(0);
    // The sum may reach the limit exactly: at 2097000 bytes a line of 152 still fits, one of 153
    // does not.
    if (size + line.size() > MAX_FILE_BYTES) {
        if (!_fullLogged) {
            _fullLogged = true;
            Log::Tagged(LogLevel::Warning, LOG_TAG,
                        _file.string() + " is full; new records are dropped until it is sent");
        }
        return false;
    }
    if (_file.has_parent_path()) _files->CreateDirectories(_file.parent_path());
    std::string error;
    const bool written = _files->AppendFile(_file, line, &error);
    Wrote(written, "add a record to", error);
    return written;
}

void JsonLinesLog::Wrote(bool written, const std::string& what, const std::string& error) {
    if (written) return _writeFailure.Succeeded();
    _writeFailure.Failed(LogLevel::Warning, LOG_TAG,
                         "Could not " + what + " " + _file.string() + ": " + error);
}

std::vector<std::string> JsonLinesLog::ReadLines() const {
    std::vector<std::string> lines;
    // Never read more than the file may hold.
    const FileSystem::ReadResult read = _files->ReadFile(_file, MAX_FILE_BYTES + MAX_RECORD_BYTES);
    if (read.status == FileSystem::ReadResult::Status::TooLarge) {
        Log::Tagged(LogLevel::Error, LOG_TAG, "Oversized " + _file.string() + " left unread");
        return lines;
    }
    if (read.status != FileSystem::ReadResult::Status::Read) return lines;
    const std::string& text = read.contents;
    // A last line without a newline is returned too: for "a\nb" the search from 2 finds nothing,
    // so end becomes 3 and start 4 ends the loop.
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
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
        // Only real records use up the count, which matches what Front returned: with count 2, the
        // lines A, damaged, B, C leave just C.
        if (dropped < count || !record) {
            if (record) ++dropped;
            continue;
        }
        rest << line << "\n";
        ++kept;
    }
    std::string error;
    const bool written = kept == 0 ? _files->Remove(_file, &error)
                                   : WriteFileAtomic(*_files, _file, rest.str(), &error);
    Wrote(written, "rewrite", error);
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
