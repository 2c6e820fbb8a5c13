// How a run of the game is set up: the command line, then the settings from the
// defaults, the player's config file and the flags.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"

namespace Kestrix {
namespace {

namespace fs = std::filesystem;

std::optional<CommandLine> Parse(std::vector<std::string> args, std::string& error) {
    return CommandLine::Parse(args, error);
}

// The URL is the last argument in each row, so it also names the row in a failure. An accepted URL
// comes back ending in a slash, added if it was missing. Refused are another scheme, a missing
// host, a space, a query and a URL 9 bytes over the limit, and the error has to name the flag.
TEST(CommandLineTest, TheBackendIsChosenByAnHttpOrHttpsUrl) {
    struct Case {
        std::vector<std::string> args;
        std::string server;  // empty: refused
    };
    const Case cases[] = {
        {{"--server", "http://127.0.0.1:8080"}, "http://127.0.0.1:8080/"},
        {{"--server", "https://play.example/"}, "https://play.example/"},
        {{"--headless", "--start-only", "--server", "http://h/"}, "http://h/"},
        {{"--server", "ftp://h/"}, ""},
        {{"--server", "http://"}, ""},
        {{"--server", "http://h/ x"}, ""},
        {{"--server", "http://h/?data=1"}, ""},
        {{"--server", "http://h/" + std::string(MAX_SERVER_URL_BYTES, 'a')}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::string error;
        auto cl = Parse(c.args, error);
        if (c.server.empty()) {
            EXPECT_FALSE(cl);
            EXPECT_NE(error.find("--server"), std::string::npos) << error;
        } else {
            ASSERT_TRUE(cl) << error;
            EXPECT_EQ(cl->server, c.server);
        }
    }
}

// Bare links and those after --link end up in one list, in the order they were given.
TEST(CommandLineTest, ALinkOfTheGamesSchemeAsItStandsIsALinkToFollow) {
    std::string error;
    auto cl = Parse({"kestrix://spinforchips", "--link", "kestrix://visitstore"}, error);
    ASSERT_TRUE(cl) << error;
    EXPECT_EQ(cl->links,
              (std::vector<std::string>{"kestrix://spinforchips", "kestrix://visitstore"}));
    EXPECT_FALSE(Parse({"https://elsewhere/spinforchips"}, error)) << "only the game's own scheme";
}

TEST(CommandLineTest, APlayerIdentityBelongsToACareer) {
    std::string error;
    EXPECT_FALSE(Parse({"--player", "abc"}, error));
    // The message has to name the flag that is missing, not just the one refused.
    EXPECT_NE(error.find("--rounds"), std::string::npos) << error;
    EXPECT_TRUE(Parse({"--headless", "--autoplay", "--rounds", "2", "--player", "abc"}, error))
        << error;
}

// The player's XDG folders in a folder of the test's own.
class AppSettingsTest : public ::testing::Test {
  protected:
    AppSettingsTest() {
        // The process id keeps test processes running side by side out of each other's folder; the
        // removal clears what an earlier run with the same id may have left.
        home = fs::temp_directory_path() / ("kestrix-settings-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home / "config" / "kestrix");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* old = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty text, so the
            // destructor can restore either state.
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        Log::SetSink(&log);
    }
    ~AppSettingsTest() override {
        ProcessState::ResetAll();
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(home);
    }
    void WriteConfig(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the settings are read. Opening it replaces the previous config.
        std::ofstream(home / "config" / "kestrix" / "config.json") << text;
    }
    AppSettings From(std::vector<std::string> args) {
        std::string error;
        auto cl = CommandLine::Parse(args, error);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a refused command line
        // is recorded as a failure and default settings are read instead of an empty optional.
        EXPECT_TRUE(cl) << error;
        return AppSettings::From(cl.value_or(CommandLine{}));
    }

    fs::path home;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    MemoryLogSink log;
};

TEST_F(AppSettingsTest, DefaultsThenTheConfigFileThenTheFlags) {
    const AppSettings defaults = From({});
    EXPECT_EQ(defaults.serverUrl, "") << "the game's own backend";
    EXPECT_EQ(defaults.dataDirectory, home / "data" / "kestrix");
    // Stops the test here on a wrong count, since back() on an empty list would be undefined. The
    // player's file is listed although it has not been written yet.
    ASSERT_EQ(defaults.configFiles.size(), 2u);
    EXPECT_EQ(defaults.configFiles.back(), home / "config" / "kestrix" / "config.json")
        << "the player's file is read after the shipped one, so it wins";

    WriteConfig(R"({"server": "http://10.0.0.5:9000", "ads_enabled": true})");
    EXPECT_EQ(From({}).serverUrl, "http://10.0.0.5:9000/");
    // The config file written above is still in place, so this shows the flag winning over it. The
    // override's value is kept as text.
    const AppSettings flagged = From({"--server", "https://other/", "--config", "ads_delay=5"});
    EXPECT_EQ(flagged.serverUrl, "https://other/");
    EXPECT_EQ(flagged.configOverrides.at("ads_delay"), "5");
}

TEST_F(AppSettingsTest, AConfigFileThatCannotBeUsedLeavesTheOwnBackend) {
    struct Case {
        const char* name;
        const char* text;
        const char* logged;  // a line about it, or nullptr
    };
    // The rows are JSON cut off inside a string, an address without a scheme, and a number where a
    // text belongs.
    const Case cases[] = {
        {"damaged", "{\"server\": \"http://h", nullptr},  // reported by the remote configuration
        {"not a URL", R"({"server": "h:9000"})", "\"server\" is not an http or https URL"},
        {"not a text", R"({"server": 9000})", "\"server\" is not an http or https URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last two rows expect the same line, so without this the third could pass on what the
        // second logged.
        log.Clear();
        WriteConfig(c.text);
        EXPECT_EQ(From({}).serverUrl, "");
        // A row without an expected line checks only the URL; it does not demand silence in the
        // log.
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
}

}  // namespace
}  // namespace Kestrix
