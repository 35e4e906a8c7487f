// Lead bytes by code page: 932 (Japanese) 0x81-0x9F and 0xE0-0xFC; 950, 949
// and 936 (Chinese and Korean) 0x81-0xFE.
#include "platform/double_byte_text.h"

#include "platform/font_cache.h"
#include "platform/graphics_port.h"

bool IsDoubleByteScript(std::int16_t script) {
    return script == kScriptJapanese || script == kScriptTraditionalChinese || script == kScriptKorean ||
           script == kScriptSimplifiedChinese;
}

bool IsLeadByte(std::uint8_t byte, std::int16_t script) {
    if (script == kScriptJapanese) return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    if (IsDoubleByteScript(script)) return byte >= 0x81 && byte <= 0xFE;
    return false;
}

std::int16_t CharByteType(const std::uint8_t* text, std::int32_t index, std::int16_t script) {
    if (!text || index < 0 || !IsDoubleByteScript(script)) return kSingleByteChar;
    std::int32_t i = 0;
    while (i < index) i += IsLeadByte(text[i], script) ? 2 : 1;
    if (i > index) return kSecondByteOfPair;
    return IsLeadByte(text[index], script) ? kFirstByteOfPair : kSingleByteChar;
}

std::int16_t CharByteTypeInCurrentPort(const std::uint8_t* text, std::int32_t index) {
    GraphicsPort* port = CurrentPort();
    std::int16_t script = port ? GetFontScriptCode(static_cast<std::int16_t>(port->textFont)) : 0;
    return CharByteType(text, index, script);
}
