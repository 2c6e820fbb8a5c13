/*
 * Converts a round to its stored map and back. FromJSON insists on the id, locale and card count,
 * while the seed and the three per-player lists may be missing and then read as zeros. Problems it
 * reports go through Fail, so the caller gets a SocialDataError and never a partly filled round.
 */
#include "social/Round.h"

#include "platform/Log.h"

namespace Kestrix {
namespace {

// Logs before throwing, so the message is kept even when a caller swallows the exception.
[[noreturn]] void Fail(const std::string& message) {
    Log::Error(message);
    throw SocialDataError(message);
}

// Replaces only the first occurrence of each placeholder; a text without {1} ignores arg1.
std::string Format(std::string text, const std::string& arg0, const std::string& arg1 = "") {
    if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, arg0);
    if (auto at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, arg1);
    return text;
}

const Value& Required(const ValueMap& data, const char* key) {
    const Value* value = data.Find(key);
    if (!value) Fail(std::string(Round::LOG_TAG) + " Required key missing: " + key);
    return *value;
}

// Element i of `list` into slot i, for the slots that exist; extra elements are ignored.
template <class T, size_t N>
void Fill(std::array<T, N>& slots, const ValueList& list) {
    // A short list leaves the remaining slots as the caller set them, and an element that does not
    // convert becomes 0 or false instead of failing the round.
    for (size_t i = 0; i < N && i < list.size(); ++i)
        slots[i] = ConvertValue<T>(list[i]).value_or(T{});
}

}  // namespace

ValueMap Round::ToJSON() const {
    ValueMap out;
    out.Set("uniqueId", _uniqueId);
    out.Set("locale", Locale);
    out.Set("numCards", NumCards);
    out.Set("randomSeed", _seed);
    out.Set("scores", Value(ValueList{Value(Scores[0]), Value(Scores[1])}));
    out.Set("hasSeenOutcome", Value(ValueList{Value(HasSeenOutcome[0]), Value(HasSeenOutcome[1])}));
    out.Set("actionTimes", Value(ValueList{Value(ActionTimes[0]), Value(ActionTimes[1])}));
    return out;
}

Round Round::FromJSON(const ValueMap& data) {
    Round round;
    const auto text = [](const Value& value, const char* key) {
        auto converted = ConvertValue<std::string>(value);
        if (!converted) Fail(std::string(LOG_TAG) + " Invalid " + key + ": " + value.KindName());
        return *converted;
    };
    round._uniqueId = text(Required(data, "uniqueId"), "uniqueId");
    round.Locale = text(Required(data, "locale"), "locale");
    const Value& numCards = Required(data, "numCards");
    // The key must be present, but a value that does not convert falls back to 2.
    round.NumCards = ConvertValue<int32_t>(numCards).value_or(2);
    if (const Value* seed = data.Find("randomSeed"))
        round._seed = ConvertValue<int64_t>(*seed).value_or(0);

    // Replaces the member defaults of -1, so a missing or short list reads as 0. HasScore compares
    // with -1 and therefore counts such a slot as played.
    round.Scores = {0, 0};
    round.HasSeenOutcome = {false, false};
    round.ActionTimes = {0, 0};
    if (const Value* scores = data.Find("scores")) {
        const ValueList* list = scores->TryList();
        if (!list) Fail(Format("{0} scores data invalid type: {1}", LOG_TAG, scores->KindName()));
        Fill(round.Scores, *list);
    }
    if (const Value* seen = data.Find("hasSeenOutcome")) {
        const ValueList* list = seen->TryList();
        if (!list)
            Fail(Format("[Round] Error invalid HasSeenOutcome, List<object> expected: {0}",
                        seen->KindName()));
        Fill(round.HasSeenOutcome, *list);
    }
    if (const Value* times = data.Find("actionTimes")) {
        const ValueList* list = times->TryList();
        if (!list)
            Fail(Format("[Round] Error invalid ActionTimes, List<object> expected: {0}",
                        times->KindName()));
        Fill(round.ActionTimes, *list);
    }
    return round;
}

}  // namespace Kestrix
