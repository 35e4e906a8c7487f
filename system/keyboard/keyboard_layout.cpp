#include "system/keyboard/keyboard_layout.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "system/display/display.h"
#include "system/window/window.h"

namespace sys {

namespace {

int gOverride = kNoKeyboardOverride;

// libX11 is opened when it is wanted: the display backend reaches X through
// SDL, and a program without a desktop never needs it.
struct Xlib {
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using DefaultRootWindow = unsigned long (*)(void*);
    using GetWindowProperty = int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long,
                                      unsigned long*, int*, unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    using QueryKeymap = int (*)(void*, char*);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
    void* library = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    InternAtom internAtom = nullptr;
    DefaultRootWindow defaultRootWindow = nullptr;
    GetWindowProperty getWindowProperty = nullptr;
    Free free = nullptr;
    QueryKeymap queryKeymap = nullptr;
    KeysymToKeycode keysymToKeycode = nullptr;

    bool Load() {
        if (library != nullptr) return true;
        void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return false;
        openDisplay = reinterpret_cast<OpenDisplay>(dlsym(handle, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(handle, "XCloseDisplay"));
        internAtom = reinterpret_cast<InternAtom>(dlsym(handle, "XInternAtom"));
        defaultRootWindow = reinterpret_cast<DefaultRootWindow>(dlsym(handle, "XDefaultRootWindow"));
        getWindowProperty = reinterpret_cast<GetWindowProperty>(dlsym(handle, "XGetWindowProperty"));
        free = reinterpret_cast<Free>(dlsym(handle, "XFree"));
        queryKeymap = reinterpret_cast<QueryKeymap>(dlsym(handle, "XQueryKeymap"));
        keysymToKeycode = reinterpret_cast<KeysymToKeycode>(dlsym(handle, "XKeysymToKeycode"));
        if (!openDisplay || !closeDisplay || !internAtom || !defaultRootWindow || !getWindowProperty || !free ||
            !queryKeymap || !keysymToKeycode) {
            dlclose(handle);
            return false;
        }
        library = handle;
        return true;
    }
};

constexpr unsigned long kAnyPropertyType = 0;
constexpr int kSuccess = 0;

struct LayoutCode {
    const char* layout;
    const char* variant;  // null: any variant
    int code;
};
constexpr LayoutCode kLayoutCodes[] = {
    {"us", nullptr, 0},  {"fr", nullptr, 1},  {"gb", nullptr, 2},  {"de", nullptr, 3},  {"it", nullptr, 4},
    {"nl", nullptr, 5},  {"be", nullptr, 6},  {"se", nullptr, 7},  {"es", nullptr, 8},  {"dk", nullptr, 9},
    {"pt", nullptr, 10}, {"ca", "eng", 0},    {"ca", nullptr, 11}, {"no", nullptr, 12}, {"il", nullptr, 13},
    {"jp", nullptr, 14}, {"fi", nullptr, 17}, {"ch", "fr", 18},    {"ch", nullptr, 19}, {"gr", nullptr, 20},
    {"is", nullptr, 21}, {"mt", nullptr, 22}, {"tr", nullptr, 24}, {"bg", nullptr, 72}, {"ro", nullptr, 73},
};

Xlib& X() {
    static Xlib x;
    return x;
}

// The X keysym of a virtual key whose keysym is its own character: space,
// digits, and letters (keysyms of the lower-case letter); 0 for others.
unsigned long KeysymOfVirtualKey(int key) {
    if (key == 0x20 || (key >= '0' && key <= '9')) return static_cast<unsigned long>(key);
    if (key >= 'A' && key <= 'Z') return static_cast<unsigned long>(key - 'A' + 'a');
    return 0;
}

}  // namespace

bool IsKeyHeldNow(int virtualKey) {
    const bool fromEvents = (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
    const unsigned long keysym = KeysymOfVirtualKey(virtualKey);
    if (keysym == 0 || CurrentDisplayName() == "headless") return fromEvents;
    Xlib& x = X();
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0 || !x.Load()) return fromEvents;
    void* display = x.openDisplay(name);
    if (display == nullptr) return fromEvents;
    // The keymap holds one bit per keycode, 8 to a byte, lowest keycode first.
    char keys[32] = {};
    const unsigned char code = x.keysymToKeycode(display, keysym);
    const bool asked = code != 0 && x.queryKeymap(display, keys) != 0;
    x.closeDisplay(display);
    if (!asked) return fromEvents;
    return (static_cast<unsigned char>(keys[code / 8]) & (1u << (code % 8))) != 0;
}

std::string ReadXkbLayout() {
    Xlib& x = X();
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0 || !x.Load()) return {};
    void* display = x.openDisplay(name);
    if (display == nullptr) return {};
    std::string layout;
    const unsigned long atom = x.internAtom(display, "_XKB_RULES_NAMES", 1);
    unsigned long type = 0, count = 0, after = 0;
    int format = 0;
    unsigned char* data = nullptr;
    if (atom != 0 && x.getWindowProperty(display, x.defaultRootWindow(display), atom, 0, 1024, 0, kAnyPropertyType,
                                         &type, &format, &count, &after, &data) == kSuccess &&
        data != nullptr && format == 8) {
        // Rules, model, layouts, variants, options: NUL-separated; the first
        // layout and its variant are the ones in use until the user switches group.
        std::string fields[4];
        std::size_t at = 0;
        for (int i = 0; i < 4 && at < count; ++i) {
            const std::size_t length = strnlen(reinterpret_cast<const char*>(data) + at, count - at);
            fields[i].assign(reinterpret_cast<const char*>(data) + at, length);
            at += length + 1;
        }
        layout = fields[2].substr(0, fields[2].find(','));
        const std::string variant = fields[3].substr(0, fields[3].find(','));
        if (!layout.empty() && !variant.empty()) layout += "(" + variant + ")";
    }
    if (data != nullptr) x.free(data);
    x.closeDisplay(display);
    return layout;
}

int RegionCodeOfXkbLayout(const std::string& text) {
    const std::size_t open = text.find('(');
    const std::string layout = text.substr(0, open);
    std::string variant;
    if (open != std::string::npos) variant = text.substr(open + 1, text.find(')', open) - open - 1);
    for (const LayoutCode& entry : kLayoutCodes)
        if (layout == entry.layout && (entry.variant == nullptr || variant == entry.variant)) return entry.code;
    return -1;
}

int GetKeyboardLanguageCode() {
    if (gOverride != kNoKeyboardOverride) return gOverride;
    if (CurrentDisplayName() == "headless") return 0;
    const std::string layout = ReadXkbLayout();
    return layout.empty() ? 0 : RegionCodeOfXkbLayout(layout);
}

void SetKeyboardLanguageOverride(int code) { gOverride = code; }

std::string GetKeyName(int key) {
    if (key >= 0x70 && key <= 0x87) return "F" + std::to_string(key - 0x6F);
    if (key >= 0x60 && key <= 0x69) return "Num " + std::to_string(key - 0x60);
    switch (key) {
        case 0x08: return "Backspace";
        case 0x09: return "Tab";
        case 0x0D: return "Enter";
        case 0x1B: return "Esc";
        case 0x20: return "Space";
        case 0x21: return "Page Up";
        case 0x22: return "Page Down";
        case 0x23: return "End";
        case 0x24: return "Home";
        case 0x25: return "Left";
        case 0x26: return "Up";
        case 0x27: return "Right";
        case 0x28: return "Down";
        case 0x2D: return "Insert";
        case 0x2E: return "Delete";
        case 0x6A: return "Num *";
        case 0x6B: return "Num +";
        case 0x6D: return "Num -";
        case 0x6E: return "Num Del";
        case 0x6F: return "Num /";
        default: return {};
    }
}

}  // namespace sys
