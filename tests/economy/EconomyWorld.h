/*
 * Lets economy code run without any views: a test builds rows of game data, calls Load, runs the
 * code and then checks the profile and the dialogs that were asked for. Load has to come before
 * code that reads game data, and it also starts the profile afresh. The presenter answers each
 * dialog inside the call that shows it, so a whole chain of dialogs is over when the tested call
 * returns.
 */
#pragma once
// The economy's test world: a headless platform, a small store and slot machine of the
// tests' own, a loaded profile held by Global, and every catalogue dialog recorded and
// answered as the test says.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "backend/Global.h"
#include "backend/NotificationService.h"
#include "economy/EconomyDialogs.h"
#include "gamedata/GameDataManager.h"
#include "profile/UserData.h"
#include "support/HeadlessWorld.h"

namespace Kestrix::Testing {

// Without `tab` the item is listed under its own category. "chips_25" gets the display name
// "chips_25 name", which is what messages about it will contain.
inline Json StoreItem(const char* item, const char* category, const char* currency, int amount,
                      int price, double cost = 0, const char* tab = nullptr) {
    return {{"amount", amount},
            {"category", category},
            {"currency", currency},
            {"currency_amount", price},
            {"cost", cost},
            {"display_name", std::string(item) + " name"},
            {"image", "shop_screen/shop_20_chips.png"},
            {"item", item},
            {"store_category", tab ? tab : category}};
}

// The first weight's key has no number; the other two are `weight_2` and `weight_3`.
inline Json SlotRow(const char* id, const char* reward, int value, const char* symbol, double w1,
                    double w2, double w3, bool spinAgain = false) {
    return {{"id", id},
            {"reward_type", reward},
            {"reward_value", value},
            {"spin_again", spinAgain},
            {"symbol", symbol},
            {"weight", w1},
            {"weight_2", w2},
            {"weight_3", w3}};
}

inline Json EmptyData() {
    Json data = Json::object();
    // Every set is present, if empty, so a test fills in only the ones it needs.
    for (const char* set :
         {"Globals", "Achievements", "Achievements2", "ChestItems", "Cities", "CitiesNew",
          "Collections", "CollectionsNew", "CollectionItems", "FirstNames", "Gifts", "LastNames",
          "Levels", "PowerupWeights", "Powerups", "SlotMachine", "SocialBotDetails", "Store"})
        data[set] = Json::object();
    // Replaces the empty Globals set. Each global is wrapped in an object with a `value` key.
    data["Globals"] = {{"regen_seconds", {{"value", 600}}}};
    return data;
}

class EconomyWorld : public HeadlessWorldTest {
  protected:
    EconomyWorld() {
        EconomyDialogs::SetPresenter([this](DialogRequest request) {
            dialogs.push_back(request);
            // The answer is copied and removed before the action runs. If the action opens another
            // dialog, that one takes the next answer: with {true, false} the outer dialog is
            // accepted and the inner one cancelled.
            bool accept = answers.empty() ? request.AcceptByDefault : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            // Refers to this call's own copy of the request, so it stays valid even if a nested
            // dialog makes `dialogs` grow.
            auto& action = accept ? request.AcceptPressed : request.CancelPressed;
            if (action) action();
        });
        // The test and Global share one profile, so changes made on either side are seen by the
        // other.
        profile = std::make_shared<UserData>();
        Global::SetUserData(profile);
    }
    ~EconomyWorld() override {
        if (HasFailure())
            for (const auto& line : log.Lines()) std::cerr << line.text << "\n";
    }

    // Loads `data` as the game data and a fresh profile (chips and coins as given).
    void Load(const Json& data, int chips = 0, int coins = 0) {
        GameDataManager::Reset();
        GameDataManager::SetData(data);
        GameDataManager::GetData(nullptr);
        GameDataManager::GetGlobalsData();
        profile->Load(ValueMap());
        // AddChips takes a difference, so what the fresh profile already holds is subtracted:
        // starting from 50 with 20 wanted, it adds -30. Coins work the same way.
        profile->AddChips(chips - profile->GetChips());
        profile->AddCoins(coins - profile->GetCoins());
    }

    std::vector<DialogScreenType> DialogTypes() const {
        std::vector<DialogScreenType> types;
        for (const auto& d : dialogs) types.push_back(d.Type);
        return types;
    }

    std::shared_ptr<UserData> profile;
    std::vector<DialogRequest> dialogs;
    std::vector<bool> answers;  // the next dialogs' outcomes (accept = true); then defaults
};

}  // namespace Kestrix::Testing
