/*
 * Turns game events into named analytics records with fixed parameter keys and passes them to the
 * AnalyticsService. The event methods are thin: each picks a name and its parameters and calls
 * Send, which builds the JSON and logs it. User properties go to the same service directly,
 * without JSON. When no service exists, events and properties are dropped and not kept for later.
 */
#include "base/AppEvent.h"

#include <nlohmann/json.hpp>

#include "platform/AnalyticsService.h"

namespace Kestrix {

// The one instance is a function-local static, built on the first call.
AppEvent& AppEvent::Instance() {
    static AppEvent instance;
    return instance;
}

// The service is looked up on each call, so events begin to flow as soon as one exists. No JSON is
// built without it.
void AppEvent::Send(const std::string& name, const Parameters& params) {
    AnalyticsService* service = AnalyticsService::TryInstance();
    if (!service) return;
    // Started explicitly as an object, so an event without parameters is logged with {} and not
    // with null.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params) {
        // The visit stores each value with the type it holds, so numbers stay JSON numbers and
        // texts stay strings. `key` is a structured binding, which C++17 does not let a lambda
        // capture by name, hence the alias `k`.
        std::visit([&json, &k = key](const auto& v) { json[k] = v; }, value);
    }
    // Going through text turns the ordered JSON into the library's default type, which sorts its
    // keys. It also sets limits on the values: dump throws on a text that is not valid UTF-8, and
    // a double that is NaN or infinite arrives as null.
    service->LogEvent(name, nlohmann::json::parse(json.dump()));
}

namespace {
using S = AppEvent::Standard;
}

