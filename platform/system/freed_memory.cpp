#include "platform/system/freed_memory.h"

// Any C library header names the library; without one the check below would
// never see __GLIBC__ and the call would silently do nothing.
#include <cstdlib>

// Under the sanitizers their own allocator replaces the C library's: there is
// nothing of the C library's to trim, and with ThreadSanitizer its trim walks an
// arena that was never set up and crashes.
#if defined(__GLIBC__) && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define TAMSOR_TRIM_FREED_MEMORY 1
#include <malloc.h>
#endif

namespace tamsor::platform {

void ReturnFreedMemory() {
#if defined(TAMSOR_TRIM_FREED_MEMORY)
    // Every arena, the worker threads' included; free pages inside a heap are
    // handed back too, not only the top.
    malloc_trim(0);
#endif
}

}  // namespace tamsor::platform
