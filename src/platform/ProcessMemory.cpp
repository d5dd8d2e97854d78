#include "platform/ProcessMemory.h"

#include <malloc.h>

namespace ProcessMemory {

void keepLargeBlocksApart() {
    // glibc's starting value, now fixed: setting it turns the raising off.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

} // namespace ProcessMemory
