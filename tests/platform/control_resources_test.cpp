// Pictures and dialog templates from the resource chain, and the control
// value and selection operations on real controls of the headless display.
#include "platform/control_resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "platform/file_manager.h"
#include "platform/graphics_device.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/controls/scroll_bars.h"
#include "system/display/display.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

class InterfaceResources : public ::testing::Test {
protected:
    void SetUp() override {
        CloseAllResourceFiles();
        InitFileManager();
        std::int16_t reference = 0;
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, PLATFORM_MENU_MODULE, kPermissionRead, &reference), kResourceOk);
    }
    void TearDown() override {
        CloseAllResourceFiles();
        CloseAllFiles();
    }
};

TEST_F(InterfaceResources, PicturesAndTemplates) {
    sys::DrawObject bitmap = LoadBitmapFromResource(700);
    ASSERT_NE(bitmap, 0u);
    sys::BitmapInfo info{};
    ASSERT_TRUE(sys::GetBitmapInfo(bitmap, &info));
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 3);
    sys::DeleteDrawingObject(bitmap);
    EXPECT_EQ(LoadBitmapFromResource(701), 0u);

    sys::IconHandle icon = LoadIconFromResource(710);
    ASSERT_NE(icon, 0u);
    std::int32_t w = 0, h = 0;
    EXPECT_TRUE(sys::GetIconSize(icon, &w, &h));
    EXPECT_EQ(w, 32);
    sys::DestroyIcon(icon);
    EXPECT_NE(LoadIconFromResource(static_cast<std::int16_t>(sys::kIconHand)), 0u) << "the system's icon";

    sys::ImageListHandle list = LoadIconImageList(710);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(sys::GetImageCount(list), 1) << "the entry is already a one-bit image";
    DestroyImageList(list);
    EXPECT_EQ(LoadIconImageList(711), 0u);

    void* dialog = LoadDialogTemplate(720);
    ASSERT_NE(dialog, nullptr);
    Handle resource = LoadResourceByType(5, 720);
    ASSERT_EQ(GetPointerSize(dialog), GetHandleSize(resource));
    EXPECT_EQ(std::memcmp(dialog, DerefHandle(resource), static_cast<std::size_t>(GetHandleSize(resource))), 0);
    FreePointer(dialog);
    EXPECT_EQ(LoadDialogTemplate(721), nullptr);
}

// The colour at the middle of a list's image 0.
sys::ColorRef FirstImageColor(sys::ImageListHandle list) {
    sys::DeviceContext screen = sys::NewScreenInformationContext();
    sys::DeviceContext mem = sys::NewMemoryContext(screen);
    sys::DrawObject bitmap = sys::NewCompatibleBitmap(screen, 16, 16);
    sys::DrawObject old = sys::SelectDrawingObject(mem, bitmap);
    sys::DrawImageListImage(list, 0, mem, 0, 0, sys::kImageDrawNormal);
    sys::ColorRef color = sys::GetPixelColor(mem, 8, 8);
    sys::SelectDrawingObject(mem, old);
    sys::DeleteDrawingObject(bitmap);
    sys::DeleteContext(mem);
    sys::DeleteContext(screen);
    return color;
}

TEST_F(InterfaceResources, IconListsFollowTheScreenDepthOfTheDevices) {
    // Group 716 holds 16 x 16 images at 1 bit (red), 4 bits (green) and 8 bits (blue).
    struct Case {
        int depth;
        int images;
        sys::ColorRef first;
    } cases[] = {
        {4, 2, sys::MakeColorRef(0, 255, 0)},
        {8, 2, sys::MakeColorRef(0, 0, 255)},
        {32, 2, sys::MakeColorRef(0, 0, 255)},
        {1, 1, sys::MakeColorRef(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        SetSimulatedScreenFormat(c.depth, false);
        sys::ImageListHandle list = LoadIconImageList(716);
        ASSERT_NE(list, 0u);
        EXPECT_EQ(sys::GetImageCount(list), c.images);
        std::int32_t w = 0, h = 0;
        EXPECT_TRUE(sys::GetImageSize(list, &w, &h));
        EXPECT_EQ(w, 16);
        EXPECT_EQ(FirstImageColor(list), c.first);
        DestroyImageList(list);
    }
    SetSimulatedScreenFormat(32, false);
}

TEST_F(InterfaceResources, IconsTakeTheNearestSizeInTheColoursTheScreenShows) {
    struct Case {
        int depth;
        sys::ColorRef color;
    } cases[] = {{32, sys::MakeColorRef(0, 0, 255)}, {4, sys::MakeColorRef(0, 255, 0)}, {1, sys::MakeColorRef(255, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        SetSimulatedScreenFormat(c.depth, false);
        sys::IconHandle icon = LoadIconFromResource(716);
        ASSERT_NE(icon, 0u);
        std::int32_t w = 0, h = 0;
        EXPECT_TRUE(sys::GetIconSize(icon, &w, &h));
        EXPECT_EQ(w, 16);
        sys::DeviceContext screen = sys::NewScreenInformationContext();
        sys::DeviceContext mem = sys::NewMemoryContext(screen);
        sys::DrawObject bitmap = sys::NewCompatibleBitmap(screen, 16, 16);
        sys::DrawObject old = sys::SelectDrawingObject(mem, bitmap);
        sys::DrawIconHandle(mem, icon, 0, 0);
        EXPECT_EQ(sys::GetPixelColor(mem, 8, 8), c.color);
        sys::SelectDrawingObject(mem, old);
        sys::DeleteDrawingObject(bitmap);
        sys::DeleteContext(mem);
        sys::DeleteContext(screen);
        sys::DestroyIcon(icon);
    }
    SetSimulatedScreenFormat(32, false);
}

// A group entry's planes and bits come from the file: a depth no screen has
// (their product past 32 bits) is never the one shown.
TEST_F(InterfaceResources, AnIconGroupOfAnImpossibleDepthGivesNoImageList) {
    char path[] = "/tmp/vennar-icon-group-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    unlink(path);
    ASSERT_EQ(CreateResourceFileByName(path), kResourceOk);
    std::int16_t reference = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, path, kPermissionReadWrite, &reference), kResourceOk);
    // The fixture's group with its entry claiming planes 65407 and bits 65279.
    Handle fixture = LoadResourceByType(14, 710);
    ASSERT_GE(GetHandleSize(fixture), 6 + 14);
    std::vector<std::uint8_t> group(DerefHandleAs<std::uint8_t>(fixture), DerefHandleAs<std::uint8_t>(fixture) + 6 + 14);
    const std::uint8_t impossible[4] = {0x7F, 0xFF, 0xFF, 0xFE};
    std::memcpy(group.data() + 6 + 4, impossible, 4);
    Handle handle = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(group.data(), &handle, static_cast<std::int32_t>(group.size())), 0);
    AddResource(handle, 14, 712, "");
    ASSERT_EQ(GetResourceError(), kResourceOk);
    EXPECT_EQ(LoadIconImageList(712), 0u);
    CloseResourceFile(reference);
    unlink(path);
}

class ControlValues : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        ASSERT_TRUE(sys::RegisterStandardControls());
        sys::WindowClass parentClass;
        parentClass.name = "VennarTestParent";
        parentClass.procedure = sys::DefaultWindowProcedure;
        sys::RegisterWindowClass(parentClass);
        parent_ = sys::CreateWindowWithClass(0, "VennarTestParent", "Dialog", sys::kStyleVisible, 0, 0, 300, 200, 0,
                                             0, 0, nullptr);
        ASSERT_NE(parent_, 0u);
    }
    void TearDown() override { sys::ResetWindowSystem(); }
    sys::WindowHandle Child(const char* kind, std::uint32_t style, std::uint32_t id, bool visible = true) {
        return sys::CreateWindowWithClass(0, kind, "", sys::kStyleChild | (visible ? sys::kStyleVisible : 0) | style,
                                          10, 20, 100, 20, parent_, id, 0, nullptr);
    }
    sys::WindowHandle parent_ = 0;
};

