#include "shell/colour_space_pane.h"

#include <gtest/gtest.h>

namespace {

ColorComponentDescriptor Component(std::uint16_t lowest, std::uint16_t highest, Fixed shownLowest, Fixed shownHighest,
                                   std::uint32_t steps) {
    ColorComponentDescriptor d{};
    d.lowest = lowest;
    d.highest = highest;
    d.shownLowest = shownLowest;
    d.shownHighest = shownHighest;
    d.displayFormat = 101;
    d.steps = steps;
    return d;
}

// Components of the value array against their sliders and fields: the ends,
// a rounded middle, an offset range, and a component with nothing to move.
TEST(ColourSpacePane, ComponentsMapToSlidersAndFieldsAndBack) {
    struct Case {
        ColorComponentDescriptor d;
        std::uint16_t component;
        std::int32_t slider;
        Fixed field;
        Fixed fieldSlack;  // 16.16 rounding of the field's step
    };
    const Case cases[] = {
        {Component(0, 65535, 0, kFixedOne, 100), 0, 0, 0, 2},
        {Component(0, 65535, 0, kFixedOne, 100), 65535, 100, kFixedOne, 2},
        {Component(0, 65535, 0, kFixedOne, 100), 32768, 50, 0x8000, 2},
        {Component(0, 65535, 0, 360 * kFixedOne, 360), 16384, 90, 90 * kFixedOne, 128},  // degrees
        {Component(1000, 3000, -kFixedOne, kFixedOne, 100), 2000, 50, 0, 2},
        {Component(500, 500, 7 * kFixedOne, 9 * kFixedOne, 100), 500, 0, 7 * kFixedOne, 0},  // fixed component
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d.lowest << ".." << c.d.highest << " at " << c.component);
        EXPECT_EQ(SpaceSliderPosition(c.d, c.component), c.slider);
        EXPECT_NEAR(SpaceFieldValue(c.d, c.component), c.field, c.fieldSlack);
        EXPECT_NEAR(SpaceComponentFromSlider(c.d, c.slider), c.component, (c.d.highest - c.d.lowest) / (2 * 100) + 1);
        EXPECT_NEAR(SpaceComponentFromField(c.d, c.field), c.component, 1);
    }
}

TEST(ColourSpacePane, SliderPositionsRoundAndStayInTheRange) {
    const ColorComponentDescriptor d = Component(0, 65535, 0, kFixedOne, 100);
    EXPECT_EQ(SpaceComponentFromSlider(d, 1), 655);  // (65535 + 50) / 100
    EXPECT_EQ(SpaceComponentFromSlider(d, 50), 32768);
    EXPECT_EQ(SpaceComponentFromSlider(d, 150), 65535);
    EXPECT_EQ(SpaceComponentFromSlider(d, -5), 0);
    EXPECT_EQ(SpaceComponentFromField(d, 2 * kFixedOne), 65535);
    const ColorComponentDescriptor flat = Component(500, 500, kFixedOne, kFixedOne, 100);
    EXPECT_EQ(SpaceComponentFromSlider(flat, 80), 500);
    EXPECT_EQ(SpaceComponentFromField(flat, 3 * kFixedOne), 500);
}

}  // namespace
