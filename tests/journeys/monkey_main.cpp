// kestrix-monkey: the monkey for long runs (`make monkey MINUTES=N [SEED=S]`). It plays
// new players on the phone and the tablet layouts in English, Japanese and Russian, one
// after the other (every other one past the tutorial, played first by a Journey), each for an
// equal share of the minutes (real time), and prints each
// one's summary and findings. Exits 1 when anything was found.
//
//   kestrix-monkey [--minutes N] [--seed S] [--layouts phone,tablet] [--languages en,ja,ru]
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Journey.h"
#include "JourneyGame.h"
#include "Monkey.h"

using namespace Kestrix::Testing;

namespace {

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> parts;
    std::stringstream in(list);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 10;
    uint32_t seed = 1;
    std::vector<std::string> layouts = {"phone", "tablet"}, languages = {"en", "ja", "ru"};
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 == argc) {
            std::cerr << "usage: kestrix-monkey [--minutes N] [--seed S] [--layouts phone,tablet]"
                         " [--languages en,ja,ru]\n";
            return 2;
        }
        const std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--minutes")
            minutes = std::stod(value);
        else if (arg == "--seed")
            seed = static_cast<uint32_t>(std::stoul(value));
        else if (arg == "--layouts")
            layouts = Split(value);
        else if (arg == "--languages")
            languages = Split(value);
        else {
            std::cerr << "kestrix-monkey: unknown argument " << arg << "\n";
            return 2;
        }
    }
    const double share = minutes * 60 / static_cast<double>(layouts.size() * languages.size());
    int findings = 0;
    for (const std::string& layout : layouts) {
        for (const std::string& language : languages) {
            TemporaryFolder folder("kestrix-monkey");
            JourneyGame::Options options;
            options.dataDirectory = folder.path / "data";
            options.tablet = layout == "tablet";
            options.language = language;
            options.seed = seed;
            JourneyGame game(options);
            std::string error;
            if (!game.Start(error)) {
                std::cerr << "kestrix-monkey: " << error << "\n";
                return 2;
            }
            // Every other player has played the tutorial first: the monkey sees both worlds.
            const bool pastTheTutorial = seed % 2 == 0;
            if (pastTheTutorial && !Journey(game).GoTo(Stop::MainMenu)) {
                std::cerr << "kestrix-monkey: the tutorial did not lead to the main menu\n";
                return 2;
            }
            Monkey monkey(game, seed);
            monkey.Run(1e9f, share);
            game.Quit();
            std::cout << layout << " " << language << " seed " << seed
                      << (pastTheTutorial ? " (past the tutorial)" : " (new player)") << ": "
                      << monkey.Summary() << std::endl;
            findings += static_cast<int>(monkey.Findings().size());
            ++seed;
        }
    }
    return findings == 0 ? 0 : 1;
}