void AppEvent::AppUpdatedDialogPopped() {
    Send("app_updated_dialog_popped");
}
void AppEvent::BingoCallMistakeMade() {
    Send("bingo_call_mistake_made");
}
void AppEvent::BingoButtonHighlighted() {
    Send("bingo_button_highlighted");
}
void AppEvent::BuyNewSpinDialogAccepted() {
    Send("buy_new_spin_dialog_accepted");
}
void AppEvent::BuyNewSpinDialogPopped() {
    Send("buy_new_spin_dialog_popped");
}
void AppEvent::CollectionUnlocked(const std::string& id) {
    Send("collection_unlocked", {{"id", id}});
}
// Keys from Standard are mixed with the literal keys "placement" and "source". The amount is a
// double here and in SpendVirtualCurrency, whereas ItemPurchased sends whole numbers.
void AppEvent::EarnVirtualCurrency(const std::string& placement, const std::string& currencyName,
                                   double value, const std::string& source) {
    Send(S::EARN_VIRTUAL_CURRENCY, {{"placement", placement},
                                    {S::VIRTUAL_CURRENCY_NAME, currencyName},
                                    {S::VALUE, value},
                                    {"source", source}});
}
void AppEvent::FirstSquareHighlighted() {
    Send("first_square_highlighted");
}
void AppEvent::GameResigned() {
    Send("game_resigned");
}
void AppEvent::InitializedZuApi() {
    Send("initialized_zu_api");
}
void AppEvent::ItemPurchased(const std::string& productCategory, int64_t productAmount,
                             int64_t coinCost) {
    Send("item_purchased", {{"product_category", productCategory},
                            {"product_amount", productAmount},
                            {"coin_cost", coinCost}});
}
// Uses the same two keys as UpdatePrompted, but here the caller decides the flag. Flags go through
// Bool before they are stored, as in the other events of this class.
void AppEvent::LevelLockReached(int64_t xp, bool updatedPrompted) {
    Send("level_lock_reached", {{"xp", xp}, {"updated_prompted", Bool(updatedPrompted)}});
}
void AppEvent::LevelUp(int64_t level, int64_t coins, int64_t chips, int64_t powerups) {
    Send(S::LEVEL_UP,
         {{S::LEVEL, level}, {"coins", coins}, {"chips", chips}, {"powerups", powerups}});
}
void AppEvent::NextBallMistakeMade() {
    Send("next_ball_mistake_made");
}
void AppEvent::NextButtonHighlighted() {
    Send("next_button_highlighted");
}
void AppEvent::OutOfChipsDialogPopped(int64_t numChipsLeft, int64_t level) {
    Send("out_of_chips_dialog_popped", {{"num_chips_left", numChipsLeft}, {S::LEVEL, level}});
}
void AppEvent::PowerBarHighlighted() {
    Send("power_bar_highlighted");
}
void AppEvent::ReviewDialogAccepted() {
    Send("review_dialog_accepted");
}
void AppEvent::ReviewDialogPopped() {
    Send("review_dialog_popped");
}
// The keys are written out by hand and do not follow the field names, so renaming a field of the
// struct leaves the logged key unchanged. A new field is not logged until it gets a line here.
void AppEvent::RoundCompleted(const RoundCompletedParams& p) {
    Send("round_completed", {{"xp_awarded", p.xpAwarded},
                             {"coins_awarded", p.coinsAwarded},
                             {"score", p.score},
                             {"number_cards", p.numberCards},
                             {"power_ups_used", p.powerUpsUsed},
                             {"chests_daubed", p.chestsDaubed},
                             {"coins_daubed", p.coinsDaubed},
                             {"bingos_claimed", p.bingosClaimed},
                             {"squares_daubed", p.squaresDaubed},
                             {"originator", Bool(p.originator)},
                             {"round", p.round},
                             {"won", Bool(p.won)},
                             {"bot", Bool(p.bot)},
                             {"rematch", Bool(p.rematch)},
                             {"type_of_game", p.typeOfGame},
                             {"social_bot", Bool(p.socialBot)}});
}
void AppEvent::SelectContent(const std::string& contentType, const std::string& contentId) {
    Send(S::SELECT_CONTENT, {{S::CONTENT_TYPE, contentType}, {"content_id", contentId}});
}
void AppEvent::ShopPageViewed() {
    Send("shop_page_viewed");
}
void AppEvent::SlotsSpun(const std::string& reward) {
    Send("slots_spun", {{"reward", reward}});
}
void AppEvent::SocialPageViewed() {
    Send("social_page_viewed");
}
void AppEvent::SoloPageViewed() {
    Send("solo_page_viewed");
}
// The item name is sent twice, under the standard key and under "product_name", so a change to one
// has to consider the other. Unlike EarnVirtualCurrency it takes no placement or source.
void AppEvent::SpendVirtualCurrency(const std::string& itemName, const std::string& currencyName,
                                    double value) {
    Send(S::SPEND_VIRTUAL_CURRENCY, {{S::ITEM_NAME, itemName},
                                     {"product_name", itemName},
                                     {S::VIRTUAL_CURRENCY_NAME, currencyName},
                                     {S::VALUE, value}});
}
void AppEvent::StorePurchaseSaved(const std::string& productId, bool success) {
    Send("store_purchase_saved", {{"product_id", productId}, {"success", Bool(success)}});
}
void AppEvent::StorePurchaseStarted(const std::string& productId) {
    Send("store_purchase_started", {{"product_id", productId}});
}
void AppEvent::TutorialBegin() {
    Send(S::TUTORIAL_BEGIN);
}
void AppEvent::TutorialComplete() {
    Send(S::TUTORIAL_COMPLETE);
}
// The id also serves as the "name" parameter; no separate display name is passed in.
void AppEvent::UnlockAchievement(const std::string& achievementId) {
    Send(S::UNLOCK_ACHIEVEMENT, {{S::ACHIEVEMENT_ID, achievementId}, {"name", achievementId}});
}
void AppEvent::UpdateAppDialogAccepted() {
    Send("update_app_dialog_accepted");
}
void AppEvent::UpdateAppDialogPopped() {
    Send("update_app_dialog_popped");
}
// The flag is fixed to true, because this event is itself the prompt; only `xp` varies.
void AppEvent::UpdatePrompted(int64_t xp) {
    Send("update_prompted", {{"xp", xp}, {"updated_prompted", Bool(true)}});
}
void AppEvent::UseTimeExtender(int64_t numExtends) {
    Send("use_time_extender", {{"num_extends", numExtends}});
}
void AppEvent::UserLoggedIn() {
    Send("user_logged_in");
}
// The four rewarded events that follow share the parameters `placement` and `level`, so they can
// be compared by placement; AdImpressionRewarded carries neither.
void AppEvent::RewardedAvailable(const std::string& placement, int64_t level) {
    Send("rewarded_available", {{"placement", placement}, {S::LEVEL, level}});
}
void AppEvent::RewardedCompleted(const std::string& placement, int64_t level) {
    Send("rewarded_completed", {{"placement", placement}, {S::LEVEL, level}});
}
void AppEvent::RewardedFailed(const std::string& placement, int64_t level) {
    Send("rewarded_failed", {{"placement", placement}, {S::LEVEL, level}});
}
void AppEvent::RewardedOptIn(const std::string& placement, int64_t level) {
    Send("rewarded_opt_in", {{"placement", placement}, {S::LEVEL, level}});
}
void AppEvent::AdImpressionRewarded() {
    Send("ad_impression_rewarded");
}

UserProperty& UserProperty::Instance() {
    static UserProperty instance;
    return instance;
}

// Numbers are sent as decimal text, so 42 becomes "42". A value set while there is no service is
// lost and has to be set again later.
void UserProperty::Set(const char* name, int64_t value) {
    if (AnalyticsService* service = AnalyticsService::TryInstance())
        service->SetUserProperty(name, std::to_string(value));
}

// The text is passed on unchanged under the fixed name "language", with no check of its form.
void UserProperty::SetLanguage(const std::string& value) {
    if (AnalyticsService* service = AnalyticsService::TryInstance())
        service->SetUserProperty("language", value);
}

}  // namespace Kestrix
