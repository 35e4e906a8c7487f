// The picture readers look up the program's tables (the fax code tables,
// the bit counts of line art): every test of this folder runs with the
// program's resources open, each test process opening them once, and with
// the colour models registered as at start-up: the raster pipeline converts
// its bands through them.
#include <gtest/gtest.h>

#include "colour/builtin_models.h"
#include "colour/colour_conversion.h"
#include "colour/colour_models.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

class ProgramResources : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        if (!IsColorModelRegistered(kModelGray)) {
            LoadColorCurves();
            InitColorModelRegistry();
        }
    }
};

[[maybe_unused]] ::testing::Environment* const kProgramResources =
    ::testing::AddGlobalTestEnvironment(new ProgramResources);

}  // namespace
