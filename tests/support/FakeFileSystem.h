#pragma once
// FakeFileSystem: the file system of a test, in memory. It fails a kind of call on demand,
// records every call that changes something in the order the disk would see it, and
// models what a power cut keeps: Crash() forgets the contents never fsynced and the names
// (files made, renamed, removed) whose folder was never fsynced since.
//
// A failing write leaves the first half of its contents, as a full disk may. Folders are
// only names: every path may hold a file, whatever CreateDirectories was told.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace Kestrix {

class FakeFileSystem final : public FileSystem {
  public:
    enum class Op { Write, Append, SyncFile, SyncDirectory, Rename, Remove };
    static const char* OpName(Op op);

    // Every call of `op` fails from now on (with "No space left on device"), until Heal().
    void Fail(Op op) { _failing.insert(op); }
    void Heal() { _failing.clear(); }
    // A power cut: only what was made durable is left.
    void Crash();

    // A file that is on the disk already, fsynced and named durably.
    void Put(const std::filesystem::path& path, const std::string& contents);
    // The file's contents now; nullopt when there is none.
    std::optional<std::string> Contents(const std::filesystem::path& path) const;
    // "write a/b.tmp", "fsync a/b.tmp", "rename a/b.tmp a/b", "fsync-dir a", ... oldest first;
    // failed calls too, with " (failed)" after them.
    const std::vector<std::string>& Calls() const { return _calls; }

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

  private:
    struct File {
        std::string contents;
        std::string synced;  // what a power cut leaves of it
    };
    using Names = std::map<std::string, std::shared_ptr<File>>;

    // Records the call; false (with the reason) when calls of `op` fail.
    bool Call(Op op, const std::string& what, std::string* error);
    static std::string Key(const std::filesystem::path& path);

    Names _names;         // as the running program sees them
    Names _durableNames;  // as a power cut leaves them
    std::set<Op> _failing;
    std::vector<std::string> _calls;
};

}  // namespace Kestrix
