/*
 * Runs GameDataManager::LoadFromCloud against canned HTTP answers and checks the requests, the log
 * and the parsed result. Configure() builds the shared Config that Load() starts from, so it has
 * to come first; Load() counts the callbacks. The static data may be a reference that is fetched,
 * a blob already present in the configuration, or something from which no object can be made. The
 * last test goes through the whole start-up instead, where Api::Init obtains the configuration
 * itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "backend/Api.h"
#include "backend/BuildSettings.h"
#include "base/ValueJson.h"
#include "gamedata/GameDataManager.h"
#include "profile/Config.h"
#include "profile/StaticObject.h"
#include "support/BackendWorld.h"

namespace Kestrix {
namespace {

using Testing::BackendWorldTest;
using Testing::Envelope;
using Testing::WireObject;

// Holds two sets and no "Achievements". The parse reads Globals, stops at the missing set and
// never reaches FirstNames, which the tests below rely on.
ValueMap StaticContent() {
    return ParseJson(R"({"Globals": {"minimum_app_version": {"value": 55}},
        "FirstNames": {"f1": {"id": "f1", "name": "Ada"}}})")
        ->AsMap();
}

class LoadFromCloud : public BackendWorldTest {
  protected:
    LoadFromCloud() { UseEndpoint(); }
    // Makes the shared configuration, with `staticData` under "static_data".
    void Configure(Value staticData) {
        ValueMap wire = WireObject(Config::CLASS_NAME, "cfg", {});
        wire.Set("internal", Value(ValueMap{{"static_data", std::move(staticData)}}));
        // The map goes through the general object factory, as a server answer would, and the cast
        // leaves SharedInstance null if the result is not a Config.
        Config::SharedInstance =
            std::dynamic_pointer_cast<Config>(ObjectBase::UpdateOrCreateObject(Value(wire)));
    }
    void Load() {
        GameDataManager::LoadFromCloud([this] { ++callbacks; });
    }
    // A count and not a flag, so that a callback that runs twice fails the tests as well.
    int callbacks = 0;
};

TEST_F(LoadFromCloud, ReferenceIsFetchedThenParsed) {
    Configure(Value(
        ValueMap{{"id", "sd"}, {"className", StaticObject::CLASS_NAME}, {"type", "Reference"}}));
    Load();
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_NE(http.LastRequest().url.find("object.get"), std::string::npos);
    // The reference carries only an id and a class, so the callback has to wait for the content;
    // it runs once the answer below is delivered.
    EXPECT_EQ(callbacks, 0);
    http.AnswerBody(Envelope(Value(WireObject(StaticObject::CLASS_NAME, "sd", StaticContent()))));
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(log.Contains("[GameDataManager] *** LoadFromCloud ***"));
    EXPECT_TRUE(log.Contains("[GameDataManager] *** LoadFromCloud Got Data *** 2"));
    EXPECT_EQ(GameDataManager::GetGlobal<int>("minimum_app_version"), 55);
    // Ends at the first missing set, and still calls back.
    EXPECT_TRUE(log.Contains("The given key 'Achievements' was not present in the dictionary."));
}

// With the type "Blob" the content travels inside the configuration, so parsing finishes and the
// callback runs before Load() returns.
TEST_F(LoadFromCloud, BlobNeedsNoRequest) {
    ValueMap blob = WireObject(StaticObject::CLASS_NAME, "sd", StaticContent());
    blob.Set("type", "Blob");
    Configure(Value(blob));
    Load();
    EXPECT_TRUE(http.requests.empty());
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(GameDataManager::IsDataLoaded(GameDataLoadedFlag::GlobalsLoaded));
}

TEST_F(LoadFromCloud, NoStaticDataObjectStillCallsBack) {
    struct Case {
        const char* name;
        std::optional<Value> staticData;
        bool convertLine;
    };
    // Without a configuration there is nothing to convert, so that line is absent. In the other
    // cases the entry exists but gives no StaticObject: it is plain text, names the Config class,
    // or names an unknown class.
    const Case cases[] = {
        {"no configuration", std::nullopt, false},
        {"not a map", Value("sd"), true},
        {"another class",
         Value(ValueMap{{"id", "c"}, {"className", Config::CLASS_NAME}, {"type", "Reference"}}),
         true},
        {"unknown class",
         Value(ValueMap{{"id", "c"}, {"className", "Nope"}, {"type", "Reference"}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        callbacks = 0;
        // The instance outlives a case, so it is dropped first; the case without staticData then
        // finds no configuration at all.
        Config::SharedInstance.reset();
        if (c.staticData) Configure(*c.staticData);
        Load();
        EXPECT_EQ(callbacks, 1);
        EXPECT_TRUE(log.Contains("ERROR: Static data object not created!"));
        EXPECT_EQ(log.Contains("Config: Unable to convert static data to dictionary "),
                  c.convertLine);
        EXPECT_TRUE(http.requests.empty());
    }
}

TEST_F(LoadFromCloud, StartUpChainFromApiInitToParsedData) {
    BuildSettings::BaseUrl = BASE_URL;
    // Answers config.get with a configuration that refers to the static data, and any other
    // request with the static data object itself.
    http.SetHandler([](const HttpRequest& request) {
        if (request.url.find("config.get") != std::string::npos) {
            ValueMap config = WireObject(Config::CLASS_NAME, "cfg", {});
            config.Set("internal",
                       Value(ValueMap{
                           {"api_available", "true"},
                           {"api_min_version", "1.2"},
                           {"static_data", Value(ValueMap{{"id", "sd"},
                                                          {"className", StaticObject::CLASS_NAME},
                                                          {"type", "Reference"}})}}));
            return Testing::Ok(Envelope(Value(config)));
        }
        return Testing::Ok(
            Envelope(Value(WireObject(StaticObject::CLASS_NAME, "sd", StaticContent()))));
    });
    Api::Instance().Init(APP_ID, [this] { Load(); });
    EXPECT_TRUE(RunUntil([this] { return callbacks == 1; }));
    EXPECT_EQ(GameDataManager::GetFirstNames().size(), 0u);  // parse ended before FirstNames
    EXPECT_EQ(GameDataManager::GetGlobal<int>("minimum_app_version"), 55);
    // One request for the configuration and one for the object it refers to.
    EXPECT_EQ(http.requests.size(), 2u);
    // BaseUrl is static and would carry over into later tests. The checks above are EXPECT, not
    // ASSERT, so a failed one still lets this line run.
    BuildSettings::BaseUrl = BuildSettings::DEFAULT_BASE_URL;
}

}  // namespace
}  // namespace Kestrix
