// The game as `make play` runs it, in the real window (offscreen), played by clicks:
// the start-up on the game's own backend (the server library in this process over a
// SQLite file), the consent, the first-time round, the main menu, a city, the cards,
// a round, its results, the main menu again — then the window closed, the game
// started once more over the same files, and everything earned there again.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameInWindow.h"
#include "Offscreen.h"
#include "WindowPlayer.h"
#include "backend/BuildSettings.h"
#include "backend/StartupScene.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "server/Backend.h"
#include "support/HeadlessWorld.h"

namespace Kestrix {
namespace {

// What a player keeps from one start to the next.
struct Holdings {
    int level = 0, xp = 0, chips = 0, coins = 0, keys = 0;
    bool operator==(const Holdings&) const = default;
};

Holdings Held() {
    const UserData& p = Global::CurrentUserData();
    return {p.GetLevel(), p.GetXp(), p.GetChips(), p.GetCoins(), p.GetItemCount("key")};
}

std::ostream& operator<<(std::ostream& out, const Holdings& h) {
    return out << "level " << h.level << ", xp " << h.xp << ", chips " << h.chips << ", coins "
               << h.coins << ", keys " << h.keys;
}

class WindowStartup : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetSink(&log);
        std::filesystem::create_directories(folder.path / "data");
        backend = Server::Backend::StartLocal((folder.path / "kestrix.db").string(),
                                              KESTRIX_SOURCE_DIR "/content/static_data.json",
                                              Server::Durability::Normal);
        BuildSettings::BaseUrl = backend->BaseUrl();
        SdlWindow::Options shape;
        shape.software = true;
        shape.hidden = true;
        std::string error;
        window = SdlWindow::Open(shape, error);
        ASSERT_NE(window, nullptr) << error;
        SdlRenderer::Options look;
        look.artDir = KESTRIX_SOURCE_DIR "/content/art";
        look.fontFile = KESTRIX_FONT_FILE;
        renderer = std::make_unique<SdlRenderer>(window->Renderer(), look);
    }
    void TearDown() override {
        Quit();
        renderer.reset();
        window.reset();
        backend->Stop();
        BuildSettings::BaseUrl = BuildSettings::DEFAULT_BASE_URL;
        ProcessState::ResetAll();
    }

    // One start of the game over the player's files, as the window app makes it.
    void Start() {
        Testing::ResetProcessState();
        BuildSettings::BaseUrl = backend->BaseUrl();
        Testing::GameInWindow::Options options;
        options.dataDirectory = folder.path / "data";
        run = std::make_unique<Testing::GameInWindow>(*window, *renderer, std::move(options));
    }
    // The player closes the window; the game lets its last requests arrive, then ends.
    void Quit() {
        if (!run) return;
        Testing::GameInWindow::CloseWindow();
        EXPECT_FALSE(run->Session().Frame(Testing::WindowPlayer::FRAME));
        EXPECT_TRUE(run->Session().FinishPendingRequests(10)) << "the last saves were answered";
        run.reset();
        Testing::ResetProcessState();
    }
    // Frames (the network's answers arriving in between) until `done`. Each frame waits a
    // little for answers in flight, so that a busy machine's slower backend does not run
    // the game's time out before it has answered.
    bool Until(const std::function<bool()>& done, float seconds = 30) {
        return run->RunUntil(done, seconds, 2);
    }
    DialogScreenType OpenDialog() const { return run->OpenDialog(); }
    Testing::WindowPlayer& Player() { return run->Player(); }

    MemoryLogSink log;
    Testing::TemporaryFolder folder{"kestrix-window"};
    std::unique_ptr<Server::Backend> backend;
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<Testing::GameInWindow> run;
};

TEST_F(WindowStartup, APlayerStartsPlaysToTheSecondRoundQuitsAndFindsItAllAgain) {
    Start();
    // A new player: the consent, then the first-time round.
    ASSERT_TRUE(Until([&] { return OpenDialog() == DialogScreenType::AnalyticsConsent; }));
    Player().Shoot("window_startup_consent");
    ASSERT_TRUE(Player().AnswerDialog());
    ASSERT_TRUE(Until([&] { return OpenDialog() == DialogScreenType::TutorialWelcome; }));
    ASSERT_TRUE(Player().AnswerDialog());
    ASSERT_TRUE(Until([&] { return Player().On(KestrixScreenType::Game); }));
    ASSERT_TRUE(Player().PlayRoundAndResults()) << Player().failure;
    // The player's own round: the main menu, a city, two cards, the round, its results.
    const int chips = Global::CurrentUserData().GetChips();
    ASSERT_TRUE(Player().EnterRound(2, "window_startup")) << Player().failure;
    EXPECT_LT(Global::CurrentUserData().GetChips(), chips) << "the cards were paid for";
    ASSERT_TRUE(Player().PlayRoundAndResults()) << Player().failure;
    Player().Shoot("window_startup_back_at_the_main_menu");
    const Holdings earned = Held();
    EXPECT_GT(earned.xp, 0);
    Quit();

    // The same player again: signed in by the stored ids, with everything earned.
    log.Clear();
    Start();
    ASSERT_TRUE(Until([&] { return Global::CurrentUserData().IsDataLoaded(); }));
    EXPECT_EQ(Held(), earned);
    EXPECT_FALSE(log.Contains("[Session] Registering this device")) << "no second registration";
}

}  // namespace
}  // namespace Kestrix
