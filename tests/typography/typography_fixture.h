// The text fixture with the program's resources in the chain, so that
// string lists, menus and the default style tables are found.
#pragma once

#include "../text/text_fixture.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"

class TypographyTest : public TextTest {
protected:
    void SetUp() override {
        if (GetProgramResourceFile() == 0) {
            ASSERT_GT(InitResourceManager(sys::GetProgramModulePath().c_str()), 0);
        }
        TextTest::SetUp();
    }
};
