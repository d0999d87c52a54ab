#include "platform/system/freed_memory.h"

// Any C library header names the library; without one the check below would
// never see __GLIBC__ and the call would silently do nothing.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tamsor::platform {

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    // Every arena, the worker threads' included; free pages inside a heap are
    // handed back too, not only the top.
    malloc_trim(0);
#endif
}

}  // namespace tamsor::platform
