// Classification of the bytes of double-byte text (Japanese, Chinese and
// Korean code pages). Used by the text editing and composition code.
#pragma once

#include <cstdint>

// Scripts whose text mixes single and double bytes.
constexpr std::int16_t kScriptJapanese = 1;
constexpr std::int16_t kScriptTraditionalChinese = 2;
constexpr std::int16_t kScriptKorean = 3;
constexpr std::int16_t kScriptSimplifiedChinese = 25;

constexpr std::int16_t kSingleByteChar = 0;
constexpr std::int16_t kFirstByteOfPair = -1;
constexpr std::int16_t kSecondByteOfPair = -2;

bool IsDoubleByteScript(std::int16_t script);
bool IsLeadByte(std::uint8_t byte, std::int16_t script);
// The kind of the byte at index; the text is walked from its start so that
// pairs are recognised correctly. Every byte is single for other scripts.
// Reads no byte past index.
std::int16_t CharByteType(const std::uint8_t* text, std::int32_t index, std::int16_t script);
// The same with the script of the current port's font.
std::int16_t CharByteTypeInCurrentPort(const std::uint8_t* text, std::int32_t index);
