#pragma once
// AppEvent and UserProperty: the game's analytics. One operation per event, with the
// event's parameters in order; one setter per user property. Both only format and
// forward to the platform's analytics service: they hold no state, never fail towards
// the caller and never block. Without an analytics service nothing is sent.
//
// Parameter values are texts, 64-bit integers or reals; booleans travel as the texts
// "True" and "False".
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Kestrix {

class AppEvent {
  public:
    static constexpr const char* LOG_TAG = "AppEvent";

    // The analytics service's own names of its predefined events and parameters.
    struct Standard {
        static constexpr const char* LEVEL_UP = "level_up";
        static constexpr const char* EARN_VIRTUAL_CURRENCY = "earn_virtual_currency";
        static constexpr const char* SPEND_VIRTUAL_CURRENCY = "spend_virtual_currency";
        static constexpr const char* SELECT_CONTENT = "select_content";
        static constexpr const char* TUTORIAL_BEGIN = "tutorial_begin";
        static constexpr const char* TUTORIAL_COMPLETE = "tutorial_complete";
        static constexpr const char* UNLOCK_ACHIEVEMENT = "unlock_achievement";
        static constexpr const char* LEVEL = "level";
        static constexpr const char* VALUE = "value";
        static constexpr const char* VIRTUAL_CURRENCY_NAME = "virtual_currency_name";
        static constexpr const char* ITEM_NAME = "item_name";
        static constexpr const char* CONTENT_TYPE = "content_type";
        static constexpr const char* ACHIEVEMENT_ID = "achievement_id";
    };

    using Value = std::variant<std::string, int64_t, double>;
    using Parameters = std::vector<std::pair<std::string, Value>>;

    // The parameters of "round_completed", in their order.
    struct RoundCompletedParams {
        int64_t xpAwarded = 0, coinsAwarded = 0, score = 0, numberCards = 0, powerUpsUsed = 0,
                chestsDaubed = 0, coinsDaubed = 0, bingosClaimed = 0, squaresDaubed = 0;
        bool originator = false;
        int64_t round = 0;
        bool won = false, bot = false, rematch = false;
        std::string typeOfGame = "solo";
        bool socialBot = false;
    };

    static AppEvent& Instance();
    static const char* Bool(bool value) { return value ? "True" : "False"; }

    void AppUpdatedDialogPopped();
    void BingoCallMistakeMade();
    void BingoButtonHighlighted();
    void BuyNewSpinDialogAccepted();
    void BuyNewSpinDialogPopped();
    void CollectionUnlocked(const std::string& id);
    void EarnVirtualCurrency(const std::string& placement, const std::string& currencyName,
                             double value, const std::string& source);
    void FirstSquareHighlighted();
    void GameResigned();
    void InitializedZuApi();
    void ItemPurchased(const std::string& productCategory, int64_t productAmount, int64_t coinCost);
    void LevelLockReached(int64_t xp, bool updatedPrompted);
    void LevelUp(int64_t level, int64_t coins, int64_t chips, int64_t powerups);
    void NextBallMistakeMade();
    void NextButtonHighlighted();
    void OutOfChipsDialogPopped(int64_t numChipsLeft, int64_t level);
    void PowerBarHighlighted();
    void ReviewDialogAccepted();
    void ReviewDialogPopped();
    void RoundCompleted(const RoundCompletedParams& p);
    void SelectContent(const std::string& contentType, const std::string& contentId);
    void ShopPageViewed();
    void SlotsSpun(const std::string& reward);
    void SocialPageViewed();
    void SoloPageViewed();
    void SpendVirtualCurrency(const std::string& itemName, const std::string& currencyName,
                              double value);
    void StorePurchaseSaved(const std::string& productId, bool success);
    void StorePurchaseStarted(const std::string& productId);
    void TutorialBegin();
    void TutorialComplete();
    void UnlockAchievement(const std::string& achievementId);
    void UpdateAppDialogAccepted();
    void UpdateAppDialogPopped();
    void UpdatePrompted(int64_t xp);
    void UseTimeExtender(int64_t numExtends);
    void UserLoggedIn();
    // Rewarded advertisements (not sent by the current game flow).
    void RewardedAvailable(const std::string& placement, int64_t level);
    void RewardedCompleted(const std::string& placement, int64_t level);
    void RewardedFailed(const std::string& placement, int64_t level);
    void RewardedOptIn(const std::string& placement, int64_t level);
    void AdImpressionRewarded();

    // Sends `name` with `params` to the analytics service, if there is one.
    static void Send(const std::string& name, const Parameters& params = {});

  private:
    AppEvent() = default;
};

class UserProperty {
  public:
    static UserProperty& Instance();

    void SetChips(int64_t value) { Set("chips", value); }
    void SetCoins(int64_t value) { Set("coins", value); }
    void SetXp(int64_t value) { Set("xp", value); }
    void SetLevel(int64_t value) { Set("level", value); }
    void SetPowers(int64_t value) { Set("powers", value); }
    void SetElitePowers(int64_t value) { Set("elite_powers", value); }
    void SetKeys(int64_t value) { Set("keys", value); }
    void SetLanguage(const std::string& value);

  private:
    UserProperty() = default;
    static void Set(const char* name, int64_t value);
};

}  // namespace Kestrix
