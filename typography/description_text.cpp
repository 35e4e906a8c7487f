#include "typography/description_text.h"

#include <cstring>

#include "text/style_records.h"

namespace {

constexpr std::int32_t kGrowStep = 256;

bool MakeRoom(Handle text, std::int16_t* size, std::int32_t needed) {
    std::int32_t room = size ? *size : GetHandleSize(text);
    if (room < GetHandleSize(text)) room = GetHandleSize(text);
    if (needed < room) return true;
    while (room <= needed) room += kGrowStep;
    if (!SetTableSize(&text, room)) return false;
    if (size) *size = static_cast<std::int16_t>(room > 0x7FFF ? 0x7FFF : room);
    return true;
}

}  // namespace

void ClearDescription(Handle text, std::int16_t* size) {
    if (GetHandleSize(text) < 1 && !SetTableSize(&text, kGrowStep)) return;
    if (size && *size < GetHandleSize(text)) *size = static_cast<std::int16_t>(GetHandleSize(text));
    DerefHandleAs<char>(text)[0] = 0;
}

std::int32_t DescriptionLength(Handle text) {
    const std::int32_t size = GetHandleSize(text);
    if (size <= 0) return 0;
    const char* chars = DerefHandleAs<char>(text);
    return static_cast<std::int32_t>(strnlen(chars, static_cast<std::size_t>(size)));
}

std::string DescriptionString(Handle text) {
    return std::string(DerefHandleAs<char>(text) ? DerefHandleAs<char>(text) : "",
                       static_cast<std::size_t>(DescriptionLength(text)));
}

void AppendDescriptionRaw(Handle text, std::int16_t* size, const std::string& characters) {
    const std::int32_t length = DescriptionLength(text);
    const std::int32_t needed = length + static_cast<std::int32_t>(characters.size()) + 1;
    if (!MakeRoom(text, size, needed)) return;
    std::memcpy(DerefHandleAs<char>(text) + length, characters.c_str(), characters.size() + 1);
}

void AppendDescription(Handle text, std::int16_t* size, const char* label, const char* value, bool lineBreak) {
    std::string piece;
    if (DescriptionLength(text) > 0) piece = lineBreak ? "\r\n" : ";   ";
    piece += label ? label : "";
    if (value && *value) {
        piece += ' ';
        piece += value;
    }
    AppendDescriptionRaw(text, size, piece);
}

void TruncateDescription(Handle text, std::int32_t length) {
    if (length >= 0 && length < GetHandleSize(text)) DerefHandleAs<char>(text)[length] = 0;
}
