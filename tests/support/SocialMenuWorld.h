#pragma once
// SocialMenuWorld: the headless game (shipped content, English texts, its screens and
// the social host) on the main menu, with a signed-in player "me" (Ada Lovelace) and
// a loaded new profile, talking to a scripted backend that keeps every saved object,
// answers the messages query with none and the random-user query with `randomUser`
// (none when unset).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "autoplay/HeadlessGame.h"
#include "backend/SimpleHttpClient.h"
#include "platform/Log.h"
#include "profile/UserData.h"
#include "social/Game.h"
#include "support/FakeHttpClient.h"
#include "ui/SocialMenu.h"

namespace Kestrix::Testing {

class SocialMenuTest : public ::testing::Test {
  protected:
    explicit SocialMenuTest(bool tablet = false);
    ~SocialMenuTest() override;

    UserData& Profile() const;
    SubMenu_Social& Menu() const { return *_menu; }
    // Frames of 1/60 s.
    void Advance(float seconds) { game->platform.Advance(seconds); }
    void Step() { game->platform.Step(); }
    // Taps the main menu's social tab (the sub-menu activates and refreshes).
    void OpenSocialTab();
    // Frames until every request has been answered and the dialogs have settled.
    void Settle();
    // Taps the centre of `node` as a finger would; false when nothing took it.
    bool Tap(const Node* node);
    // Taps the top dialog's button of that kind (after its panel has popped in).
    bool TapDialogButton(KestrixButtonType button);
    DialogScreenType TopDialog() const;

    // A game against `opponent` made as the new-game flow makes it, saved and listed
    // in the profile, with the scores of its current match's rounds (-1: not played) and the last
    // action `secondsAgo` before now. Whose turn follows from the scores.
    std::shared_ptr<Game> ListedGame(const std::string& opponent,
                                     std::array<std::array<int32_t, 2>, 3> scores,
                                     int64_t secondsAgo);

    template <class T>
    T* Find() const {
        auto found = game->platform.scene.Root().GetComponentsInChildren<T>();
        return found.empty() ? nullptr : found.front();
    }

    MemoryLogSink log;
    std::unique_ptr<HeadlessGame> game;
    std::unique_ptr<FakeHttpClient> http;
    std::unique_ptr<SimpleHttpClient> simpleHttp;
    std::map<std::string, ValueMap> stored;  // saved objects' data by id
    std::optional<ValueMap> randomUser;      // the wire object the query answers
    int messageQueries = 0, randomQueries = 0;
    bool answerRandomQueries = true;  // false: the query stays unanswered

  private:
    SubMenu_Social* _menu = nullptr;
    int _ids = 0;
};

}  // namespace Kestrix::Testing
