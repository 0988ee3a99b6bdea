/*
 * Translates keys through two lookups over the same constant data, one starting from an SDL
 * scancode and one from a virtual key. Both work out letters and digits by range arithmetic first,
 * then search the row table from the top, and both report an unknown key as zero. The two are not
 * exact inverses: several keys share a virtual key, so going from scancode to virtual key to
 * DirectInput code can end on a different physical key.
 */
#include "keymap.h"

#include <SDL2/SDL_scancode.h>

#include <iterator>

namespace platform::detail {
namespace {

// A scancode appears in one row at most, but virtual keys repeat (Shift, Ctrl, Alt and Enter), so
// the order of those rows decides what DikFromVkCode returns.
struct Row {
    SDL_Scancode scancode;
    KeyCodes codes;
};

// Letters and digits are generated below; this table holds the rest.
constexpr Row kRows[] = {
    {SDL_SCANCODE_ESCAPE, {0x1B, 0x01}},    {SDL_SCANCODE_MINUS, {0xBD, 0x0C}},
    {SDL_SCANCODE_EQUALS, {0xBB, 0x0D}},    {SDL_SCANCODE_BACKSPACE, {0x08, 0x0E}},
    {SDL_SCANCODE_TAB, {0x09, 0x0F}},       {SDL_SCANCODE_LEFTBRACKET, {0xDB, 0x1A}},
    {SDL_SCANCODE_RIGHTBRACKET, {0xDD, 0x1B}}, {SDL_SCANCODE_RETURN, {0x0D, 0x1C}},
    {SDL_SCANCODE_LCTRL, {0x11, 0x1D}},     {SDL_SCANCODE_SEMICOLON, {0xBA, 0x27}},
    {SDL_SCANCODE_APOSTROPHE, {0xDE, 0x28}}, {SDL_SCANCODE_GRAVE, {0xC0, 0x29}},
    {SDL_SCANCODE_LSHIFT, {0x10, 0x2A}},    {SDL_SCANCODE_BACKSLASH, {0xDC, 0x2B}},
    {SDL_SCANCODE_COMMA, {0xBC, 0x33}},     {SDL_SCANCODE_PERIOD, {0xBE, 0x34}},
    {SDL_SCANCODE_SLASH, {0xBF, 0x35}},     {SDL_SCANCODE_RSHIFT, {0x10, 0x36}},
    {SDL_SCANCODE_KP_MULTIPLY, {0x6A, 0x37}}, {SDL_SCANCODE_LALT, {0x12, 0x38}},
    {SDL_SCANCODE_SPACE, {0x20, 0x39}},     {SDL_SCANCODE_CAPSLOCK, {0x14, 0x3A}},
    {SDL_SCANCODE_F1, {0x70, 0x3B}},        {SDL_SCANCODE_F2, {0x71, 0x3C}},
    {SDL_SCANCODE_F3, {0x72, 0x3D}},        {SDL_SCANCODE_F4, {0x73, 0x3E}},
    {SDL_SCANCODE_F5, {0x74, 0x3F}},        {SDL_SCANCODE_F6, {0x75, 0x40}},
    {SDL_SCANCODE_F7, {0x76, 0x41}},        {SDL_SCANCODE_F8, {0x77, 0x42}},
    {SDL_SCANCODE_F9, {0x78, 0x43}},        {SDL_SCANCODE_F10, {0x79, 0x44}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {0x90, 0x45}}, {SDL_SCANCODE_SCROLLLOCK, {0x91, 0x46}},
    {SDL_SCANCODE_KP_7, {0x67, 0x47}},      {SDL_SCANCODE_KP_8, {0x68, 0x48}},
    {SDL_SCANCODE_KP_9, {0x69, 0x49}},      {SDL_SCANCODE_KP_MINUS, {0x6D, 0x4A}},
    {SDL_SCANCODE_KP_4, {0x64, 0x4B}},      {SDL_SCANCODE_KP_5, {0x65, 0x4C}},
    {SDL_SCANCODE_KP_6, {0x66, 0x4D}},      {SDL_SCANCODE_KP_PLUS, {0x6B, 0x4E}},
    {SDL_SCANCODE_KP_1, {0x61, 0x4F}},      {SDL_SCANCODE_KP_2, {0x62, 0x50}},
    {SDL_SCANCODE_KP_3, {0x63, 0x51}},      {SDL_SCANCODE_KP_0, {0x60, 0x52}},
    {SDL_SCANCODE_KP_PERIOD, {0x6E, 0x53}}, {SDL_SCANCODE_F11, {0x7A, 0x57}},
    {SDL_SCANCODE_F12, {0x7B, 0x58}},       {SDL_SCANCODE_KP_ENTER, {0x0D, 0x9C}},
    {SDL_SCANCODE_RCTRL, {0x11, 0x9D}},     {SDL_SCANCODE_KP_DIVIDE, {0x6F, 0xB5}},
    {SDL_SCANCODE_RALT, {0x12, 0xB8}},      {SDL_SCANCODE_PAUSE, {0x13, 0xC5}},
    {SDL_SCANCODE_HOME, {0x24, 0xC7}},      {SDL_SCANCODE_UP, {0x26, 0xC8}},
    {SDL_SCANCODE_PAGEUP, {0x21, 0xC9}},    {SDL_SCANCODE_LEFT, {0x25, 0xCB}},
    {SDL_SCANCODE_RIGHT, {0x27, 0xCD}},     {SDL_SCANCODE_END, {0x23, 0xCF}},
    {SDL_SCANCODE_DOWN, {0x28, 0xD0}},      {SDL_SCANCODE_PAGEDOWN, {0x22, 0xD1}},
    {SDL_SCANCODE_INSERT, {0x2D, 0xD2}},    {SDL_SCANCODE_DELETE, {0x2E, 0xD3}},
};

// DirectInput scan codes of A to Z, in alphabetical order.
constexpr int kLetterDik[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

}  // namespace

KeyCodes KeyCodesFromScancode(int sc) {
    // SDL numbers the letters alphabetically, while DirectInput codes follow the keyboard's rows,
    // hence the array: C gives i = 2 and so {'C', 0x2E}.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        const int i = sc - SDL_SCANCODE_A;
        return {'A' + i, kLetterDik[i]};
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        const int i = sc - SDL_SCANCODE_1;  // '1'..'9' carry scan codes 2..10
        return {'1' + i, 0x02 + i};
    }
    // SDL places 0 after 9, so the range above cannot cover it: '1' + 9 would give ':' rather than
    // '0'.
    if (sc == SDL_SCANCODE_0) return {'0', 0x0B};
    for (const Row& row : kRows) {
        if (row.scancode == sc) return row.codes;
    }
    return {0, 0};
}

// Letters must come in as uppercase values. A lowercase 'a' is 0x61, the virtual key of keypad 1,
// and would return 0x4F.
int DikFromVkCode(int vk) {
    if (vk >= 'A' && vk <= 'Z') return kLetterDik[vk - 'A'];
    if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
    if (vk == '0') return 0x0B;
    // Enter is shared too: 0x0D finds the main key (0x1C) before the keypad one (0x9C). No row has
    // virtual key 0, so 0 falls through to the final return.
    for (const Row& row : kRows) {
        if (row.codes.vk == vk) return row.codes.dik;  // first row wins: left-hand modifiers
    }
    return 0;
}

}  // namespace platform::detail
