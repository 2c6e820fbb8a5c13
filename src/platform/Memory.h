#pragma once
// The heap and the system's memory. A window's game frees a lot between rounds and on
// a relayout (the last round's cards, pictures at old sizes, a whole game); without
// these, the C library keeps much of it resident for good, and a session's memory
// climbs with every layout it has seen.
//
// Thread safety: call from the main thread (both are also safe from any thread).
#include <cstddef>

namespace Kestrix {

class Memory {
  public:
    // Buffers from this size up come straight from the system.
    static constexpr size_t LARGE_BUFFER = 128 * 1024;

    // Buffers of LARGE_BUFFER bytes and more (pictures' and texts' pixels, sound
    // clips) from now on come straight from the system and go back to it when freed.
    // (The C library otherwise raises this threshold as such buffers are freed, up to
    // 32 MB, and then keeps them in the heap, where the holes they leave stay resident.)
    static void KeepLargeBuffersOffTheHeap();
    // Gives the heap's free pages back to the system: after a round or a whole game
    // has been freed. Costs about a millisecond.
    static void ReturnFreePages();
};

}  // namespace Kestrix
