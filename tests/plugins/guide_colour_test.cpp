// Guide colours that modules give colour keys, as the ruler guides' pen
// then takes them.
#include <gtest/gtest.h>

#include <cstring>

#include "../platform/port_fixture.h"
#include "files/host_function_tables.h"
#include "model/spread.h"
#include "plugins/numbered_service_operations.h"
#include "plugins/program_host_functions.h"
#include "shell/spread_guides.h"

namespace {

class GuideColours : public PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        InstallProgramHostFunctions();
        HostFunctionAddress word = 896;
        ASSERT_EQ(ResolveHostFunctions(0, &word, 1), 0);
        set = reinterpret_cast<decltype(&SetGuideColor)>(word);
    }
    RGBColor PenOf(std::uint32_t key) {
        GuideEntry guide{};
        std::memcpy(&guide.viewWords[0], &key, 4);
        SetGuidePenColor(&guide);
        return CurrentPort()->foreColor;
    }
    decltype(&SetGuideColor) set = nullptr;
};

TEST_F(GuideColours, KeysTakeTheirColoursUntilTheyAreTakenAway) {
    const RGBColor plain = PenOf(7);
    const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF}, green{0, 0x8000, 0};
    EXPECT_EQ(set(7, nullptr), 0) << "no colour to take away";
    ASSERT_EQ(set(7, &red), 1);
    EXPECT_EQ(PenOf(7), red);
    ASSERT_EQ(set(7, &blue), 1);
    EXPECT_EQ(PenOf(7), blue) << "updated in place";
    ASSERT_EQ(set(9, &green), 1);
    EXPECT_EQ(set(7, nullptr), 1);
    EXPECT_EQ(PenOf(7), plain);
    EXPECT_EQ(PenOf(9), green) << "the other key keeps its colour";
    EXPECT_EQ(set(7, nullptr), 0);
    EXPECT_EQ(set(9, nullptr), 1);
    EXPECT_EQ(PenOf(9), plain);
}

}  // namespace
