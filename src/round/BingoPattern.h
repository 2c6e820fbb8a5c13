#pragma once
// BingoPattern: a set of squares that makes a bingo when all of them are daubed.
#include <vector>

#include "platform/scene/Node.h"

namespace Kestrix {

class BingoCardSlot;

class BingoPattern : public Component {
  public:
    std::vector<Ref<BingoCardSlot>> BingoPatterns;
};

}  // namespace Kestrix
