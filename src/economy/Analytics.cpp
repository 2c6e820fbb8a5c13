/*
 * Gives each player action an event name and a parameter map and funnels it through Send, so a
 * real service would be connected in that one place. The result of Send goes back unchanged to the
 * caller, which can tell from it whether the event left the game.
 */
#include "economy/Analytics.h"

#include "platform/Log.h"

namespace Kestrix {

bool Analytics::Send(const std::string& event, const Parameters& /*parameters*/) {
    // All events share this one key; the message itself carries the event's name.
    Log::Once(LogLevel::Warning, "analytics-unavailable",
              "[Analytics] No analytics service is available; event " + event + " not sent");
    return false;
}

bool Analytics::RoundCompleted(const Parameters& parameters) {
    return Send("RoundCompleted", parameters);
}

bool Analytics::SelectContent(const std::string& contentType, const std::string& itemId) {
    return Send("SelectContent", {{"contentType", contentType}, {"itemId", itemId}});
}

bool Analytics::UseTimeExtender(int numTimeExtenderUsed) {
    // The braces widen the int without narrowing and name the integer alternative, since Value can
    // also hold a bool.
    return Send("UseTimeExtender", {{"numTimeExtenderUsed", int64_t{numTimeExtenderUsed}}});
}

bool Analytics::TutorialBegin() {
    return Send("tutorial_begin", {});
}

bool Analytics::TutorialComplete() {
    return Send("tutorial_complete", {});
}

bool Analytics::FirstSquareHighlighted() {
    return Send("first_square_highlighted", {});
}

bool Analytics::NextButtonHighlighted() {
    return Send("next_button_highlighted", {});
}

bool Analytics::PowerBarHighlighted() {
    return Send("power_bar_highlighted", {});
}

bool Analytics::BingoButtonHighlighted() {
    return Send("bingo_button_highlighted", {});
}

bool Analytics::BingoCallMistakeMade() {
    return Send("bingo_call_mistake_made", {});
}

bool Analytics::NextBallMistakeMade() {
    return Send("next_ball_mistake_made", {});
}

}  // namespace Kestrix
