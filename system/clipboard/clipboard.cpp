// The clipboard's formats and data, and its exchange with the desktop.
#include "system/clipboard/clipboard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

#include "system/display/display.h"
#include "system/window/window_internal.h"

namespace sys {
namespace {

struct ClipboardState {
    WindowHandle openedBy = 0;
    bool isOpen = false;
    bool changed = false;
    WindowHandle owner = 0;
    std::map<uint32_t, std::vector<uint8_t>> data;
    std::vector<uint32_t> order;  // formats in the order they were set
    std::map<uint32_t, std::string> registered;
    uint32_t nextFormat = kClipboardRegisteredFirst;
    WindowHandle firstViewer = 0;
    bool external = false;  // the desktop holds text that we did not set
};

ClipboardState& Clip() {
    static ClipboardState s;
    return s;
}

// Windows-1252's characters 0x80..0x9F; 0 where it has none.
const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::vector<char32_t> DecodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        bool bad = false;
        for (int k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) bad = true;
            v = (v << 6) | (d & 0x3F);
        }
        out.push_back(bad ? 0xFFFD : v);
        i += bad ? 1 : n;
    }
    return out;
}

void NotifyViewers() {
    auto& c = Clip();
    if (c.firstViewer && IsWindow(c.firstViewer)) SendWindowMessage(c.firstViewer, kMessageDrawClipboard, 0, 0);
}

void Put(uint32_t format, std::vector<uint8_t> bytes) {
    auto& c = Clip();
    if (!c.data.count(format)) c.order.push_back(format);
    c.data[format] = std::move(bytes);
}

// The desktop's text, brought in as both text formats.
void ImportExternalText() {
    auto& c = Clip();
    if (!c.external) return;
    std::string utf8;
    if (!CurrentDisplay().GetClipboardText(&utf8)) return;
    c.data.clear();
    c.order.clear();
    c.owner = 0;
    std::string ansi = Windows1252FromUtf8(utf8);
    Put(kClipboardText, std::vector<uint8_t>(ansi.begin(), ansi.end()));
    c.data[kClipboardText].push_back(0);
    std::vector<uint8_t> wide;
    for (char32_t ch : DecodeUtf8(utf8)) {
        auto push = [&](char16_t u) {
            wide.push_back(static_cast<uint8_t>(u));
            wide.push_back(static_cast<uint8_t>(u >> 8));
        };
        if (ch >= 0x10000) {
            ch -= 0x10000;
            push(static_cast<char16_t>(0xD800 + (ch >> 10)));
            push(static_cast<char16_t>(0xDC00 + (ch & 0x3FF)));
        } else {
            push(static_cast<char16_t>(ch));
        }
    }
    wide.push_back(0);
    wide.push_back(0);
    Put(kClipboardUnicodeText, wide);
    c.external = false;
}

std::string Utf16ToUtf8(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t u = bytes[i] | (bytes[i + 1] << 8);
        if (u == 0) break;
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            char32_t lo = bytes[i + 2] | (bytes[i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, u);
    }
    return out;
}

}  // namespace

namespace detail {
void ForgetWindowInClipboard(WindowHandle window) {
    auto& c = Clip();
    if (c.openedBy == window && c.isOpen) CloseClipboard();
    if (c.owner == window) c.owner = 0;
    if (c.firstViewer == window) c.firstViewer = 0;
}
void ResetClipboardState() {
    auto& c = Clip();
    auto registered = c.registered;
    uint32_t next = c.nextFormat;
    c = ClipboardState{};
    c.registered = registered;  // format numbers stay for the life of the process
    c.nextFormat = next;
}
}  // namespace detail

std::string Utf8FromWindows1252(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        char32_t u = c;
        if (c >= 0x80 && c < 0xA0) u = kHigh[c - 0x80] ? kHigh[c - 0x80] : 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

std::string Windows1252FromUtf8(std::string_view text) {
    std::string out;
    for (char32_t u : DecodeUtf8(text)) {
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            out += static_cast<char>(u);
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] && kHigh[i] == u) mapped = static_cast<char>(0x80 + i);
        out += mapped;
    }
    return out;
}

bool OpenClipboard(WindowHandle owner) {
    auto& c = Clip();
    if (c.isOpen && c.openedBy != owner) return false;
    c.isOpen = true;
    c.openedBy = owner;
    c.changed = false;
    ImportExternalText();
    return true;
}

bool CloseClipboard() {
    auto& c = Clip();
    if (!c.isOpen) return false;
    c.isOpen = false;
    if (c.changed) {
        c.changed = false;
        // The desktop gets our text.
        std::string utf8;
        if (c.data.count(kClipboardUnicodeText))
            utf8 = Utf16ToUtf8(c.data[kClipboardUnicodeText]);
        else if (c.data.count(kClipboardText)) {
            const auto& t = c.data[kClipboardText];
            utf8 = Utf8FromWindows1252(std::string_view(reinterpret_cast<const char*>(t.data()),
                                                        strnlen(reinterpret_cast<const char*>(t.data()), t.size())));
        }
        // Without text of ours the desktop's clipboard is emptied too, so
        // that other programs do not paste the text we copied before.
        CurrentDisplay().SetClipboardText(utf8);
        NotifyViewers();
    }
    return true;
}

