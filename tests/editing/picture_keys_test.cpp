// The picture scale keys: steps of 5 % between 10 % and 1000 %, the
// vertical scale of a picture out of proportion following the horizontal
// one, and the offsets following the scale.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "../model/model_fixture.h"
#include "editing/picture_keys.h"
#include "model/picture_fields.h"

namespace {

TEST(PictureScaleStep, GoesToTheNextMultipleOfFiveWithinTheLimits) {
    struct Case {
        std::int32_t percent;
        bool larger;
        std::int32_t expected;
    } const cases[] = {
        {37, false, 35}, {37, true, 40},    {35, false, 30},     {35, true, 40},     {10, false, 10},
        {11, false, 10}, {1000, true, 1000}, {998, true, 1000}, {1000, false, 995}, {1003, false, 1000},
        {1003, true, 1003}, {7, true, 10}, {7, false, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepPicturePercent(c.percent, c.larger), c.expected) << c.percent << (c.larger ? " up" : " down");
}

class PictureKeysTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(100), Pt(100), Pt(300), Pt(300)}));
        ASSERT_NE(box, nullptr);
    }
    void Set(double scaleH, double scaleV, double factorH = 1, double factorV = 1) {
        using namespace picture_fields;
        SetPictureField(box, kScaleH, Pt(scaleH));
        SetPictureField(box, kScaleV, Pt(scaleV));
        SetPictureField(box, kResolutionH, Pt(factorH));
        SetPictureField(box, kResolutionV, Pt(factorV));
    }
    double Effective(bool vertical) const {
        return FixedToDouble(GetPictureScale(box, vertical)) * FixedToDouble(GetPictureResolutionFactor(box, vertical));
    }
    PictureBoxRecord* box = nullptr;
};

TEST_F(PictureKeysTest, AStepScalesBothDirectionsAndTheOffsets) {
    struct Case {
        const char* what;
        double scaleH, scaleV, factorH, factorV;
        bool larger;
        double effectiveH, effectiveV;
    } const cases[] = {
        {"37 % smaller", 0.37, 0.37, 1, 1, false, 0.35, 0.35},
        {"37 % larger", 0.37, 0.37, 1, 1, true, 0.40, 0.40},
        {"out of proportion", 0.5, 2.0, 1, 1, true, 0.55, 2.20},
        {"the vertical scale stops at 1000 %", 0.5, 9.5, 1, 1, true, 0.55, 10.0},
        {"the vertical scale stops at 10 %", 0.5, 0.11, 1, 1, false, 0.45, 0.09999},
        // At half resolution a stored scale of 74 % shows at 37 %.
        {"reduced resolution", 0.74, 0.74, 0.5, 0.5, true, 0.40, 0.40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(c.scaleH, c.scaleV, c.factorH, c.factorV);
        SetPictureField(box, picture_fields::kOffsetH, Pt(10));
        SetPictureField(box, picture_fields::kOffsetV, Pt(-20));
        const double p = Effective(false);
        CurrentDocument->changeFlags = 0;
        ASSERT_TRUE(StepPictureScale(box, c.larger));
        EXPECT_NEAR(Effective(false), c.effectiveH, 0.0001);
        EXPECT_NEAR(Effective(true), c.effectiveV, 0.0001);
        const double ratio = c.effectiveH / (std::round(p * 100) / 100);
        EXPECT_NEAR(FixedToDouble(GetPictureField(box, picture_fields::kOffsetH)), 10 * ratio, 0.001);
        EXPECT_NEAR(FixedToDouble(GetPictureField(box, picture_fields::kOffsetV)), -20 * ratio, 0.001);
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is marked changed";
    }
}

TEST_F(PictureKeysTest, AtItsLimitThePictureStaysAsItIs) {
    for (const auto& [scale, larger] : {std::pair{0.10, false}, std::pair{10.0, true}}) {
        Set(scale, scale);
        SetPictureField(box, picture_fields::kOffsetH, Pt(10));
        CurrentDocument->changeFlags = 0;
        EXPECT_FALSE(StepPictureScale(box, larger)) << scale;
        EXPECT_EQ(GetPictureField(box, picture_fields::kScaleH), Pt(scale));
        EXPECT_EQ(GetPictureField(box, picture_fields::kOffsetH), Pt(10));
        EXPECT_EQ(CurrentDocument->changeFlags, 0);
    }
}

}  // namespace
