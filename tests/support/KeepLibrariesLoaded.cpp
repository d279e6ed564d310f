// Linked into every test program: libraries are never unloaded while a test process runs. The leak checker
// runs after everything else at exit; a GL driver or window-system library unloaded before it leaves
// allocations whose owners the checker can no longer name, so no suppression could match them.
// The engine never unloads libraries itself, so nothing under test depends on an unload.
#include <dlfcn.h>

extern "C" int dlclose(void*) __THROWNL { return 0; }
