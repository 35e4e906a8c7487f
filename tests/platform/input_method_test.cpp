#include <gtest/gtest.h>

#include "platform/double_byte_text.h"
#include "platform/input_method.h"

namespace {

TEST(InputMethod, WithoutTheModuleEveryCallAnswersFalse) {
    LoadInputMethod();
    EXPECT_FALSE(IsInputMethodLoaded());
    EXPECT_FALSE(IsInputMethodOpen(kInputMethodOpenSelector));
    EXPECT_FALSE(IsInputMethodOpen(0));
    OpenInputMethod(0);
    UnloadInputMethod();
    UnloadInputMethod();
}

TEST(DoubleByteText, PairsAreFoundByWalkingFromTheStart) {
    // A, a Shift-JIS pair whose first byte is a lead byte, B.
    const std::uint8_t japanese[] = {'A', 0x82, 0xA0, 'B', 0};
    struct Case {
        std::int32_t index;
        std::int16_t script, type;
    } cases[] = {
        {0, kScriptJapanese, kSingleByteChar},  {1, kScriptJapanese, kFirstByteOfPair},
        {2, kScriptJapanese, kSecondByteOfPair}, {3, kScriptJapanese, kSingleByteChar},
        {1, 0, kSingleByteChar},                 {2, 6, kSingleByteChar},
        {2, kScriptKorean, kSecondByteOfPair},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharByteType(japanese, c.index, c.script), c.type) << c.index << " script " << c.script;
    // A second byte that is itself in the lead range is still a second byte.
    const std::uint8_t pairs[] = {0x88, 0x88, 0x88, 0x88};
    EXPECT_EQ(CharByteType(pairs, 2, kScriptJapanese), kFirstByteOfPair);
    EXPECT_EQ(CharByteType(pairs, 3, kScriptJapanese), kSecondByteOfPair);
    // 0xA0 leads in the Chinese and Korean code pages but not in Japanese.
    const std::uint8_t chinese[] = {0xA0, 0xA1, 'x'};
    EXPECT_EQ(CharByteType(chinese, 1, kScriptSimplifiedChinese), kSecondByteOfPair);
    EXPECT_EQ(CharByteType(chinese, 1, kScriptJapanese), kSingleByteChar);
}

}  // namespace
