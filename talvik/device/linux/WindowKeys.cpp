#include "device/linux/WindowKeys.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace talvik2d {

namespace {

struct KeyCode {
    int windowKey;
    int32_t code;
};

// The keys that type no character. Escape, home, delete, end and the left and right arrows have the codes
// the text field acts on; the others fill the numbers below the printable characters (32 on), and the
// function keys come after them (128 on). The keypad's keys are the characters they type with num lock on.
constexpr KeyCode kNamedKeys[] = {
    {GLFW_KEY_PAUSE, 1},         {GLFW_KEY_SCROLL_LOCK, 2},  {GLFW_KEY_PRINT_SCREEN, 3},  {GLFW_KEY_LEFT_SUPER, 4},
    {GLFW_KEY_RIGHT_SUPER, 5},   {GLFW_KEY_ESCAPE, 6},       {GLFW_KEY_MENU, 7},          {GLFW_KEY_BACKSPACE, 8},
    {GLFW_KEY_TAB, 9},           {GLFW_KEY_ENTER, 10},       {GLFW_KEY_KP_ENTER, 10},     {GLFW_KEY_CAPS_LOCK, 11},
    {GLFW_KEY_LEFT_SHIFT, 12},   {GLFW_KEY_RIGHT_SHIFT, 13}, {GLFW_KEY_LEFT_CONTROL, 14}, {GLFW_KEY_RIGHT_CONTROL, 15},
    {GLFW_KEY_LEFT_ALT, 16},     {GLFW_KEY_RIGHT_ALT, 17},   {GLFW_KEY_NUM_LOCK, 18},     {GLFW_KEY_INSERT, 20},
    {GLFW_KEY_HOME, 21},         {GLFW_KEY_PAGE_UP, 22},     {GLFW_KEY_DELETE, 23},       {GLFW_KEY_END, 24},
    {GLFW_KEY_PAGE_DOWN, 25},    {GLFW_KEY_LEFT, 26},        {GLFW_KEY_RIGHT, 27},        {GLFW_KEY_UP, 28},
    {GLFW_KEY_DOWN, 29},         {GLFW_KEY_KP_DECIMAL, '.'}, {GLFW_KEY_KP_DIVIDE, '/'},   {GLFW_KEY_KP_MULTIPLY, '*'},
    {GLFW_KEY_KP_SUBTRACT, '-'}, {GLFW_KEY_KP_ADD, '+'},     {GLFW_KEY_KP_EQUAL, '='},
};

constexpr int32_t kFirstFunctionKeyCode = 128;

} // namespace

int32_t keyCodeOfWindowKey(int windowKey) {
    // GLFW numbers a printable key by its unshifted character, letters upper case; the non-US keys have none.
    if (windowKey >= GLFW_KEY_SPACE && windowKey <= GLFW_KEY_GRAVE_ACCENT) return windowKey;
    if (windowKey >= GLFW_KEY_KP_0 && windowKey <= GLFW_KEY_KP_9) return '0' + (windowKey - GLFW_KEY_KP_0);
    if (windowKey >= GLFW_KEY_F1 && windowKey <= GLFW_KEY_F25) return kFirstFunctionKeyCode + (windowKey - GLFW_KEY_F1);
    for (const KeyCode& key : kNamedKeys)
        if (key.windowKey == windowKey) return key.code;
    return 0;
}

} // namespace talvik2d
