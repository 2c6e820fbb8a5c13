#pragma once
// Test support: the monkey, a player who presses whatever is there. At a quick pace it
// clicks a button chosen at random (seeded) among those shown, enabled and reachable by a
// tap at their centre, or presses one of the game's keys; when the game quits (the quit
// dialog accepted) it starts it again over the same folder.
//
// After every action it checks that:
//   - the game is not stuck: what the player sees (screen, dialog, sub-menu, the round's
//     ball and clock, the results' panel) changes within STUCK_SECONDS of game time;
//   - nothing is logged at error level;
//   - the profile holds no negative count, and every fee (chips gone) is followed by its
//     round, a purchase or the chips back within FEE_SECONDS, and a versus fee is held
//     (UserData::HoldTurnFee) no longer than FEE_SECONDS away from its round;
//   - a restart shows everything the game held at the quit (Kept);
//   - memory at the main menu stays within MEMORY_GROWTH_MB of its level after the
//     first rounds.
// Each breach is a Finding; a kind of finding is reported once per run.
//
// Main thread only.
#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "JourneyGame.h"

namespace Kestrix {
class UserData;
}

namespace Kestrix::Testing {

class Monkey {
  public:
    static constexpr float PACE = 0.3f;  // game time between two actions
    static constexpr float STUCK_SECONDS = 90;
    static constexpr float FEE_SECONDS = 30;
    static constexpr double MEMORY_GROWTH_MB = 40;
    static constexpr int MEMORY_BASELINE_VISITS = 4;  // main-menu visits before the baseline
    static constexpr size_t LOG_CONTEXT = 12;         // log lines shown with a finding
    static constexpr size_t ACTION_CONTEXT = 12;      // last actions shown with a finding

    struct Finding {
        float gameTime = 0;  // since the monkey began
        std::string what;
        std::string where;  // the signature then, the last actions and lines logged
    };

    Monkey(JourneyGame& game, uint32_t seed) : _game(game), _random(seed) {}

    // Plays for `gameSeconds` of game time or until `wallSeconds` of real time have
    // passed (when positive). The game must be started.
    void Run(float gameSeconds, double wallSeconds = 0);

    const std::vector<Finding>& Findings() const { return _findings; }
    int Actions() const { return _actions; }
    int Restarts() const { return _restarts; }
    int RoundsStarted() const { return _roundsStarted; }
    float GameTime() const { return _time; }
    double FirstMemoryMB() const { return _baselineMB; }
    double PeakMemoryMB() const { return _peakMB; }
    // One line for a person: actions, rounds, restarts, memory, findings.
    std::string Summary() const;

  private:
    void Act();
    void Check();
    void CheckProfile();
    void CheckFees();
    void CheckHeldFee(const UserData& profile);
    void CheckMemory();
    void Restart();
    // What the player sees, in short: screen, dialog, sub-menu, the round's ball, clock and
    // bingos, the results' panel. Unchanged for STUCK_SECONDS: stuck.
    std::string Signature() const;
    void Report(const std::string& kind, const std::string& what);
    // Keeps the last ACTION_CONTEXT actions, each with the time and what was seen before it
    // (the signature Check took this frame).
    void Remember(const std::string& action);

    JourneyGame& _game;
    std::mt19937 _random;
    float _time = 0, _sinceChange = 0;
    std::string _signature;
    size_t _logSeen = 0;
    int _actions = 0, _restarts = 0, _roundsStarted = 0;
    bool _inRound = false;
    int _lastChips = -1;
    int _pendingFee = 0, _chipsBeforeFee = 0, _roundsAtFee = 0;
    float _feeSince = 0;
    float _heldAway = 0;         // a versus fee held while no round is on the screen
    bool _holdingsGrew = false;  // this frame: something bought
    int _menuVisits = 0;
    bool _onMenu = false;
    double _baselineMB = 0, _peakMB = 0;
    std::deque<std::string> _recent;
    std::set<std::string> _reported;
    std::vector<Finding> _findings;
};

// The process's resident memory in MB.
double ResidentMB();

}  // namespace Kestrix::Testing
