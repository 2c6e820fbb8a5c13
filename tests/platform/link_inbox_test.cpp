// The inbox of deep links: a later start hands its links to the running game in order; with
// no game listening it hears so; a socket left behind is replaced; a second game does not
// take the inbox over; messages beyond the bounds and folders others may enter are refused.
#include "platform/LinkInbox.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/HeadlessWorld.h"

namespace Kestrix::Testing {
namespace {

class LinkInboxTest : public HeadlessWorldTest {
  protected:
    LinkInboxTest() {
        char pattern[] = "/tmp/kestrix-links-XXXXXX";
        _root = ::mkdtemp(pattern);
        path = _root / "kestrix" / LinkInbox::SOCKET_NAME;
    }
    ~LinkInboxTest() override { std::filesystem::remove_all(_root); }

    // Forwards `links` on another thread while this one polls `inbox`; what arrived.
    std::vector<std::string> Exchange(LinkInbox& inbox, std::vector<std::string> links,
                                      bool& taken) {
        std::vector<std::string> received;
        auto sending =
            std::async(std::launch::async, [&] { return LinkInbox::Forward(path, links); });
        while (sending.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            inbox.Poll([&](const std::string& link) { received.push_back(link); });
        taken = sending.get();
        return received;
    }
    // Sends `text` as it is and closes the sending side; what the inbox passed on.
    std::vector<std::string> SendRaw(LinkInbox& inbox, const std::string& text) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        auto sending = std::async(std::launch::async, [&] {
            ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
            ::shutdown(fd, SHUT_WR);
        });
        sending.get();
        // Until the inbox has answered or hung up.
        std::vector<std::string> received;
        char answer[8];
        for (int i = 0; i < 2000; ++i) {
            inbox.Poll([&](const std::string& link) { received.push_back(link); });
            const ssize_t n = ::recv(fd, answer, sizeof answer, MSG_DONTWAIT);
            if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
        return received;
    }

    std::filesystem::path _root;
    std::filesystem::path path;
};

TEST_F(LinkInboxTest, ALaterStartHandsItsLinksToTheRunningGameInOrder) {
    LinkInbox inbox;
    ASSERT_TRUE(inbox.Listen(path));
    struct stat folder {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "the folder is the player's alone";
    bool taken = false;
    EXPECT_EQ(Exchange(inbox, {"kestrix://spinforchips", "kestrix://visitstore"}, taken),
              (std::vector<std::string>{"kestrix://spinforchips", "kestrix://visitstore"}));
    EXPECT_TRUE(taken);
}

TEST_F(LinkInboxTest, WithNoGameListeningTheLinkIsNotTakenAndALeftSocketIsReplaced) {
    EXPECT_FALSE(LinkInbox::Forward(path, {"kestrix://spinforchips"})) << "nothing there";
    {
        LinkInbox gone;
        ASSERT_TRUE(gone.Listen(path));
    }
    // A game killed before it could remove its socket leaves the file behind.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_FALSE(LinkInbox::Forward(path, {"kestrix://spinforchips"}));
    LinkInbox inbox;
    EXPECT_TRUE(inbox.Listen(path));
    bool taken = false;
    EXPECT_EQ(Exchange(inbox, {"kestrix://visitstore"}, taken).size(), 1u);
    EXPECT_TRUE(taken);
}

TEST_F(LinkInboxTest, ASecondGameDoesNotTakeTheInboxOver) {
    LinkInbox first, second;
    ASSERT_TRUE(first.Listen(path));
    EXPECT_FALSE(second.Listen(path));
    bool taken = false;
    EXPECT_EQ(Exchange(first, {"kestrix://visitstore"}, taken).size(), 1u);
    EXPECT_TRUE(taken) << "the first still listens";
}

TEST_F(LinkInboxTest, MessagesBeyondTheBoundsAreDroppedUnheard) {
    LinkInbox inbox;
    ASSERT_TRUE(inbox.Listen(path));
    std::string tooMany;
    for (size_t i = 0; i <= LinkInbox::MAX_LINKS; ++i) tooMany += "kestrix://visitstore\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a link too long", "kestrix://" + std::string(LinkInbox::MAX_LINK_BYTES, 'a') + "\n"},
        {"too many links", tooMany},
        {"a message too long",
         std::string(LinkInbox::MAX_LINKS * (LinkInbox::MAX_LINK_BYTES + 2), 'x')},
    };
    for (const auto& [name, text] : cases) EXPECT_TRUE(SendRaw(inbox, text).empty()) << name;
    EXPECT_EQ(SendRaw(inbox, "kestrix://spinforchips"),
              std::vector<std::string>{"kestrix://spinforchips"})
        << "a last line without its end still counts";
}

TEST_F(LinkInboxTest, AFolderOthersMayEnterIsRefused) {
    std::filesystem::create_directories(path.parent_path());
    ::chmod(path.parent_path().c_str(), 0755);
    LinkInbox inbox;
    EXPECT_FALSE(inbox.Listen(path));
    EXPECT_TRUE(log.Contains("is not a folder of this user alone"));
}

}  // namespace
}  // namespace Kestrix::Testing
