/*
 * Converts a match to and from its stored map, rounds in play order, leaving the work inside each
 * round to Round.
 */
#include "social/Match.h"

#include "platform/Log.h"

namespace Kestrix {

ValueMap Match::ToJSON() const {
    ValueList rounds;
    for (const Round& round : Rounds) rounds.push_back(Value(round.ToJSON()));
    ValueMap out;
    out.Set("rounds", Value(std::move(rounds)));
    return out;
}

// A missing "rounds" member yields a match without rounds, while one of the wrong kind is logged
// and thrown. StartingUser is not read and stays 0.
Match Match::FromJSON(const ValueMap& data) {
    Match match;
    const Value* rounds = data.Find("rounds");
    if (!rounds) return match;
    const ValueList* list = rounds->TryList();
    if (!list) {
        const std::string message =
            std::string("[Match] Error invalid Rounds List<object> expected: ") +
            rounds->KindName();
        Log::Error(message);
        throw SocialDataError(message);
    }
    // The first bad element throws, so the rounds read before it are discarded with the local
    // match.
    for (const Value& element : *list) {
        const ValueMap* map = element.TryMap();
        if (!map) {
            const std::string message =
                std::string("[Match] Error invalid Round JObject expected: ") + element.KindName();
            Log::Error(message);
            throw SocialDataError(message);
        }
        match.Rounds.push_back(Round::FromJSON(*map));
    }
    return match;
}

}  // namespace Kestrix
