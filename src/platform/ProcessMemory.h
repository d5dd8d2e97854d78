#pragma once
// How the window's process keeps its memory. glibc raises the size from which a block gets
// pages of its own (and goes back to the system when freed) each time such a block is freed,
// up to 32 MiB; after the scan's large passing buffers (batches, the scan cache's file) later
// blocks of that size then stay in the heap and leave holes there that the system never gets
// back (about 7 MB with 20,000 fonts). A fixed limit keeps large blocks out of the heap.
namespace ProcessMemory {

// Blocks from 128 KiB on get pages of their own for the process's whole run. Call once at
// start.
void keepLargeBlocksApart();

} // namespace ProcessMemory
