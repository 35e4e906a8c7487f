// The program's resources and the colour-model registry, and a list of the
// nine default colours to work on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

struct ColourTest : ::testing::Test {
    static void SetUpTestSuite() {
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_EQ(InitColorModelRegistry(), 1);
    }
    void SetUp() override {
        list = BuildDefaultColorList();
        ASSERT_NE(list, kNoHandle);
    }
    void TearDown() override { DisposeColorList(list); }

    std::string Name(ColorId id, std::int32_t form = 0) {
        char buffer[256] = {};
        GetColorName(list, id, form, sizeof buffer, buffer);
        return buffer;
    }
    std::string Value(ColorId id, std::int32_t slot = 1) {
        FourCharCode model = 0;
        char buffer[kColorValueSize] = {};
        if (!GetColorValue(list, id, slot, &model, buffer)) return "";
        return buffer;
    }
    ColorId NewNamed(const char* name) {
        ColorId id = AddNewColor(list);
        EXPECT_EQ(SetColorName(list, id, 0, name), 1);
        return id;
    }
    Handle list = kNoHandle;
};
