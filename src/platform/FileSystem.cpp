/*
 * Carries out the file operations directly on POSIX calls, with std::filesystem for sizes and
 * folder creation. Reads and writes go through the helpers at the top, which repeat interrupted or
 * partial calls, and failures become a false return or a status, with the reason built from errno
 * where a message is wanted. Each call opens and closes its own descriptor, so nothing stays open
 * between calls. Writing and syncing are separate steps: a replacement meant to survive a power
 * cut takes WriteFile, SyncFile, Rename and then SyncDirectory on the folder, in that order.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Kestrix {
namespace {

// Sets *error to "<what> <path>: <the system's reason>"; always false.
bool Fail(std::string* error, const char* what, const std::filesystem::path& path) {
    // Reads errno, so it has to run before any other call that could change it, close() included.
    if (error) *error = std::string(what) + " " + path.string() + ": " + std::strerror(errno);
    return false;
}

// Writes all of `contents` to `fd`, again after an interrupted call.
bool WriteAll(int fd, std::string_view contents) {
    const char* data = contents.data();
    size_t left = contents.size();
    // write() may accept only part of the data: with 10 bytes left and 6 taken, `data` moves on 6
    // and the next call offers the last 4. Empty contents skip the loop and count as success.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// `flags` decides between replacing and appending; `mode` matters only when the call creates the
// file, and the process's umask still narrows it.
bool WriteWith(int flags, mode_t mode, const std::filesystem::path& path, std::string_view contents,
               std::string* error) {
    const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) return Fail(error, "open", path);
    if (!WriteAll(fd, contents)) {
        Fail(error, "write", path);
        ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// Reads at most `limit` bytes of `fd`; false on a read error.
bool ReadUpTo(int fd, size_t limit, std::string& text) {
    char buffer[64 * 1024];
    // A read may return less than asked for, so only 0 bytes, the end of the file, or a full
    // `limit` ends the loop. After an error `text` keeps what had arrived, and the caller clears
    // it.
    while (text.size() < limit) {
        const size_t want = std::min(sizeof buffer, limit - text.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

FileSystem& FileSystem::Posix() {
    static PosixFileSystem posix;
    return posix;
}

FileSystem::ReadResult PosixFileSystem::ReadFile(const std::filesystem::path& path,
                                                 size_t maxBytes) {
    using Status = ReadResult::Status;
    ReadResult result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Nothing at that path, also when a file stands where a folder of it should be.
        result.status = errno == ENOENT || errno == ENOTDIR ? Status::Missing : Status::Failed;
        Fail(&result.error, "open", path);
        return result;
    }
    struct stat info {};
    // Turns away a file already known to be too large without reading it. If fstat fails, the
    // limit on the read still applies.
    if (::fstat(fd, &info) == 0 && static_cast<uintmax_t>(info.st_size) > maxBytes) {
        result.status = Status::TooLarge;
    } else if (!ReadUpTo(fd, maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1, result.contents)) {
        // The status stays at its initial Failed.
        Fail(&result.error, "read", path);
        result.contents.clear();
    } else if (result.contents.size() > maxBytes) {  // it grew while read
        result.status = Status::TooLarge;
        result.contents.clear();
    } else {
        result.status = Status::Read;
    }
    ::close(fd);
    return result;
}

std::optional<uintmax_t> PosixFileSystem::FileSize(const std::filesystem::path& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
}

bool PosixFileSystem::WriteFile(const std::filesystem::path& path, std::string_view contents,
                                std::string* error) {
    return WriteWith(O_TRUNC, 0600, path, contents, error);
}

bool PosixFileSystem::AppendFile(const std::filesystem::path& path, std::string_view contents,
                                 std::string* error) {
    return WriteWith(O_APPEND, 0666, path, contents, error);
}

bool PosixFileSystem::SyncFile(const std::filesystem::path& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(error, "open", path);
    // Fail() returns false, so a failed fsync fills in the error and leaves `synced` false, all
    // before close() can touch errno.
    const bool synced = ::fsync(fd) == 0 || Fail(error, "fsync", path);
    ::close(fd);
    return synced;
}

bool PosixFileSystem::SyncDirectory(const std::filesystem::path& folder, std::string* error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(error, "open", folder);
    const bool synced = ::fsync(fd) == 0 || Fail(error, "fsync", folder);
    ::close(fd);
    return synced;
}

bool PosixFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                             std::string* error) {
    return ::rename(from.c_str(), to.c_str()) == 0 || Fail(error, "rename", from);
}

bool PosixFileSystem::Remove(const std::filesystem::path& path, std::string* error) {
    // A file that is already gone counts as removed, so repeating the call is harmless.
    return std::remove(path.c_str()) == 0 || errno == ENOENT || Fail(error, "remove", path);
}

std::vector<std::string> PosixFileSystem::List(const std::filesystem::path& folder,
                                               size_t maxEntries) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    // The two dot entries don't count towards `maxEntries`. Names come in the order the system
    // gives them, unsorted, and each is copied before the next readdir() may overwrite the entry.
    while (names.size() < maxEntries) {
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool PosixFileSystem::CreateDirectories(const std::filesystem::path& folder, std::string* error) {
    std::error_code made, ec;
    std::filesystem::create_directories(folder, made);
    // The outcome is judged by whether the folder is there now, so one that already existed is a
    // success.
    if (std::filesystem::is_directory(folder, ec)) return true;
    if (error) *error = "mkdir " + folder.string() + ": " + (made ? made : ec).message();
    return false;
}

void WriteFailureReport::Failed(LogLevel level, std::string_view tag, std::string_view message) {
    if (_reported) return;
    _reported = true;  // before the line: an error line may come back here as a crash record
    Log::Tagged(level, tag, message);
}

}  // namespace Kestrix
