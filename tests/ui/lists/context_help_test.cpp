// Tool tips given to a framework window's controls, and context help requests.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/ui/lists/framework_fixture.h"
#include "ui/context_help.h"
#include "ui/control_handlers.h"
#include "ui/tool_tips.h"

namespace {

void QuietHandler(ControlEventRecord* e) { e->result = 0; }

class ControlHelpTest : public ListsFrameworkTest {
protected:
    void SetUp() override {
        ListsFrameworkTest::SetUp();
        SetToolTipProgramFile(FixtureFile());
        id_ = Open();
        ASSERT_EQ(PushCurrentWindow(id_), 0u);
    }
    void TearDown() override {
        PopCurrentWindow();
        SetToolTipProgramFile(-1);
        SetHelpViewer(nullptr);
        ListsFrameworkTest::TearDown();
    }
    const char* Tip(std::int32_t item) {
        sys::WindowHandle w = 0;
        EXPECT_EQ(GetControlWindow(item, &w), 0u);
        return GetAttachedToolTip(w);
    }
    std::uint32_t id_ = 0;
};

// A control bound to a handler takes the tip its window's template has for
// it; SetControlToolTip gives another, or takes it away when there is none.
TEST_F(ControlHelpTest, ControlsTakeTheTipsTheirTablesHold) {
    ASSERT_EQ(RegisterControlClass(QuietHandler, 0x500), 0u);
    std::uint32_t handler = 0;
    ASSERT_EQ(CreateControlHandler(QuietHandler, 0, &handler), 0u);
    EXPECT_EQ(Tip(30), nullptr);
    ASSERT_EQ(BindDialogControl(handler, 30), 0u);
    EXPECT_STREQ(Tip(30), "List tip");
    ASSERT_EQ(SetControlToolTip(31, 9101, 31), 0u);
    EXPECT_STREQ(Tip(31), "Other tip");
    ASSERT_EQ(SetControlToolTip(31, 9101, 99), 0u);
    EXPECT_EQ(Tip(31), nullptr);
    EXPECT_EQ(SetControlToolTip(77, 9101, 31), kFrameworkNoControl);
    EXPECT_EQ(SetControlToolTip(-1, 9101, 31), kFrameworkBadArgument);
    UnregisterControlClass(QuietHandler);
}

std::vector<std::uint32_t> gShown;
bool RecordingViewer(const char*, sys::WindowHandle, std::uint32_t context) {
    gShown.push_back(context);
    return true;
}

// The context number comes from the control's help id, else from the help
// maps (the last record of a key wins); with nothing to show, or nothing to
// show it with, the request is declined.
TEST_F(ControlHelpTest, ContextHelpFindsTheContextOrDeclines) {
    const std::string file = ::testing::TempDir() + "vennar-help.hlp";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    gShown.clear();
    SetHelpViewer(RecordingViewer);
    struct Case {
        std::int32_t type, control;
        std::uint64_t helpId;
        bool shown;
        std::uint32_t context;
    };
    const Case cases[] = {
        {sys::kHelpContextWindow, 30, 0, true, 222},
        {sys::kHelpContextWindow, 30, 5, true, 5},
        {sys::kHelpContextWindow, 31, 0, false, 0},  // mapped to 0
        {sys::kHelpContextMenuItem, 716, 0, true, 333},
        {sys::kHelpContextMenuItem, 30, 0, false, 0},
    };
    for (const Case& c : cases) {
        sys::HelpInfo info;
        info.contextType = c.type;
        info.controlId = c.control;
        info.contextId = c.helpId;
        gShown.clear();
        EXPECT_EQ(ShowContextHelp({file.c_str(), 0, &info}), c.shown) << c.control;
        EXPECT_EQ(gShown, c.shown ? std::vector<std::uint32_t>{c.context} : std::vector<std::uint32_t>{});
    }
    sys::HelpInfo info;
    info.controlId = 30;
    EXPECT_FALSE(ShowContextHelp({"/nonexistent/help.hlp", 0, &info}));
    SetHelpViewer(nullptr);
    EXPECT_FALSE(ShowContextHelp({file.c_str(), 0, &info}));
    std::remove(file.c_str());
}

}  // namespace
