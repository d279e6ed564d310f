#pragma once

#include <cstdint>

namespace talvik2d {

// The engine's key code of a window's key (a GLFW key), as keyboard events carry it; 0 for a key without one.
// A key that types a character has that character's code, letters upper case: what a script's parseKeyCode
// gives for the character. The other keys are numbered in WindowKeys.cpp, where the table is.
int32_t keyCodeOfWindowKey(int windowKey);

} // namespace talvik2d
