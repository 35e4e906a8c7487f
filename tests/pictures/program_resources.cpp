// The picture readers look up the program's tables (the fax code tables,
// the bit counts of line art): every test of this folder runs with the
// program's resources open, each test process opening them once.
#include <gtest/gtest.h>

#include "platform/resource_manager.h"
#include "system/module/module.h"

namespace {

class ProgramResources : public ::testing::Environment {
public:
    void SetUp() override {
        if (GetProgramResourceFile() == 0) { ASSERT_GT(InitResourceManager(sys::GetProgramModulePath().c_str()), 0); }
    }
};

[[maybe_unused]] ::testing::Environment* const kProgramResources =
    ::testing::AddGlobalTestEnvironment(new ProgramResources);

}  // namespace