TEST_F(ControlValues, HiliteValuesAndRanges) {
    sys::WindowHandle check = Child("Button", sys::kButtonAutoCheckBox, 10);
    ASSERT_NE(check, 0u);
    SetControlHilite(check, 254);
    EXPECT_FALSE(sys::IsWindowEnabled(check));
    SetControlHilite(check, 0);
    EXPECT_TRUE(sys::IsWindowEnabled(check));
    SetControlHilite(check, 255);
    EXPECT_FALSE(sys::IsWindowEnabled(check));
    SetControlValue(check, 1);
    EXPECT_EQ(GetControlValue(check), 1);

    sys::WindowHandle bar = Child("ScrollBar", sys::kScrollBarHorizontal, 11);
    ASSERT_NE(bar, 0u);
    std::int32_t oldMaximum = AccessScrollBarRange(bar, 0, 1);
    EXPECT_EQ(AccessScrollBarRange(bar, 200, 3), oldMaximum) << "setting answers the old maximum";
    EXPECT_EQ(AccessScrollBarRange(bar, 10, 2), 0);
    EXPECT_EQ(AccessScrollBarRange(bar, 0, 0), 10);
    EXPECT_EQ(AccessScrollBarRange(bar, 0, 1), 200);
    EXPECT_EQ(AccessScrollBarRange(bar, 5, 9), 0) << "other operations do nothing";
    SetControlValue(bar, 50);
    EXPECT_EQ(GetControlValue(bar), 50);

    sys::WindowHandle label = Child("Static", 0, 12);
    SetControlValue(label, 5);
    EXPECT_EQ(GetControlValue(label), 0) << "other classes have no value";

    std::uint32_t style = 0;
    sys::WindowHandle window = 0;
    ShortRect rect{};
    GetDialogItemInfo(parent_, 11, &style, &window, &rect);
    EXPECT_EQ(window, bar);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 110);
    EXPECT_EQ(rect.bottom, 40);
}

TEST_F(ControlValues, TextSelectionOnlyInEditFields) {
    sys::WindowHandle edit = Child("Edit", 0, 20);
    sys::WindowHandle hidden = Child("Edit", 0, 21, false);
    sys::WindowHandle label = Child("Static", 0, 22);
    ASSERT_NE(edit, 0u);
    sys::SetWindowText(edit, "Hello, world");
    SelectDialogItemText(parent_, 20, 2, 5);
    EXPECT_EQ(sys::GetFocusWindow(), edit);
    std::uint32_t start = 0, end = 0;
    sys::SendWindowMessage(edit, sys::kEditGetSel, reinterpret_cast<sys::WParam>(&start),
                           reinterpret_cast<sys::LParam>(&end));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 5u);
    SelectDialogItemText(parent_, 22, 0, 1);
    EXPECT_EQ(sys::GetFocusWindow(), edit) << "a static item is left alone";
    (void)label;
    sys::SetWindowText(hidden, "abcdef");
    SelectDialogItemText(parent_, 21, 1, 3);
    sys::QueuedMessage m;
    bool posted = false;
    while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove)) {
        if (m.window == hidden && m.message == sys::kEditSetSel) posted = true;
        sys::DispatchWindowMessage(m);
    }
    EXPECT_TRUE(posted) << "a hidden field gets the selection after the focus change";
}

}  // namespace
