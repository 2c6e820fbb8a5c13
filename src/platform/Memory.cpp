#include "platform/Memory.h"

#include <cstdlib>  // the C library's own macros (__GLIBC__)
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Kestrix {

void Memory::KeepLargeBuffersOffTheHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(LARGE_BUFFER));
#endif
}

void Memory::ReturnFreePages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace Kestrix
