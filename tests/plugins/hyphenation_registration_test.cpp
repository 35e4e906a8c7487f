// A module's hyphenation method joins the registered methods once, its
// languages added to those modules serve.
#include <gtest/gtest.h>

#include <cstring>

#include "files/host_function_tables.h"
#include "plugins/hyphenation_registration.h"
#include "plugins/program_host_functions.h"
#include "typography/hyphenation_methods.h"

namespace {

using RegisterFunction = decltype(&RegisterHyphenationMethod);

void Routine(std::uint8_t*, int, int, int, int) {}
void OtherRoutine(std::uint8_t*, int, int, int, int) {}

TEST(HyphenationRegistration, AMethodIsRegisteredOncePerId) {
    ForgetModuleRegistrations();
    ForgetHyphenationRoutines();
    InstallProgramHostFunctions();
    HostFunctionAddress words[2] = {922, 923};
    ASSERT_EQ(ResolveHostFunctions(0, words, 2), 0);
    auto registerMethod = reinterpret_cast<RegisterFunction>(words[1]);

    const std::uint8_t lower[8] = {0x05, 0, 0, 0, 0, 0, 0, 0x80};  // languages 0, 2 and 63
    const std::uint8_t upper[8] = {0x01, 0, 0, 0, 0x10, 0, 0, 0};   // 64 and 100
    const char* longName = "A name of more than thirty-two characters";
    EXPECT_EQ(registerMethod(0x48595031, 1, 3, longName, lower, upper, &Routine), 1u);
    EXPECT_EQ(registerMethod(0x48595031, 2, 4, "Other", lower, upper, &OtherRoutine), 0u) << "the id is registered";
    EXPECT_EQ(registerMethod(0x48595032, 1, 1, nullptr, lower, upper, &OtherRoutine), 0u);

    ASSERT_EQ(RegisteredHyphenationMethods().size(), 1u);
    const RegisteredHyphenationMethod& m = RegisteredHyphenationMethods()[0];
    EXPECT_EQ(m.lowestVersion, 1);
    EXPECT_EQ(m.highestVersion, 3);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(m.description)), 31u);
    EXPECT_EQ(std::memcmp(m.description, longName, 31), 0);
    for (int language : {0, 2, 63, 64, 100}) EXPECT_TRUE(HasMethodNumber(m, language)) << language;
    EXPECT_FALSE(HasMethodNumber(m, 1));
    const MethodNumberSets& served = ModuleMethodNumbers();
    EXPECT_TRUE(served.fromModules[0] && served.fromModules[2] && served.fromModules[63] && served.fromModules[64]);
    EXPECT_FALSE(served.fromModules[1]);
    EXPECT_EQ(FindHyphenationRoutine(0x48595031), &Routine) << "the hyphenator finds the first routine";
    EXPECT_EQ(FindHyphenationRoutine(0x48595032), nullptr);
    ForgetModuleRegistrations();
    ForgetHyphenationRoutines();
}

}  // namespace
