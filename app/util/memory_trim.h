#pragma once

#include <chrono>

// Gives memory freed in a burst back to the system once things are quiet.
//
// Scrolling a long grid makes and drops hundreds of pictures and tiles in a few
// seconds. The C library keeps what they freed for reuse, scattered through the
// heap, so the program would stay megabytes larger for the rest of the session
// than what it holds. soon() asks for one trim after the burst: it waits until no
// call has come for `quiet`, then hands the free pages back off the window's thread.
namespace MemoryTrim {

constexpr std::chrono::milliseconds quiet{1000};

// Call on the window's thread when something sizeable was let go.
void soon();

// Call first thing in main(). Pictures, their bytes and a window's buffers are
// blocks of a few hundred kilobytes up to megabytes. The C library hands such
// blocks straight back to the system when freed, until it has freed one: from then
// on it keeps later blocks up to that size in the heap, where their pages stay
// resident after use. Held to its initial bound, it never does. The free room
// kept at the top of each heap is fixed as well, large enough for a frame's
// drawing to reuse the last frame's pages.
void largeBlocksApart();

// Trims made so far (for tests).
int count();

} // namespace MemoryTrim
