// The text fixture with the program's resources in the chain, so that
// string lists, menus and the default style tables are found.
#pragma once

#include "../text/text_fixture.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

class TypographyTest : public TextTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        TextTest::SetUp();
    }
};
