// The keyboard the user types on: the layout the X server is set to (its
// XKB rules names, as setxkbmap leaves them on the root window), turned into
// the region code by which the program picks its keyboard tables, and the
// names of keys that give no character, for shortcut texts.
#pragma once

#include <string>

namespace sys {

// The first layout of the X server's XKB rules names ("us", "ca", "ch(fr)"
// with its variant in parentheses), or empty when no X server answers or it
// has no such names.
std::string ReadXkbLayout();
// The region code of a layout as ReadXkbLayout gives it: 0 U.S. English,
// 1 French, 2 British, 3 German, 11 Canadian French, 18 Swiss French and so
// on; -1 for a layout that has none.
int RegionCodeOfXkbLayout(const std::string& layout);
// The region code of the keyboard in use: without a desktop the keyboard is
// the U.S. one (0); otherwise the X server's layout decides. A test may set
// the answer (kNoKeyboardOverride gives it back to the system).
constexpr int kNoKeyboardOverride = -1000;
int GetKeyboardLanguageCode();
void SetKeyboardLanguageOverride(int code);

// Whether a key is down at this moment, asked of the X server's keymap
// (space, letters and digits; other keys as the input state has them).
// Without a desktop, or when no X server answers, the input state built from
// the key events already taken decides, as GetAsyncKeyState tells it.
bool IsKeyHeldNow(int virtualKey);

// The name of a key that gives no character ("F4", "Delete", "Tab"); empty
// for a key without a name.
std::string GetKeyName(int virtualKey);

}  // namespace sys
