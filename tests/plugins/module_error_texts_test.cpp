// Texts modules register for error codes: their own codes from 10000 in
// order, and texts for the host's negative codes, which the error reporter
// then shows; reached through the host functions a module resolves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/host_function_tables.h"
#include "platform/memory.h"
#include "plugins/include/vennar_plugin.h"
#include "plugins/module_error_texts.h"
#include "ui/pending_error.h"

namespace {

Handle Text(const char* text, bool nul = true) {
    const std::int32_t size = static_cast<std::int32_t>(std::strlen(text)) + (nul ? 1 : 0);
    Handle h = AllocateHandle(size);
    std::memcpy(DerefHandle(h), text, static_cast<std::size_t>(size));
    return h;
}

class ModuleErrorTexts : public ::testing::Test {
protected:
    void SetUp() override { RegisterErrorTextHostFunctions(); }
    void TearDown() override {
        ForgetModuleErrorTexts();
        SetModuleErrorTextReader(nullptr);
        for (Handle h : handles) FreeHandle(h);
        ResetModuleFunctionTables();
    }
    Handle Keep(Handle h) {
        handles.push_back(h);
        return h;
    }
    template <typename F>
    static F Entry(std::uint32_t number) {
        HostFunctionAddress word = number;
        EXPECT_EQ(ResolveHostFunctionNumbers(1, &word, 1), 0) << number;
        return reinterpret_cast<F>(word);
    }
    std::vector<Handle> handles;
};

TEST_F(ModuleErrorTexts, OwnCodesCountFrom10000AndTheReporterShowsTheirTexts) {
    auto registerText = Entry<std::uintptr_t (*)(std::uintptr_t)>(641);
    EXPECT_EQ(registerText(Keep(Text("The module's first text."))), 10000u);
    // A text that fills its handle without a NUL ends with the handle.
    EXPECT_EQ(registerText(Keep(Text("Second", false))), 10001u);
    EXPECT_STREQ(GetErrorMessageText(10000), "The module's first text.");
    EXPECT_STREQ(GetErrorMessageText(10001), "Second");
    EXPECT_STREQ(GetErrorMessageText(10002), "") << "no text registered";
}

TEST_F(ModuleErrorTexts, NegativeCodesAreRegisteredOnceAndRefusedOtherwise) {
    auto registerCode = Entry<std::uintptr_t (*)(std::uintptr_t, std::uintptr_t)>(642);
    const Handle text = Keep(Text("The module's disk is full."));
    struct Case {
        std::int16_t code;
        Handle text;
        std::uint32_t answer;
    };
    for (const Case& c : {Case{-4000, text, 0}, Case{-4000, text, kPluginLimitBelowCount}, Case{0, text, kPluginValueOutOfRange},
                          Case{12, text, kPluginValueOutOfRange}, Case{-4001, kNoHandle, kPluginNullResult}})
        EXPECT_EQ(registerCode(std::uintptr_t(std::uint32_t(std::int32_t(c.code))) | 0xFFFF0000u, c.text), c.answer)
            << c.code;
    EXPECT_STREQ(GetErrorMessageText(-4000), "The module's disk is full.");
    char buffer[8] = {};
    ASSERT_TRUE(ReadModuleErrorText(-4000, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "The mod") << "cut to the buffer";
    EXPECT_FALSE(ReadModuleErrorText(-4001, buffer, sizeof buffer));
}

}  // namespace
