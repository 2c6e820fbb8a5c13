#pragma once
// Analytics: the game's player-action events. Events go to the platform's
// analytics service once it is wired; until then every call logs once that
// analytics is not available and sends nothing.
#include <map>
#include <string>
#include <variant>

namespace Kestrix {

class Analytics {
  public:
    using Value = std::variant<int64_t, bool, std::string>;
    using Parameters = std::map<std::string, Value>;

    // False: no analytics service is available, nothing was sent.
    static bool RoundCompleted(const Parameters& parameters);
    static bool SelectContent(const std::string& contentType, const std::string& itemId);
    static bool UseTimeExtender(int numTimeExtenderUsed);
    // The first-time tutorial's steps and its end.
    static bool TutorialBegin();
    static bool TutorialComplete();
    static bool FirstSquareHighlighted();
    static bool NextButtonHighlighted();
    static bool PowerBarHighlighted();
    static bool BingoButtonHighlighted();
    static bool BingoCallMistakeMade();
    static bool NextBallMistakeMade();

  private:
    static bool Send(const std::string& event, const Parameters& parameters);
};

}  // namespace Kestrix
