/*
 * Passes links between two processes of the same user over a Unix-domain socket. The sending side
 * is Forward, which blocks for a limited time: it sends the links, closes its writing half and
 * waits for the answer. The receiving side is Listen, then repeated calls of Poll, which accepts
 * new peers and lets Serve collect each one's bytes until end of stream, a broken bound or the
 * deadline. A message is checked as a whole before its first link is handed on, and each peer's
 * socket is closed once Serve returns false.
 */
#include "platform/LinkInbox.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"

namespace Kestrix {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* ANSWER = "ok\n";
// Each link may bring one newline, so the bound is 8 * (2048 + 1) = 16392 bytes.
constexpr size_t MAX_MESSAGE_BYTES = LinkInbox::MAX_LINKS * (LinkInbox::MAX_LINK_BYTES + 1);

void Warn(const std::string& message) {
    Log::Warning(std::string(LinkInbox::LOG_TAG) + " " + message);
}

std::string Why() {
    return std::strerror(errno);
}

// The socket address of `path`; false when the path does not fit one.
bool Address(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string text = path.string();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, hence >= and the copy of size + 1 bytes.
    if (text.empty() || text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// The folder exists (made if missing) as a real folder of this user that nobody else may
// enter or change.
bool PrivateFolder(const std::filesystem::path& folder) {
    // mkdir makes just the last folder of the path, so its parent must exist. EEXIST is no failure
    // here, but what exists still has to pass the check below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Warn("cannot make " + folder.string() + ": " + Why());
        return false;
    }
    struct stat info {};
    // lstat does not follow links, so a symbolic link in place of the folder is refused even when
    // it points to a proper one. The mask 077 covers every permission of group and others: 0700
    // passes, 0750 does not.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        Warn(folder.string() + " is not a folder of this user alone; links are not taken");
        return false;
    }
    return true;
}

// Returns a blocking socket the caller must close, or -1. The timeouts are set before connect so
// that a game that hangs cannot hold up the caller for good.
int Connect(const std::filesystem::path& path) {
    sockaddr_un address{};
    if (!Address(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(LinkInbox::EXCHANGE_SECONDS);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The newline separates links in the message, so a link containing one would arrive as two.
bool Usable(const std::string& link) {
    return !link.empty() && link.size() <= LinkInbox::MAX_LINK_BYTES &&
           link.find('\n') == std::string::npos;
}

}  // namespace

std::filesystem::path LinkInbox::DefaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path folder;
    // Only an absolute path is accepted; an unset, empty or relative value falls back to /tmp,
    // where the user id in the name keeps the folders of different users apart.
    if (runtime && runtime[0] == '/') {
        folder = std::filesystem::path(runtime) / "kestrix";
    } else {
        folder = "/tmp/kestrix-" + std::to_string(::getuid());
    }
    return folder / SOCKET_NAME;
}

bool LinkInbox::Forward(const std::filesystem::path& path, const std::vector<std::string>& links) {
    std::string message;
    size_t count = 0;
    for (const auto& link : links) {
        // Unusable links are skipped without using up a place; after MAX_LINKS usable ones the
        // rest are left out.
        if (!Usable(link) || count == MAX_LINKS) continue;
        message += link + "\n";
        ++count;
    }
    // With nothing to send, the game is not contacted and the result is false.
    if (count == 0) return false;
    const int fd = Connect(path);
    if (fd < 0) return false;
    size_t sent = 0;
    // send may take part of the message, so the loop continues from where it stopped. MSG_NOSIGNAL
    // turns a closed receiver into an error instead of a SIGPIPE that would end the process. The
    // shutdown afterwards is what tells Serve that the message is complete.
    while (sent < message.size()) {
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[8];
    const auto deadline = SteadyClock::now() + std::chrono::duration<double>(EXCHANGE_SECONDS);
    // A message sent only in part skips the wait and yields false. The answer may come in pieces,
    // so it is gathered until it has the length of ANSWER.
    while (sent == message.size() && answer.size() < std::strlen(ANSWER) &&
           SteadyClock::now() < deadline) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer == ANSWER;
}

LinkInbox::~LinkInbox() {
    for (Peer& peer : _peers) ::close(peer.fd);
    // _listener is set only after Listen has succeeded, so an object that never listened does not
    // remove another game's socket file.
    if (_listener >= 0) {
        ::close(_listener);
        ::unlink(_path.c_str());
    }
}

bool LinkInbox::Listen(const std::filesystem::path& path) {
    sockaddr_un address{};
    if (!Address(path, address)) {
        Warn("the path " + path.string() + " is too long for a socket");
        return false;
    }
    if (!PrivateFolder(path.parent_path())) return false;
    // A socket file alone does not show that a game is running; an accepted connection does. This
    // has to come before the unlink, which would otherwise cut off a live game's address.
    if (const int other = Connect(path); other >= 0) {
        ::close(other);
        Warn("another game takes the links at " + path.string());
        return false;
    }
    ::unlink(path.c_str());  // left behind by a game that is gone
    // Non-blocking, so that accept4 in Poll returns at once when nobody is waiting. bind would
    // fail if the old socket file were still there.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, static_cast<int>(MAX_PEERS)) != 0) {
        Warn("cannot listen at " + path.string() + ": " + Why());
        if (fd >= 0) ::close(fd);
        return false;
    }
    _listener = fd;
    _path = path;
    return true;
}

void LinkInbox::Poll(const std::function<void(const std::string& link)>& receive) {
    if (_listener < 0) return;
    Accept();
    // Serve returns true while a peer still has to send more; on false the descriptor is closed
    // here, as Peer does not close it itself.
    std::erase_if(_peers, [&](Peer& peer) {
        if (Serve(peer, receive)) return false;
        ::close(peer.fd);
        return true;
    });
}

void LinkInbox::Accept() {
    // With MAX_PEERS exchanges under way, further connections wait in the listen queue until a
    // later Poll has room.
    while (_peers.size() < MAX_PEERS) {
        const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // The kernel supplies these credentials, so the sender cannot choose the user id it
        // reports. A refused peer does not stop the loop from taking the next.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != ::getuid()) {
            Warn("a link from another user is not taken");
            ::close(fd);
            continue;
        }
        // The time limit runs from acceptance, not from the last byte received.
        _peers.push_back(
            {fd, "",
             SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                      std::chrono::duration<double>(EXCHANGE_SECONDS))});
    }
}

