#pragma once

namespace talvik2d {

// Address of a GL or GL extension entry point from the platform's loader, or null when it has none.
// Usable before any context exists; whether the entry works depends on the context current at call time.
void* getGLProcAddress(const char* name);

} // namespace talvik2d
