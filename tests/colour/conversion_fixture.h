// The program's resources (curves, separation table, string lists) and the
// built-in colour models, as start-up leaves them.
#pragma once

#include <gtest/gtest.h>

#include "colour/builtin_models.h"
#include "colour/colour_conversion.h"
#include "colour/context_stack.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

class ConversionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_EQ(LoadColorCurves(), 0);
        DisposeColorModelRegistry();
        ASSERT_EQ(InitColorModelRegistry(), 1);
        ASSERT_EQ(InitColorContextStack(), 0);
    }
    void TearDown() override {
        DisposeColorContextStack();
        DisposeColorModelRegistry();
        FreeColorCurves();
    }
};
