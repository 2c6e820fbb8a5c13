/*
 * Signs a player in against an in-process backend and leaves the game on the main menu. Requests
 * reach the fake client, whose handler answers on a later frame from the fixture's fields, so a
 * test sets randomUser beforehand and reads the stored objects and query counters afterwards.
 * Settle drives frames until that traffic has drained; the constructor and ListedGame both rely on
 * it. The player is put in the session before the round is installed and the main menu shown.
 */
#include "support/SocialMenuWorld.h"

#include <iostream>

#include "backend/Api.h"
#include "backend/Global.h"
#include "backend/Session.h"
#include "backend/TransactionManager.h"
#include "base/ValueJson.h"
#include "platform/Clock.h"
#include "platform/ProcessState.h"
#include "profile/AppUser.h"
#include "profile/ObjectBase.h"
#include "profile/UserData.h"
#include "support/BackendWorld.h"
#include "support/HeadlessWorld.h"
#include "ui/DialogScreenManager.h"
#include "ui/MainMenu.h"
#include "ui/PopupManager.h"
#include "ui/ScreenManager.h"

namespace Kestrix::Testing {
namespace {

HeadlessGame::Options GameOptions(bool tablet) {
    HeadlessGame::Options options;
    options.platform.tablet = tablet;
    options.contentFile = std::string(KESTRIX_SOURCE_DIR) + "/content/static_data.json";
    options.stringsDir = std::string(KESTRIX_SOURCE_DIR) + "/content/strings";
    options.installRound = false;  // after the player has signed in
    return options;
}

// Matches the service name anywhere in the URL, so the host and version in front of it do not
// matter.
bool Has(const HttpRequest& request, const char* service) {
    return request.url.find(service) != std::string::npos;
}

}  // namespace

SocialMenuTest::SocialMenuTest(bool tablet) {
    Log::SetSink(&log);
    ResetProcessState();
    game = std::make_unique<HeadlessGame>(GameOptions(tablet));
    game->platform.clock.Set(2'000'000'000);
    http = std::make_unique<FakeHttpClient>();
    simpleHttp = std::make_unique<SimpleHttpClient>();
    ObjectBase::RegisterClasses();
    Api::ApplicationId = "123456789012345678";
    TransactionManager::Endpoint =
        std::string("http://backend.test/") + TransactionManager::API_VERSION + "/";
    http->SetHandler([this](const HttpRequest& request) {
        ValueMap params = RequestParams(request);
        if (Has(request, "message.get")) {
            ++messageQueries;
            return Ok(Envelope(Value(ValueMap{{"messages", Value(ValueMap())}})));
        }
        if (Has(request, "object.query")) {
            ++randomQueries;
            // A refusal is still a reply, with status 200 and an error in the body, so the request
            // does not stay pending and hold up Settle.
            if (!answerRandomQueries)
                return Ok(R"({"error":5,"time":1,"data":null,"message":"no answer"})");
            ValueMap found;
            // The wire object needs a text "id", which becomes its key in the answer. With
            // randomUser unset the map stays empty.
            if (randomUser) found.Set(randomUser->Find("id")->AsText(), Value(*randomUser));
            return Ok(Envelope(Value(std::move(found))));
        }
        // The counter moves for each request that gets this far, even one that brings its own id,
        // so generated ids can skip: a first request with an id and a second without one give the
        // second "obj2".
        std::string id = "obj" + std::to_string(++_ids);
        if (const Value* given = params.Find("id"); given && given->IsText()) id = given->AsText();
        if (Has(request, "object.set")) {
            if (const Value* data = params.Find("data"); data && data->IsMap())
                stored[id] = data->AsMap();
        }
        return Ok(Envelope(Value(ValueMap{{"id", id}})));
    });

    ValueMap wire = WireObject(AppUser::CLASS_NAME, "me", ValueMap{});
    wire.Set("internal", Value(ValueMap{{"user", Value(ValueMap{{"first_name", "Ada"},
                                                                {"last_name", "Lovelace"}})}}));
    auto me = std::dynamic_pointer_cast<AppUser>(ObjectBase::UpdateOrCreateObject(Value(wire)));
    Session::CurrentUser = me;
    Global::SetAppUser(me);
    UserData& profile = Profile();
    profile.Load(ValueMap{});
    profile.Id = "profile";
    // A player who has seen the one-time reminders and owns power-ups and keys.
    profile.SetSeenFlag("start_game_powerup_reminder");
    profile.SetSeenFlag("start_game_keys_reminder");
    profile.AddChips(100);
    profile.SetSeenFlag("finishedFTUI");
    profile.SetSeenFlag("card_wheel_tutorial_dialog");
    profile.SetSeenFlag("blackout_tutorial_dialog");
    game->InstallRound();
    game->screens.ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromLeft);
    Advance(1);
    Settle();
    // Menu() dereferences this pointer, so it is looked up once the main menu is shown and its
    // requests have settled.
    _menu = Find<SubMenu_Social>();
}

void SocialMenuTest::OpenSocialTab() {
    MainMenu* menu = Find<MainMenu>();
    Node* tab = menu ? menu->GetNode().Find("Tabs/Tab_social") : nullptr;
    EXPECT_TRUE(Tap(tab)) << "the social tab";
}

SocialMenuTest::~SocialMenuTest() {
    // The log goes to memory, so a failed test prints it here, before the fixture is gone.
    if (HasFailure()) {
        for (const auto& line : log.Lines()) std::cerr << line.text << "\n";
    }
    // Taken down in the reverse of the order they were built, with the process state emptied last.
    simpleHttp.reset();
    http.reset();
    game.reset();
    ProcessState::ResetAll();
}

UserData& SocialMenuTest::Profile() const {
    return Global::CurrentUserData();
}

void SocialMenuTest::Settle() {
    // At least 32 frames run even when nothing is pending, because i must pass 30. At most 600
    // run, ten seconds of game time, and then it returns even if traffic is left.
    for (int i = 0; i < 600; ++i) {
        Step();
        if (http->PendingCount() == 0 && TransactionManager::Instance().QueueLength() == 0 &&
            !TransactionManager::Instance().CurrentTransaction() && i > 30)
            break;
    }
}

bool SocialMenuTest::Tap(const Node* node) {
    return node && node->ActiveInHierarchy() && game->platform.scene.TapNode(*node);
}

bool SocialMenuTest::TapDialogButton(KestrixButtonType button) {
    DialogScreen* top = game->dialogs.GetActiveDialog();
    if (!top) return false;
    Advance(0.5f);  // its panel pops in
    return Tap(top->ButtonNode(button));
}

DialogScreenType SocialMenuTest::TopDialog() const {
    DialogScreen* top = game->dialogs.GetActiveDialog();
    return top ? top->Type : DialogScreenType::None;
}

std::shared_ptr<Game> SocialMenuTest::ListedGame(const std::string& opponent,
                                                 std::array<std::array<int32_t, 2>, 3> scores,
                                                 int64_t secondsAgo) {
    auto made = Game::Create(SocialBotUser::Make(opponent, "", 0, 0, 12, 1));
    const int64_t at = DateUtil::GetUTCTimeStampInSeconds() - secondsAgo;
    // Counts the scores already played. With rounds {5, 7}, {3, -1} and {-1, -1} it is 3, and 3 %
    // 2 = 1 gives the turn to the opponent.
    int32_t recorded = 0;
    for (size_t i = 0; i < 3; ++i) {
        Round& round = made->CurrentMatch.Rounds[i];
        round.Scores = scores[i];
        for (size_t side = 0; side < 2; ++side) {
            if (round.Scores[side] != Round::NOT_PLAYED) {
                round.ActionTimes[side] = at;
                ++recorded;
            }
        }
    }
    // The creator plays first: an even count of scores is the player's turn.
    made->ActivePlayer = made->IsMatchComplete() ? Game::BOTH_PLAYERS : recorded % 2;
    made->BotUpdate = 1'000'000;  // the opponent waits unless a test says otherwise
    made->Save(nullptr);          // stored, so it is a game of the backend's, not a reference
    // The save is answered with an id during these frames, so the game is listed in the profile
    // after the backend has replied.
    Settle();
    Profile().AddGame(made);
    return made;
}

}  // namespace Kestrix::Testing
