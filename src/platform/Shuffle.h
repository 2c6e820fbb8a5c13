#pragma once
// The game's in-place shuffle (Fisher-Yates): for i from n - 1 down to 1, swap
// element i with element j, j drawn uniformly with 0 <= j <= i. Every order of the
// list is equally likely, staying in place included.
#include <utility>
#include <vector>

#include "platform/Random.h"

namespace Kestrix {

template <class T>
void Shuffle(std::vector<T>& list) {
    for (int i = static_cast<int>(list.size()) - 1; i >= 1; --i) {
        const int j = Random::Range(0, i + 1);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
}

}  // namespace Kestrix
