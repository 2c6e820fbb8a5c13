#pragma once
// Tutorial: the scripted first round of a new player. Not available in this
// build: Create() logs so and gives none, and the round is played without it.
#include <deque>
#include <memory>
#include <vector>

namespace Kestrix {

class BingoBall;
class BingoCardSlot;

class Tutorial {
  public:
    static std::unique_ptr<Tutorial> Create();

    void ChangeCallNumbers(const std::vector<BingoBall*>& /*balls*/) {}
    void ChangeCardNumbers(const std::vector<BingoCardSlot*>& /*slots*/) {}
    void MarkFinished() {}
    void CleanUp() {}
};

}  // namespace Kestrix