// Resumes where the last Poll stopped, as the bytes so far are kept in peer.received. Returns true
// only when the peer has nothing more to read yet and its deadline has not passed.
bool LinkInbox::Serve(Peer& peer, const std::function<void(const std::string&)>& receive) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(peer.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            peer.received.append(buffer, static_cast<size_t>(n));
            if (peer.received.size() > MAX_MESSAGE_BYTES) {
                Warn("a message of links too long is dropped");
                return false;
            }
            continue;
        }
        // No data for now, but the sender has not finished either; end of stream shows as n == 0
        // instead.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (SteadyClock::now() < peer.deadline) return true;
            Warn("a sender of links that never finished is dropped");
            return false;
        }
        if (n < 0) return false;
        break;  // the sender is done
    }
    std::vector<std::string> links;
    size_t start = 0;
    while (start < peer.received.size()) {
        size_t end = peer.received.find('\n', start);
        // The last link may lack its newline: "a\nb" gives the links a and b.
        if (end == std::string::npos) end = peer.received.size();
        std::string link = peer.received.substr(start, end - start);
        start = end + 1;
        if (link.empty()) continue;
        // One link too long or one too many rejects the whole message, and the sender gets no
        // answer.
        if (link.size() > MAX_LINK_BYTES || links.size() == MAX_LINKS) {
            Warn("a message of links beyond its bounds is dropped");
            return false;
        }
        links.push_back(std::move(link));
    }
    // The answer follows the callbacks, so Forward reports success only after receive has had
    // every link. The probe in Listen sends nothing and closes: no link is handed on, and
    // MSG_NOSIGNAL covers the answer to the closed socket.
    for (const auto& link : links) receive(link);
    ::send(peer.fd, ANSWER, std::strlen(ANSWER), MSG_NOSIGNAL);
    return false;
}

}  // namespace Kestrix
