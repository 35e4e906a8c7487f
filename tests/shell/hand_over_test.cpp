// The frame takes a handed-over command line only when the shared memory
// holds NUL-terminated UTF-16 text of a command line's size; the handle is
// freed whatever it holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/application.h"
#include "system/ipc/single_instance.h"

namespace {

sys::SharedMemoryHandle Holding(const std::vector<std::uint8_t>& bytes) {
    sys::SharedMemoryHandle handle = sys::CreateSharedMemory(bytes.size());
    if (handle != 0) std::memcpy(sys::MapSharedMemory(handle, nullptr), bytes.data(), bytes.size());
    return handle;
}

std::vector<std::uint8_t> Utf16(const std::u16string& text) {
    std::vector<std::uint8_t> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    return bytes;
}

TEST(HandOver, OnlyATerminatedTextOfACommandLinesSizeIsTaken) {
    std::vector<std::uint8_t> oversize = Utf16(std::u16string(kMaxHandOverBytes, u'x'));
    std::vector<std::uint8_t> odd = Utf16(u"a.zvd");
    odd.push_back(0);
    std::vector<std::uint8_t> unterminated = Utf16(u"a.zvd");
    unterminated.resize(unterminated.size() - 2);
    unterminated.insert(unterminated.end(), {'b', 0});
    std::vector<std::uint8_t> inner = Utf16(u"a.zvd");
    inner[2] = inner[3] = 0;
    struct Case { const char* what; std::vector<std::uint8_t> bytes; bool taken; };
    const Case cases[] = {
        {"a command line", Utf16(u"vennar /P a.zvd"), true},
        {"an empty one", Utf16(u""), true},
        {"an odd size", odd, false},
        {"no NUL at the end", unterminated, false},
        {"a NUL inside", inner, false},
        {"more than a command line", oversize, false},
    };
    for (const Case& c : cases) {
        sys::SharedMemoryHandle handle = Holding(c.bytes);
        ASSERT_NE(handle, 0u) << c.what;
        std::u16string text = u"untouched";
        EXPECT_EQ(TakeHandOverText(handle, &text), c.taken) << c.what;
        if (!c.taken) { EXPECT_EQ(text, u"untouched") << c.what; }
        EXPECT_EQ(sys::MapSharedMemory(handle, nullptr), nullptr) << c.what << ": the handle is freed";
    }
    std::u16string text;
    EXPECT_FALSE(TakeHandOverText(0, &text)) << "no handle";
    EXPECT_FALSE(TakeHandOverText(0x7FFF1234, &text)) << "a handle that is not ours";
}

}  // namespace
