// A module reads a host operation's result as a whole 32-bit word.
#include <gtest/gtest.h>

#include <cstdint>

#include "callbacks/host_function_address.h"

#if defined(__x86_64__)
// Operations whose narrow results leave the upper bits of the result
// register as they were, as compiled code may.
extern "C" bool DirtyTrue();
extern "C" bool DirtyFalse();
extern "C" std::int16_t DirtyMinusFifty();
extern "C" std::uint16_t DirtyFFFF();
extern "C" std::int8_t DirtyMinusOne(std::int32_t);
asm(R"(
    .text
    .globl DirtyTrue
DirtyTrue:
    movl $0x5A000401, %eax
    ret
    .globl DirtyFalse
DirtyFalse:
    movl $0x7FFFFF00, %eax
    ret
    .globl DirtyMinusFifty
DirtyMinusFifty:
    movl $0x1234FFCE, %eax
    ret
    .globl DirtyFFFF
DirtyFFFF:
    movl $0x8000FFFF, %eax
    ret
    .globl DirtyMinusOne
DirtyMinusOne:
    movl $0x000100FF, %eax
    ret
)");

namespace {

std::int32_t WordAnswer(std::int32_t value) { return value * 2; }

TEST(HostFunctionAddress, NarrowResultsReachTheModuleAsWholeWords) {
    using Word = std::uint32_t (*)();
    const struct {
        const char* what;
        HostFunctionAddress address;
        std::uint32_t expected;
    } rows[] = {
        {"bool true", HostAddress<&DirtyTrue>(), 1},
        {"bool false", HostAddress<&DirtyFalse>(), 0},
        {"signed 16-bit -50", HostAddress<&DirtyMinusFifty>(), 0xFFFFFFCE},
        {"unsigned 16-bit 0xFFFF", HostAddress<&DirtyFFFF>(), 0x0000FFFF},
    };
    for (const auto& row : rows) EXPECT_EQ(reinterpret_cast<Word>(row.address)(), row.expected) << row.what;
    const auto byte = reinterpret_cast<std::uint32_t (*)(std::int32_t)>(HostAddress<&DirtyMinusOne>());
    EXPECT_EQ(byte(7), 0xFFFFFFFFu) << "a signed byte with its sign, the argument passed on";
    // A word-wide operation is handed over as it is.
    EXPECT_EQ(HostAddress<&WordAnswer>(), reinterpret_cast<HostFunctionAddress>(&WordAnswer));
    EXPECT_EQ(reinterpret_cast<std::int32_t (*)(std::int32_t)>(HostAddress<&WordAnswer>())(21), 42);
}

}  // namespace
#endif
