/*
 * Plays the game at random through WindowPlayer and watches, frame by frame, for signs that it
 * broke. Run drives the loop: it advances one frame, notes whether the player's holdings grew,
 * lets Check compare the game with what was seen before, and at each pace step lets Act press
 * something. When a frame says the game has quit, Restart starts it again over the same folder and
 * compares the profile with the one held at the quit. The checks share state kept between frames
 * (last signature, last chips, round counter, log position), so their order within a frame
 * matters. Breaches go through Report, which adds the recent actions and log lines.
 */
#include "Monkey.h"

#include <SDL.h>

#include <unistd.h>
#include <chrono>
#include <fstream>
#include <sstream>

#include "Journey.h"
#include "app/WindowSession.h"
#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "profile/UserData.h"
#include "results/PostGame.h"
#include "ui/MainMenu.h"

namespace Kestrix::Testing {
namespace {

// The keys a desktop player has (README: keys in a round, Esc everywhere).
constexpr SDL_Keycode KEYS[] = {SDLK_SPACE, SDLK_b, SDLK_p,   SDLK_1,     SDLK_2,
                                SDLK_3,     SDLK_4, SDLK_TAB, SDLK_ESCAPE};
constexpr int KEY_PERCENT = 15;  // of the actions

// Buttons a tap at their centre reaches: shown, enabled and not covered.
std::vector<const Node*> Pressable(WindowGame& game) {
    // The pointers lead into the live scene, so the list is built afresh for each action and not
    // kept across frames.
    std::vector<const Node*> nodes;
    for (Button* button : game.scene.Root().GetComponentsInChildren<Button>(false)) {
        const Node& node = button->GetNode();
        if (!button->interactable || !button->Enabled() || !node.ActiveInHierarchy()) continue;
        // ButtonAt names the button that a tap at this point would hit; under a dialog that is
        // another button or none, and the covered one is left out.
        if (game.scene.ButtonAt(node.WorldCenter()) == button) nodes.push_back(&node);
    }
    return nodes;
}

// Everything the player holds of one kind or another, but chips.
int64_t Holdings(const UserData& profile) {
    // Chips are left out so that paying chips for an item shows as a rise: 3 keys becoming 4 lifts
    // the sum by 1, whatever the price.
    int64_t sum = profile.GetCoins();
    for (const auto& [item, count] : profile.Inventory()) sum += count;
    return sum;
}

// What a restart may show after a quit that held `before`: all of it; after a quit in a
// round, also the round's fee given back, with or without its new versus game.
bool KeptOverAQuit(const Kept& before, bool inRound, const Kept& after) {
    if (after == before) return true;
    // Without more chips than before there was no refund, so a missing versus game counts as a
    // loss here.
    if (!inRound || after.chips <= before.chips) return false;
    // Only chips, and then one game, may differ. With 90 chips and 2 games before, 100 chips with
    // 2 games or with 1 game passes; a changed coin count or switch fails.
    Kept refunded = before;
    refunded.chips = after.chips;
    if (after == refunded) return true;
    --refunded.games;
    return after == refunded;
}

}  // namespace

double ResidentMB() {
    // The first two fields of statm are the total and the resident size in pages. 25600 resident
    // pages of 4096 bytes give about 104.9 MB (of 1e6 bytes); if the file cannot be read the
    // result is 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

void Monkey::Run(float gameSeconds, double wallSeconds) {
    using Wall = std::chrono::steady_clock;
    const auto start = Wall::now();
    auto wallOver = [&] {
        return wallSeconds > 0 &&
               std::chrono::duration<double>(Wall::now() - start).count() >= wallSeconds;
    };
    float wait = 0;
    int64_t holdings = Holdings(Global::CurrentUserData());
    while (_time < gameSeconds && !wallOver()) {
        _time += WindowPlayer::FRAME;
        if (!_game.Frame()) {
            Restart();
            // Taken anew after the restart, so that a difference between the two starts does not
            // pass for a purchase.
            holdings = Holdings(Global::CurrentUserData());
            continue;
        }
        // A purchase: the chips went into something else the player now holds.
        const int64_t now = Holdings(Global::CurrentUserData());
        // Set before Check, because CheckFees reads it in this same frame to explain a drop in
        // chips.
        _holdingsGrew = now > holdings;
        holdings = now;
        Check();
        // The wait starts at 0, so the first frame already acts. Acting after Check means the
        // signature that Remember writes down is this frame's.
        if ((wait -= WindowPlayer::FRAME) <= 0) {
            Act();
            wait = PACE;
        }
    }
}

void Monkey::Act() {
    ++_actions;
    WindowGame& game = _game.Game();
    std::uniform_int_distribution<int> percent(0, 99);
    const std::vector<const Node*> nodes = Pressable(game);
    // With no button to press a key is always sent, which also keeps the size below from being 0
    // when 1 is taken off it.
    if (nodes.empty() || percent(_random) < KEY_PERCENT) {
        std::uniform_int_distribution<size_t> key(0, std::size(KEYS) - 1);
        const SDL_Keycode pressed = KEYS[key(_random)];
        Remember(std::string("key ") + SDL_GetKeyName(pressed));
        _game.Player().Key(pressed);
        return;
    }
    std::uniform_int_distribution<size_t> pick(0, nodes.size() - 1);
    const Node& node = *nodes[pick(_random)];
    Remember("click " + node.Name());
    _game.Player().Click(node);
}

void Monkey::Remember(const std::string& action) {
    std::ostringstream line;
    line << int(_time) << " s [" << _signature << "] " << action;
    _recent.push_back(line.str());
    if (_recent.size() > ACTION_CONTEXT) _recent.pop_front();
}

void Monkey::Restart() {
    // Everything about the old run is read before Quit tears it down; the controller reference
    // must not be used after that.
    const Kept before = Kept::Now();
    const GameController& controller = _game.Game().Controller();
    // Prepared (its intro on the game screen, the last round's end still on the
    // controller), playing, or in its outro: a quit may give the round's fee back.
    const bool inRound = !controller.HasFinished() ||
                         _game.Game().screens.CurrentScreenType() == KestrixScreenType::Game;
    const std::string quitAt = Journey(_game).Where();
    Remember("quit");
    if (!_game.Quit()) Report("quit", "the last saves were not answered at the quit");
    std::string error;
    if (!_game.Start(error)) {
        Report("restart", "the game did not start again: " + error);
        _time = 1e9f;  // nothing more to play
        return;
    }
    ++_restarts;
    // The log begins again with each start, so the reading position does too. The -1 means no
    // chips seen yet: the first reading after the restart cannot look like a fee.
    _logSeen = 0;
    _lastChips = -1;
    _pendingFee = 0;
    _onMenu = false;
    // The same player again, with everything the quit had.
    if (!_game.RunUntil([] { return Global::CurrentUserData().IsDataLoaded(); }, 60)) {
        Report("restart", "the profile did not load after a restart");
        return;
    }
    _game.Wait(1);
    const Kept after = Kept::Now();
    if (!KeptOverAQuit(before, inRound, after)) {
        std::ostringstream what;
        what << "a restart lost what the quit held (quit at " << quitAt << "): before " << before
             << ", after " << after;
        Report("restart-kept", what.str());
    }
}

std::string Monkey::Signature() const {
    // Each part is added only while its element shows, so opening or closing one changes the text
    // too. In a round the ball and clock keep it changing, and a missing ball is written as 0.
    WindowGame& game = _game.Game();
    std::ostringstream s;
    s << static_cast<int>(game.screens.CurrentScreenType()) << game.screens.Transitioning();
    if (DialogScreen* top = game.dialogs.GetActiveDialog()) s << "/d" << ToString(top->Type);
    if (MainMenu* menu = Scene::FindFirst<MainMenu>(); menu && menu->GetNode().ActiveInHierarchy())
        s << "/m" << static_cast<int>(menu->ActiveSubMenu());
    const GameController& controller = game.Controller();
    if (game.screens.CurrentScreenType() == KestrixScreenType::Game) {
        const BingoBall* ball = controller.CurBingoBall();
        s << "/r" << controller.IsPlaying() << "," << (ball ? ball->Number() : 0) << ","
          << controller.TimeLeft() << "," << controller.NumBingosClaimed;
    }
    if (PostGame* results = Scene::FindFirst<PostGame>();
        results && results->GetNode().ActiveInHierarchy())
        s << "/p" << results->ShownContent();
    return s.str();
}

void Monkey::Check() {
    const std::string signature = Signature();
    if (signature != _signature) {
        _signature = signature;
        _sinceChange = 0;
    } else if ((_sinceChange += WindowPlayer::FRAME) > STUCK_SECONDS) {
        Report("stuck", "nothing changed for " + std::to_string(int(STUCK_SECONDS)) +
                            " s of game time whatever was pressed");
        _sinceChange = 0;
    }
    const auto& lines = _game.Log().Lines();
    // Each line is looked at once. The text is part of the kind, so two different errors give two
    // findings and a repeated one gives a single finding.
    for (; _logSeen < lines.size(); ++_logSeen) {
        if (lines[_logSeen].level >= LogLevel::Error)
            Report("error:" + lines[_logSeen].text, "logged: " + lines[_logSeen].text);
    }
    const bool inRound = _game.Game().screens.CurrentScreenType() == KestrixScreenType::Game;
    // Counts the entry to the game screen, not the frames spent on it. This must come before
    // CheckFees, which reads both the counter and _inRound.
    if (inRound && !_inRound) ++_roundsStarted;
    _inRound = inRound;
    CheckProfile();
    CheckFees();
    CheckMemory();
}

void Monkey::CheckProfile() {
    const UserData& profile = Global::CurrentUserData();
    // Until the profile has loaded its counts say nothing about the player.
    if (!profile.IsDataLoaded()) return;
    if (profile.GetChips() < 0 || profile.GetCoins() < 0)
        Report("negative-currency", "chips " + std::to_string(profile.GetChips()) + ", coins " +
                                        std::to_string(profile.GetCoins()));
    for (const auto& [item, count] : profile.Inventory()) {
        if (count < 0) Report("negative-" + item, item + " is " + std::to_string(count));
    }
}

void Monkey::CheckFees() {
    const UserData& profile = Global::CurrentUserData();
    if (!profile.IsDataLoaded()) return;
    const int chips = profile.GetChips();
    // A drop from 500 to 400 chips opens a pending fee of 100, closed once chips are back at 500
    // or more. While one is pending, a further drop does not open another or restart its time.
    if (_lastChips >= 0 && chips < _lastChips && _pendingFee == 0) {
        _pendingFee = _lastChips - chips;
        _feeSince = _time;
        // A round that began in this very frame is already counted here; the _inRound test below
        // explains that fee.
        _roundsAtFee = _roundsStarted;
        _chipsBeforeFee = _lastChips;
    }
    _lastChips = chips;
    // Called before the early return, since a versus fee can still be held when no drop in chips
    // is pending.
    CheckHeldFee(profile);
    if (_pendingFee == 0) return;
    // Explained: its round began, the chips bought something, or they came back.
    if (_roundsStarted > _roundsAtFee || _holdingsGrew || _inRound || chips >= _chipsBeforeFee) {
        _pendingFee = 0;
        return;
    }
    if (_time - _feeSince > FEE_SECONDS) {
        Report("fee", "a fee of " + std::to_string(_pendingFee) +
                          " chips with no round, purchase or refund after " +
                          std::to_string(int(FEE_SECONDS)) + " s");
        _pendingFee = 0;
    }
}

void Monkey::CheckHeldFee(const UserData& profile) {
    // Only unbroken time away counts: entering a round or giving up the held fee starts it from 0
    // again.
    if (profile.HeldTurnFee() == 0 || _inRound) {
        _heldAway = 0;
        return;
    }
    if ((_heldAway += WindowPlayer::FRAME) > FEE_SECONDS) {
        Report("held-fee", "a versus fee of " + std::to_string(profile.HeldTurnFee()) +
                               " chips held for " + std::to_string(int(FEE_SECONDS)) +
                               " s away from its round");
        _heldAway = 0;
    }
}

void Monkey::CheckMemory() {
    WindowGame& game = _game.Game();
    const bool onMenu = game.screens.CurrentScreenType() == KestrixScreenType::MainMenu &&
                        !game.screens.Transitioning();
    // Measured on arrival only, once the transition is over, so that visits are compared at the
    // same moment.
    if (onMenu && !_onMenu) {
        ++_menuVisits;
        const double mb = ResidentMB();
        // The fourth visit sets the baseline and later ones are held against it: from 200 MB, a
        // visit at 241 MB is reported and one at 240 MB is not. Restart leaves the baseline alone,
        // as the process stays the same.
        if (_menuVisits == MEMORY_BASELINE_VISITS) _baselineMB = mb;
        if (_menuVisits > MEMORY_BASELINE_VISITS) {
            _peakMB = std::max(_peakMB, mb);
            if (mb > _baselineMB + MEMORY_GROWTH_MB)
                Report("memory", "resident memory at the main menu grew from " +
                                     std::to_string(int(_baselineMB)) + " MB to " +
                                     std::to_string(int(mb)) + " MB");
        }
    }
    _onMenu = onMenu;
}

void Monkey::Report(const std::string& kind, const std::string& what) {
    // insert tells whether the kind is new; later breaches of the same kind are dropped, even if
    // their text differs.
    if (!_reported.insert(kind).second) return;
    // What led there: the last actions and the last lines logged.
    const auto& lines = _game.Log().Lines();
    std::string before;
    for (const std::string& action : _recent) before += "\n      " + action;
    // The size is compared first because the subtraction is unsigned: 30 lines start at index 18,
    // while 5 lines start at 0 instead of wrapping around.
    for (size_t i = lines.size() > LOG_CONTEXT ? lines.size() - LOG_CONTEXT : 0; i < lines.size();
         ++i)
        before += "\n      " + lines[i].text;
    _findings.push_back({_time, what, Signature() + before});
}

std::string Monkey::Summary() const {
    std::ostringstream s;
    // The baseline reads 0 until the fourth menu visit and the peak until the fifth, so zeros here
    // mean too few visits to judge memory.
    s << _actions << " actions in " << int(_time) << " s of game time, " << _roundsStarted
      << " rounds, " << _restarts << " restarts, " << _menuVisits
      << " visits to the main menu, memory " << int(_baselineMB) << " MB after "
      << MEMORY_BASELINE_VISITS << " visits to the main menu, peak " << int(_peakMB) << " MB, "
      << _findings.size() << " findings";
    for (const Finding& f : _findings)
        s << "\n  at " << int(f.gameTime) << " s: " << f.what << " [" << f.where << "]";
    return s.str();
}

}  // namespace Kestrix::Testing
