// Dialog templates as modules store them: the extended layout (version 1,
// signature 0xFFFF) that the resource compiler writes, with its items on
// four-byte boundaries. Templates come from modules, so every length and
// offset is checked; a damaged template gives an error and no dialog.
//
// Read by the dialog manager (dialog.h) and by the program's own framework,
// which looks at a template's items before it builds its controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// The predefined control classes, by the atoms that templates hold.
constexpr uint16_t kClassAtomButton = 0x80;
constexpr uint16_t kClassAtomEdit = 0x81;
constexpr uint16_t kClassAtomStatic = 0x82;
constexpr uint16_t kClassAtomListBox = 0x83;
constexpr uint16_t kClassAtomScrollBar = 0x84;
constexpr uint16_t kClassAtomComboBox = 0x85;

// Dialog styles.
constexpr uint32_t kDialogStyleAbsAlign = 0x0001;
constexpr uint32_t kDialogStyleSystemModal = 0x0002;
constexpr uint32_t kDialogStyleFixedSys = 0x0008;
constexpr uint32_t kDialogStyleLocalEdit = 0x0020;
constexpr uint32_t kDialogStyleSetFont = 0x0040;
constexpr uint32_t kDialogStyleModalFrame = 0x0080;
constexpr uint32_t kDialogStyleNoIdleMessage = 0x0100;
constexpr uint32_t kDialogStyleSetForeground = 0x0200;
constexpr uint32_t kDialogStyle3dLook = 0x0004;
constexpr uint32_t kDialogStyleControl = 0x0400;
constexpr uint32_t kDialogStyleCenter = 0x0800;
constexpr uint32_t kDialogStyleCenterMouse = 0x1000;
constexpr uint32_t kDialogStyleContextHelp = 0x2000;

// A field that is empty, a 16-bit ordinal, or a text.
struct NameOrOrdinal {
    enum Kind : uint8_t { kNone, kOrdinal, kName } kind = kNone;
    uint16_t ordinal = 0;
    std::string name;  // UTF-8

    bool IsNone() const { return kind == kNone; }
    bool IsOrdinal() const { return kind == kOrdinal; }
    static NameOrOrdinal Ordinal(uint16_t v) { return {kOrdinal, v, {}}; }
    static NameOrOrdinal Name(std::string s) { return {kName, 0, std::move(s)}; }
};

struct DialogItemTemplate {
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    uint32_t id = 0;
    NameOrOrdinal windowClass;  // an atom (kClassAtom...) or a class name
    NameOrOrdinal text;         // the caption, or the resource ordinal of an icon or bitmap
    std::vector<uint8_t> creationData;

    // The class name the item is created with ("button" for atom 0x80).
    std::string ClassName() const;
};

struct DialogTemplate {
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    NameOrOrdinal menu;
    NameOrOrdinal windowClass;
    std::string title;
    bool hasFont = false;
    uint16_t pointSize = 0;
    uint16_t weight = 0;
    bool italic = false;
    uint8_t charSet = 0;
    std::string faceName;
    std::vector<DialogItemTemplate> items;
};

enum class DialogTemplateError {
    kNone = 0,
    kTooShort,       // ends inside a field
    kNotExtended,    // not version 1 with signature 0xFFFF
    kBadText,        // a text without its terminating zero, or not UTF-16
    kTooManyItems,   // item count beyond what the data could hold
};
const char* DescribeDialogTemplateError(DialogTemplateError error);

// Parses a template. On error `out` is left empty.
DialogTemplateError ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& out);

// Writes a template back in the same layout (used to build templates at run
// time, such as message boxes and the common dialogs' own pages).
std::vector<uint8_t> WriteDialogTemplate(const DialogTemplate& dialog);

// UTF-16 (little-endian units) to UTF-8 and back; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

// Window, control and menu texts are in the program's code page, 1252, as
// the program's own strings are. These convert them to UTF-16 and back:
// every byte comes back as it went (the five bytes the code page leaves
// undefined stand for themselves); a character the code page lacks becomes "?".
std::u16string TextToUtf16(std::string_view text);
std::string Utf16ToText(const std::u16string& text);

}  // namespace sys
