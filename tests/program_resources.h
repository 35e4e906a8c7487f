// The program's own resources (strings, style tables, dialogs, PostScript
// prologs) opened for a test as the program opens them at start-up. Each
// answers whether the resources are open, for the test to assert:
//   ASSERT_TRUE(test_resources::ReopenProgramResources());
#pragma once

#include "geometry/stroke/dash_stripe.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"

namespace test_resources {

// Opens the program module's resources; false when they are open already.
inline bool OpenProgramResources() { return InitResourceManager(sys::GetProgramModulePath().c_str()) > 0; }

// Opens them unless an earlier test left them open.
inline bool OpenProgramResourcesOnce() { return GetProgramResourceFile() != 0 || OpenProgramResources(); }

// Closes whatever an earlier test left open and opens them afresh.
inline bool ReopenProgramResources() {
    CloseAllResourceFiles();
    return OpenProgramResources();
}

// A private copy of the program's default dash and stripe list (LNDF 1),
// opening the resources when no earlier test did.
inline Handle DefaultDashStyles() {
    OpenProgramResourcesOnce();
    return NewDashStyleList(true);
}

}  // namespace test_resources
