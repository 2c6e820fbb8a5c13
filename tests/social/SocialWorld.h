#pragma once
// SocialWorld: the backend client on a scripted transport that stores every saved
// object under an id of its own (so saves succeed), the shipped content (cities,
// globals, the simulated opponents' details), the English strings, a signed-in user
// "me" named Ada Lovelace and a SocialHost that records what the social rules ask of
// the profile and the notification service.
#include <memory>
#include <string>
#include <vector>

#include "backend/Session.h"
#include "backend/TransactionManager.h"
#include "base/ValueJson.h"
#include "gamedata/GameDataManager.h"
#include "social/Game.h"
#include "social/SocialHost.h"
#include "support/BackendWorld.h"
#include "ui/Localization.h"

namespace Kestrix::Testing {

class RecordingHost : public SocialHost {
  public:
    struct Notification {
        std::string id, body;
        int64_t time = 0;
    };
    bool HasUnlockedCity(const std::string& name) const override {
        return lockedCity.empty() || name != lockedCity;
    }
    std::vector<BotGame>& BotGames() override { return botGames; }
    void AddGame(const std::shared_ptr<Game>& game) override { games.push_back(game); }
    void SaveProfile() override { ++profileSaves; }
    void SettleTurnFee() override { ++feesSettled; }
    void ScheduleNotification(const std::string& id, const std::string& body,
                              int64_t time) override {
        notifications.push_back({id, body, time});
    }
    void FindRandomUser(RandomUserCallback callback) override { callback(randomUser); }

    std::string lockedCity;
    std::vector<BotGame> botGames;
    std::vector<std::shared_ptr<Game>> games;
    int profileSaves = 0;
    int feesSettled = 0;
    std::vector<Notification> notifications;
    std::optional<SocialBotUser> randomUser;
};

class SocialWorldTest : public BackendWorldTest {
  protected:
    SocialWorldTest() {
        UseEndpoint();
        const std::string root = KESTRIX_SOURCE_DIR;
        GameDataManager::LoadFromFile(root + "/content/static_data.json", nullptr);
        localization.Load(root + "/content/strings", "en");
        auto me = std::make_shared<ObjectBase>("_ZUAppUser");
        me->Id = "me";
        me->Internal.Set("user", Value(ValueMap{{"first_name", "Ada"}, {"last_name", "Lovelace"}}));
        Session::CurrentUser = me;
        SocialHost::Install(&host);
        http.SetHandler([this](const HttpRequest& request) {
            ValueMap params = RequestParams(request);
            std::string id = "obj" + std::to_string(++savedObjects);
            if (const Value* given = params.Find("id"); given && given->IsText())
                id = given->AsText();
            if (request.url.find("object.set") != std::string::npos) {
                if (const Value* data = params.Find("data"); data && data->IsMap())
                    stored[id] = data->AsMap();
                ++saveRequests;
            }
            return Ok(Envelope(Value(ValueMap{{"id", id}})));
        });
    }
    ~SocialWorldTest() override { SocialHost::Install(nullptr); }

    // Frames until every request has been answered.
    void Settle() {
        RunUntil([this] { return http.PendingCount() == 0; }, 50);
        platform.Step();
        platform.Step();
    }

    // Replaces one global of the loaded content.
    void SetGlobal(const char* key, Value value) {
        ValueMap data = GameDataManager::Data();
        data.Find("Globals")->AsMap().Set(key, Value(ValueMap{{"value", std::move(value)}}));
        GameDataManager::SetData(std::move(data));
        GameDataManager::GetGlobalsData();
    }

    // A listed game against a simulated opponent named Bob.
    std::shared_ptr<Game> NewGame() {
        SocialBotUser bob = SocialBotUser::Make("Bob", "", 0, 0, 12, 0);
        return Game::Create(bob);
    }

    RecordingHost host;
    Localization localization;
    int savedObjects = 0;
    int saveRequests = 0;
    std::map<std::string, ValueMap> stored;
};

}  // namespace Kestrix::Testing
