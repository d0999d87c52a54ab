#pragma once
// Freed heap memory back to the system. The C library keeps the pages of freed
// blocks for later allocations; after a large structure is rebuilt (a catalogue
// merged, a long list refilled) most of them would otherwise stay resident for
// the life of the process.

namespace tamsor::platform {

// Returns the free pages of every heap of the process; a no-op where the C
// library offers no way to.
void ReturnFreedMemory();

}  // namespace tamsor::platform
