#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "tests/ui/lists/window_fixture.h"
#include "ui/window_placement.h"

namespace {

constexpr FourCharCode kWloc = MakeFourCharCode("WLOC");

class PlacementTest : public HeadlessWindowTest {
protected:
    void SetUp() override {
        HeadlessWindowTest::SetUp();
        CloseAllResourceFiles();
        InitFileManager();
        char pattern[] = "/tmp/vennar-placement-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        const std::string path = dir_ + "/prefs.rsrc";
        ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &prefs_), kResourceOk);
        SetPlacementResourceFile(prefs_);
    }
    void TearDown() override {
        SetPlacementResourceFile(-1);
        CloseAllResourceFiles();
        CloseAllFiles();
        std::system(("rm -rf '" + dir_ + "'").c_str());
        HeadlessWindowTest::TearDown();
    }
    WindowPlacementRecord Record(Handle h) { return *DerefHandleAs<WindowPlacementRecord>(h); }
    std::string dir_;
    std::int16_t prefs_ = 0;
};

TEST_F(PlacementTest, MissingResourceIsCreatedFromTheDefaults) {
    Handle p = LoadWindowPlacement(191, {100, 120}, {300, 420}, 0x0200, nullptr);
    ASSERT_NE(p, kNoHandle);
    const WindowPlacementRecord r = Record(p);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 300);
    EXPECT_EQ(r.flags, 0x0200);
    SetCurrentResourceFile(prefs_);
    Handle stored = LoadResourceFromCurrentFile(kWloc, 191);
    ASSERT_NE(stored, kNoHandle);
    ASSERT_EQ(GetHandleSize(stored), 12);
    EXPECT_EQ(std::memcmp(DerefHandle(stored), &r, 12), 0);
    DisposeWindowPlacement(p);
}

TEST_F(PlacementTest, SavedPlacementIsRestoredOnTheWorkArea) {
    Handle p = LoadWindowPlacement(195, {0, 0}, {100, 100}, 0, nullptr);
    sys::MoveWindow(window_, 40, 50, 260, 180, false);
    RecordWindowPlacement(window_, p);
    EXPECT_EQ(Record(p).state, kPlacementSavedState);
    ASSERT_TRUE(SaveWindowPlacement(p));
    const sys::Rect client = sys::GetClientRect(window_);
    DisposeWindowPlacement(p);

    sys::MoveWindow(window_, 5, 5, 100, 100, false);
    p = LoadWindowPlacement(195, {0, 0}, {100, 100}, 0, nullptr);
    ASSERT_TRUE(PlaceSavedWindow(window_, p, 0, true));
    EXPECT_EQ(sys::GetWindowRect(window_), (sys::Rect{40, 50, 300, 230}));
    EXPECT_EQ(sys::GetClientRect(window_), client);

    // Off the work area: moved back onto it, the size kept.
    const sys::Rect work = GetWorkArea();
    auto* r = DerefHandleAs<WindowPlacementRecord>(p);
    r->left = static_cast<std::int16_t>(work.right - 20);
    r->top = -300;
    ASSERT_TRUE(PlaceSavedWindow(window_, p, 0, true));
    const sys::Rect placed = sys::GetWindowRect(window_);
    EXPECT_EQ(placed.right, work.right);
    EXPECT_EQ(placed.top, work.top);
    EXPECT_EQ(placed.Width(), 260);
    DisposeWindowPlacement(p);
}

TEST_F(PlacementTest, NamedSettingsRoundTripAndBadTextFallsBack) {
    Handle p = LoadWindowPlacement(0, {10, 20}, {110, 220}, 3, "Test Palette");
    EXPECT_EQ(Record(p).left, 10);
    auto* r = DerefHandleAs<WindowPlacementRecord>(p);
    r->left = 70;
    r->top = 80;
    r->width = 150;
    r->height = 90;
    r->flags = 5;
    ASSERT_TRUE(SaveWindowPlacement(p));
    DisposeWindowPlacement(p);
    p = LoadWindowPlacement(0, {10, 20}, {110, 220}, 3, "Test Palette");
    const WindowPlacementRecord back = Record(p);
    EXPECT_EQ(back.left, 70);
    EXPECT_EQ(back.top, 80);
    EXPECT_EQ(back.width, 150);
    EXPECT_EQ(back.height, 90);
    EXPECT_EQ(back.flags, 5);
    DisposeWindowPlacement(p);

    for (const char* bad : {"(1,2)-(3", "garbage", "(5,5)-(1,1) 0", "(1,2)-(3,4) 0 extra"}) {
        SettingsWrite(0, SettingName(), SettingName("Test Palette"), bad, static_cast<std::uint32_t>(std::strlen(bad) + 1),
                      sys::kSettingString);
        p = LoadWindowPlacement(0, {10, 20}, {110, 220}, 3, "Test Palette");
        EXPECT_EQ(Record(p).left, 10) << bad;
        EXPECT_EQ(Record(p).width, 100) << bad;
        DisposeWindowPlacement(p);
    }
}

}  // namespace