namespace {
uint32_t gClipboardSequence = 0;
}  // namespace

uint32_t GetClipboardSequenceNumber() { return gClipboardSequence; }

bool EmptyClipboard() {
    auto& c = Clip();
    if (!c.isOpen) return false;
    ++gClipboardSequence;
    c.data.clear();
    c.order.clear();
    c.owner = c.openedBy;
    c.external = false;
    c.changed = true;
    return true;
}

bool SetClipboardData(uint32_t format, const void* data, size_t size) {
    auto& c = Clip();
    if (!c.isOpen || format == 0 || (!data && size)) return false;
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    if (format == kClipboardText && (bytes.empty() || bytes.back() != 0)) bytes.push_back(0);
    if (format == kClipboardUnicodeText && (bytes.size() < 2 || bytes[bytes.size() - 1] || bytes[bytes.size() - 2])) {
        if (bytes.size() % 2) bytes.push_back(0);
        bytes.insert(bytes.end(), {0, 0});
    }
    Put(format, std::move(bytes));
    c.changed = true;
    return true;
}

bool GetClipboardData(uint32_t format, std::vector<uint8_t>* out) {
    auto& c = Clip();
    if (!c.isOpen || !out) return false;
    auto it = c.data.find(format);
    if (it != c.data.end()) {
        *out = it->second;
        return true;
    }
    // Text is offered in both forms whichever was set.
    if (format == kClipboardText && c.data.count(kClipboardUnicodeText)) {
        std::string ansi = Windows1252FromUtf8(Utf16ToUtf8(c.data[kClipboardUnicodeText]));
        out->assign(ansi.begin(), ansi.end());
        out->push_back(0);
        return true;
    }
    if (format == kClipboardUnicodeText && c.data.count(kClipboardText)) {
        const auto& t = c.data[kClipboardText];
        out->clear();
        for (size_t i = 0; i < t.size() && t[i]; ++i) {
            char16_t u = t[i] >= 0x80 && t[i] < 0xA0 ? (kHigh[t[i] - 0x80] ? kHigh[t[i] - 0x80] : u'?') : t[i];
            out->push_back(static_cast<uint8_t>(u));
            out->push_back(static_cast<uint8_t>(u >> 8));
        }
        out->insert(out->end(), {0, 0});
        return true;
    }
    return false;
}

bool IsClipboardFormatAvailable(uint32_t format) {
    auto& c = Clip();
    if (c.external && (format == kClipboardText || format == kClipboardUnicodeText)) return true;
    if (c.data.count(format)) return true;
    if (format == kClipboardText) return c.data.count(kClipboardUnicodeText) != 0;
    if (format == kClipboardUnicodeText) return c.data.count(kClipboardText) != 0;
    return false;
}

uint32_t EnumClipboardFormats(uint32_t after) {
    auto& c = Clip();
    if (!c.isOpen) return 0;
    auto it = after == 0 ? c.order.begin() : std::find(c.order.begin(), c.order.end(), after);
    if (after != 0 && it != c.order.end()) ++it;
    return it == c.order.end() ? 0 : *it;
}

int CountClipboardFormats() {
    auto& c = Clip();
    return static_cast<int>(c.order.size()) + (c.external ? 2 : 0);
}

uint32_t RegisterClipboardFormat(std::string_view name) {
    auto& c = Clip();
    if (name.empty()) return 0;
    for (auto& [id, n] : c.registered)
        if (n.size() == name.size() && strncasecmp(n.c_str(), name.data(), name.size()) == 0) return id;
    if (c.nextFormat > 0xFFFF) return 0;
    uint32_t id = c.nextFormat++;
    c.registered[id] = std::string(name);
    return id;
}

std::string GetClipboardFormatName(uint32_t format) {
    auto& c = Clip();
    auto it = c.registered.find(format);
    return it == c.registered.end() ? std::string() : it->second;
}

WindowHandle GetClipboardOwner() { return Clip().owner; }

WindowHandle SetClipboardViewer(WindowHandle viewer) {
    auto& c = Clip();
    if (!IsWindow(viewer)) return 0;
    WindowHandle next = c.firstViewer;
    c.firstViewer = viewer;
    SendWindowMessage(viewer, kMessageDrawClipboard, 0, 0);
    return next;
}

bool ChangeClipboardChain(WindowHandle remove, WindowHandle next) {
    auto& c = Clip();
    if (!c.firstViewer) return false;
    if (c.firstViewer == remove) {
        c.firstViewer = next;
        return true;
    }
    SendWindowMessage(c.firstViewer, kMessageChangeClipboardChain, remove, next);
    return true;
}

void NoteExternalClipboardChange() {
    auto& c = Clip();
    // Another program owns the clipboard now: nothing we set is on it.
    ++gClipboardSequence;
    c.data.clear();
    c.order.clear();
    c.external = true;
    c.owner = 0;
    NotifyViewers();
}

}  // namespace sys
