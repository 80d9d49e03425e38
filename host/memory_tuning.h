#pragma once

// Keeps the resident size of a long-running tray program close to what it uses.
// Call first thing in main(), before any thread exists.
void tuneMemoryAllocator();
