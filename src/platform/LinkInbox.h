#pragma once
// LinkInbox: deep links handed from a second start of the game to the one already running.
// The running game listens on a Unix-domain socket in the player's runtime folder; a start
// with a link (the desktop runs "kestrix URL" for a link opened in a browser) first offers
// the link there and, when a game takes it, ends at once.
//
// The exchange: the links, one per line, then the end of the sending side; the running game
// answers "ok\n" once it has them. Only the player's own processes are heard (the socket
// lives in a folder only the player may enter, and the peer's user id is checked). Every
// exchange is bounded: at most MAX_LINKS links of at most MAX_LINK_BYTES each, finished
// within EXCHANGE_SECONDS; a peer that exceeds a bound is dropped unheard.
//
// Main thread only (Poll never blocks).
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Kestrix {

class LinkInbox {
  public:
    static constexpr const char* LOG_TAG = "[LinkInbox]";
    static constexpr size_t MAX_LINKS = 8;
    static constexpr size_t MAX_LINK_BYTES = 2048;
    static constexpr double EXCHANGE_SECONDS = 2.0;
    static constexpr size_t MAX_PEERS = 8;  // exchanges under way at once
    static constexpr const char* SOCKET_NAME = "links.sock";

    // The socket's place: $XDG_RUNTIME_DIR/kestrix/links.sock, else
    // /tmp/kestrix-<uid>/links.sock. Not created here.
    static std::filesystem::path DefaultPath();

    // Hands `links` to the game listening at `path`; true once it has taken them, false when
    // no game listens there (or it did not answer within EXCHANGE_SECONDS).
    static bool Forward(const std::filesystem::path& path, const std::vector<std::string>& links);

    LinkInbox() = default;
    ~LinkInbox();
    LinkInbox(const LinkInbox&) = delete;
    LinkInbox& operator=(const LinkInbox&) = delete;

    // Listens at `path`: its folder is made (for the player alone) if missing, and a socket
    // left behind by a game that is gone is replaced. False (with a log line) when the folder
    // is not the player's alone, another game listens there already, or the socket cannot be
    // made.
    bool Listen(const std::filesystem::path& path);
    bool Listening() const { return _listener >= 0; }
    // Takes what has arrived without waiting; each link that came goes to `receive`.
    void Poll(const std::function<void(const std::string& link)>& receive);

  private:
    struct Peer {
        int fd = -1;
        std::string received;
        std::chrono::steady_clock::time_point deadline;
    };
    void Accept();
    // False when the peer is done (answered or dropped).
    bool Serve(Peer& peer, const std::function<void(const std::string&)>& receive);

    int _listener = -1;
    std::filesystem::path _path;
    std::vector<Peer> _peers;
};

}  // namespace Kestrix
