// The picture readers look up the program's tables (the fax code tables,
// the bit counts of line art): every test of this folder runs with the
// program's resources open, each test process opening them once.
#include <gtest/gtest.h>

#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

class ProgramResources : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    }
};

[[maybe_unused]] ::testing::Environment* const kProgramResources =
    ::testing::AddGlobalTestEnvironment(new ProgramResources);

}  // namespace
