/*
 * Keeps files as shared objects under two maps of names, the current one and the one that survives
 * a crash. Writes, renames and removals touch only the current side; SyncFile() makes a file's
 * contents durable and SyncDirectory() the names in a folder. A replacement thus survives Crash()
 * only if the file was synced and, after the rename, its folder too. Changes to files and names
 * pass through Call(), which records them and decides whether they fail.
 */
#include "support/FakeFileSystem.h"

namespace Kestrix {

const char* FakeFileSystem::OpName(Op op) {
    switch (op) {
        case Op::Write:
            return "write";
        case Op::Append:
            return "append";
        case Op::SyncFile:
            return "fsync";
        case Op::SyncDirectory:
            return "fsync-dir";
        case Op::Rename:
            return "rename";
        case Op::Remove:
            return "remove";
    }
    return "?";
}

// Makes different spellings one key by text alone: "a/./b" and "a/x/../b" both become "a/b".
std::string FakeFileSystem::Key(const std::filesystem::path& path) {
    return path.lexically_normal().string();
}

bool FakeFileSystem::Call(Op op, const std::string& what, std::string* error) {
    const bool fails = _failing.contains(op);
    // Recorded before the caller changes anything, so the list keeps the order of the attempts,
    // failed ones included.
    _calls.push_back(std::string(OpName(op)) + " " + what + (fails ? " (failed)" : ""));
    if (fails && error) *error = std::string(OpName(op)) + " " + what + ": No space left on device";
    return !fails;
}

void FakeFileSystem::Crash() {
    // Names never synced vanish here, and removed or replaced ones return. A file whose name is
    // durable but whose contents were never synced comes back empty.
    _names = _durableNames;
    for (auto& [name, file] : _names) file->contents = file->synced;
}

void FakeFileSystem::Put(const std::filesystem::path& path, const std::string& contents) {
    // Both maps share one File, so a later SyncFile() through the current name also updates what
    // the durable name leads to.
    auto file = std::make_shared<File>(File{contents, contents});
    _names[Key(path)] = file;
    _durableNames[Key(path)] = file;
}

std::optional<std::string> FakeFileSystem::Contents(const std::filesystem::path& path) const {
    auto it = _names.find(Key(path));
    if (it == _names.end()) return std::nullopt;
    return it->second->contents;
}

FileSystem::ReadResult FakeFileSystem::ReadFile(const std::filesystem::path& path,
                                                size_t maxBytes) {
    auto it = _names.find(Key(path));
    if (it == _names.end()) return {ReadResult::Status::Missing, "", ""};
    // The limit is inclusive: a file of exactly maxBytes is still read.
    if (it->second->contents.size() > maxBytes) return {ReadResult::Status::TooLarge, "", ""};
    return {ReadResult::Status::Read, it->second->contents, ""};
}

std::optional<uintmax_t> FakeFileSystem::FileSize(const std::filesystem::path& path) {
    auto it = _names.find(Key(path));
    if (it == _names.end()) return std::nullopt;
    return it->second->contents.size();
}

bool FakeFileSystem::WriteFile(const std::filesystem::path& path, std::string_view contents,
                               std::string* error) {
    const bool ok = Call(Op::Write, Key(path), error);
    // A new file gets only a current name, and its synced contents stay as they were. A failed
    // write still replaces the old contents: of "abcde", 5 / 2 = 2 characters remain, "ab".
    auto& file = _names[Key(path)];
    if (!file) file = std::make_shared<File>();
    file->contents = ok ? contents : contents.substr(0, contents.size() / 2);
    return ok;
}

bool FakeFileSystem::AppendFile(const std::filesystem::path& path, std::string_view contents,
                                std::string* error) {
    const bool ok = Call(Op::Append, Key(path), error);
    auto& file = _names[Key(path)];
    if (!file) file = std::make_shared<File>();
    // On failure the old contents stay and half of the addition follows, like a record torn at the
    // end of a log.
    file->contents += ok ? contents : contents.substr(0, contents.size() / 2);
    return ok;
}

bool FakeFileSystem::SyncFile(const std::filesystem::path& path, std::string* error) {
    if (!Call(Op::SyncFile, Key(path), error)) return false;
    auto it = _names.find(Key(path));
    if (it == _names.end()) {
        if (error) *error = "fsync " + Key(path) + ": No such file or directory";
        return false;
    }
    // Covers the contents only. Without a sync of the folder, a new file's name is still lost in a
    // crash.
    it->second->synced = it->second->contents;
    return true;
}

bool FakeFileSystem::SyncDirectory(const std::filesystem::path& folder, std::string* error) {
    const std::string key = Key(folder);
    if (!Call(Op::SyncDirectory, key, error)) return false;
    auto inFolder = [&](const std::string& name) {
        return std::filesystem::path(name).parent_path().string() == key;
    };
    // Old durable names go first, so that removals and renames become durable as well as new
    // files. Only direct children count: after a move between folders, syncing just the target
    // leaves the old name durable too.
    std::erase_if(_durableNames, [&](const auto& entry) { return inFolder(entry.first); });
    for (const auto& [name, file] : _names) {
        if (inFolder(name)) _durableNames[name] = file;
    }
    return true;
}

bool FakeFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::string* error) {
    if (!Call(Op::Rename, Key(from) + " " + Key(to), error)) return false;
    auto it = _names.find(Key(from));
    if (it == _names.end()) {
        if (error) *error = "rename " + Key(from) + ": No such file or directory";
        return false;
    }
    // The File itself moves, with its synced contents, so an fsync made before the rename still
    // counts. The pointer is copied out first because erasing ends the entry it came from.
    auto file = it->second;
    _names.erase(it);
    _names[Key(to)] = std::move(file);
    return true;
}

bool FakeFileSystem::Remove(const std::filesystem::path& path, std::string* error) {
    if (!Call(Op::Remove, Key(path), error)) return false;
    // Removing a missing file succeeds too. The durable name stays until the folder is synced, so
    // a crash before that brings the file back.
    _names.erase(Key(path));
    return true;
}

std::vector<std::string> FakeFileSystem::List(const std::filesystem::path& folder,
                                              size_t maxEntries) {
    std::vector<std::string> names;
    // The map is ordered, so the names come out sorted and maxEntries keeps the first ones.
    for (const auto& [name, file] : _names) {
        const std::filesystem::path path(name);
        if (path.parent_path() == folder.lexically_normal() && names.size() < maxEntries)
            names.push_back(path.filename().string());
    }
    return names;
}

bool FakeFileSystem::CreateDirectories(const std::filesystem::path& folder, std::string* error) {
    // Recorded directly and not through Call(), so Fail() has no effect on it.
    _calls.push_back("mkdir " + Key(folder));
    (void)error;
    return true;
}

}  // namespace Kestrix
