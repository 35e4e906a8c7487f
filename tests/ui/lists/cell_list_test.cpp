#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "system/draw/draw.h"
#include "system/window/window.h"
#include "ui/cell_list.h"
#include "ui/framework_errors.h"
#include "ui/progress.h"

namespace {

const CellListHeader& Header(CellList list) { return *DerefHandleAs<CellListHeader>(list); }

std::string Text(CellList list, int index) {
    char buffer[64] = {};
    std::uint16_t tag = 0;
    if (GetTextCell(list, index, sizeof buffer, &tag, buffer) != 0) return "<error>";
    return buffer;
}

// The interrupt check that path operations reach is the framework's only
// while the cell lists are started: once they end, nothing reads the
// keyboard for a later path operation.
TEST(CellList, TheProgressHooksLastAsLongAsTheLists) {
    ASSERT_EQ(InitCellLists(), kFrameworkOk);
    UserInterruptState() = kUserInterrupt;
    EXPECT_EQ(GeometryCheckInterrupt(0, 0), kUserInterrupt);
    DisposeCellLists();
    EXPECT_EQ(GeometryCheckInterrupt(0, 0), 0);
    EXPECT_FALSE(GeometryProgressShown());
    ClearUserInterrupt();
}

TEST(CellList, NewListHasTheEmptyHeader) {
    CellList list = kNoHandle;
    ASSERT_EQ(NewControlList(&list), 0u);
    EXPECT_EQ(GetHandleSize(list), 96);
    const CellListHeader& h = Header(list);
    EXPECT_EQ(h.endOffset, 24u);
    EXPECT_EQ(h.firstMarker, 0xFFFF);
    EXPECT_EQ(h.secondMarker, 0xFFFF);
    EXPECT_EQ(h.cellCount, 0u);
    EXPECT_EQ(h.cachedIndex, 0u);
    EXPECT_EQ(h.cachedOffset, 24u);
    std::uint32_t offset = 0;
    EXPECT_EQ(GetCellOffset(list, 0, &offset), 0u);
    EXPECT_EQ(offset, 24u);
    DisposeCellList(list);
}

TEST(CellList, NullOutAndFailedAllocation) {
    const std::int32_t handles = CountLiveHandles();
    EXPECT_EQ(NewControlList(nullptr), 4u);
    EXPECT_EQ(GetLastFrameworkError().code, 4u);
    EXPECT_EQ(CountLiveHandles(), handles);

    CellList list = 77;
    FailAllocationsAfter(0);
    EXPECT_EQ(NewControlList(&list), 1u);
    StopFailingAllocations();
    EXPECT_EQ(list, kNoHandle);
}

TEST(CellList, OperationsKeepOrderCountAndEnd) {
    CellList list = kNoHandle, other = kNoHandle;
    ASSERT_EQ(NewControlList(&list), 0u);
    ASSERT_EQ(NewControlList(&other), 0u);
    // Enough text to make the handle grow past its first 96 bytes.
    ASSERT_EQ(AddTextCell(list, kPositionLast, 0, kTextBold, 0, "second cell with a long text"), 0u);
    ASSERT_EQ(AddTextCell(list, kPositionFirst, 0, 0, 0, "first"), 0u);
    ASSERT_EQ(AddSpaceCell(list, kPositionLast, 0, 4, 10), 0u);
    ASSERT_EQ(AddTextCell(list, 1, 0, kTextItalic, 0, "inserted"), 0u);
    std::int32_t count = 0;
    GetCellCount(list, &count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(Text(list, 0), "first");
    EXPECT_EQ(Text(list, 1), "inserted");
    EXPECT_EQ(Text(list, 2), "second cell with a long text");
    std::uint16_t tag = 0;
    char buffer[8];
    EXPECT_EQ(GetTextCell(list, 2, sizeof buffer, &tag, buffer), 0u);
    EXPECT_STREQ(buffer, "second ");  // cut to the buffer
    EXPECT_EQ(tag, kTextBold);
    EXPECT_EQ(GetTextCell(list, 3, sizeof buffer, &tag, buffer), kFrameworkWrongCellKind);

    std::uint32_t end = 0;
    GetCellOffset(list, 4, &end);
    EXPECT_EQ(end, Header(list).endOffset);

    // Copy within and across lists, then delete, then clear.
    ASSERT_EQ(CopyCellToList(list, 2, other, kPositionLast), 0u);
    ASSERT_EQ(CopyCellToList(list, 0, list, kPositionLast), 0u);
    EXPECT_EQ(Text(other, 0), "second cell with a long text");
    EXPECT_EQ(Text(list, 4), "first");
    EXPECT_EQ(DeleteCell(list, 1), 0u);
    EXPECT_EQ(Text(list, 1), "second cell with a long text");
    EXPECT_EQ(DeleteCell(list, 4), kFrameworkIndexOutOfRange);
    EXPECT_EQ(DeleteCell(list, -1), kFrameworkIndexOutOfRange);
    GetCellCount(list, &count);
    EXPECT_EQ(count, 4);

    EXPECT_EQ(ClearCellList(list), 0u);
    const CellListHeader& h = Header(list);
    EXPECT_EQ(h.cellCount, 0u);
    EXPECT_EQ(h.endOffset, 24u);
    EXPECT_EQ(h.cachedOffset, 24u);
    EXPECT_EQ(h.firstMarker, 0xFFFF);
    DisposeCellList(list);
    DisposeCellList(other);
}

TEST(CellList, DuplicateSharesImagesAndOutlivesTheOriginal) {
    CellList list = kNoHandle, copy = kNoHandle;
    ASSERT_EQ(NewControlList(&list), 0u);
    Handle icon = AllocateHandle(8);
    std::memcpy(DerefHandle(icon), "ICONDATA", 8);
    ASSERT_EQ(AddIconHandleCell(list, kPositionLast, 0, icon, 22, 15), 0u);
    FreeHandle(icon);  // the list keeps its own image
    ASSERT_EQ(AddTextCell(list, kPositionLast, 0, 0, 0, "label"), 0u);
    const std::uint32_t image = reinterpret_cast<CellRecord*>(static_cast<std::uint8_t*>(DerefHandle(list)) + 24)->image;
    EXPECT_EQ(GetCellImageReferences(image), 1);

    ASSERT_EQ(DuplicateCellList(list, &copy), 0u);
    EXPECT_EQ(GetCellImageReferences(image), 2);
    EXPECT_EQ(DisposeCellList(list), 0u);
    EXPECT_EQ(GetCellImageReferences(image), 1);
    EXPECT_EQ(Text(copy, 1), "label");
    ASSERT_NE(GetCellImageData(image), kNoHandle);
    EXPECT_EQ(std::memcmp(DerefHandle(GetCellImageData(image)), "ICONDATA", 8), 0);
    std::int32_t width = 0, height = 0;
    EXPECT_EQ(MeasureCellList(copy, 0, &width, &height), 0u);
    EXPECT_EQ(width, 22 + 6 * 5);
    EXPECT_EQ(height, 15);
    DisposeCellList(copy);
    EXPECT_EQ(GetCellImageReferences(image), 0);
}

TEST(CellList, SwatchCellsAndRegisteredKinds) {
    CellList list = kNoHandle;
    ASSERT_EQ(NewControlList(&list), 0u);
    std::uint8_t descriptor[kSwatchDescriptorSize];
    for (int i = 0; i < kSwatchDescriptorSize; ++i) descriptor[i] = static_cast<std::uint8_t>(i + 1);
    ASSERT_EQ(AddSwatchCell(list, kPositionLast, 0, descriptor), 0u);
    ASSERT_EQ(AddTextCell(list, kPositionLast, 0, 0, 0, "x"), 0u);
    std::uint8_t out[kSwatchDescriptorSize] = {};
    EXPECT_EQ(GetSwatchCellData(list, 0, out), 0u);
    EXPECT_EQ(std::memcmp(out, descriptor, sizeof out), 0);
    EXPECT_EQ(GetSwatchCellData(list, 1, out), kFrameworkWrongCellKind);
    EXPECT_EQ(GetSwatchCellData(list, 0, nullptr), kFrameworkNullOutput);

    constexpr FourCharCode kKind = MakeFourCharCode("tsts");
    EXPECT_EQ(RegisterCellKind(kKind, nullptr), kFrameworkBadArgument);
    ASSERT_EQ(RegisterCellKind(kKind, [](CellDrawRequest* r) -> std::int32_t {
                  r->width = *static_cast<const std::int32_t*>(r->data);
                  r->height = 3;
                  return 1;
              }), 0u);
    const std::int32_t widthData = 40;
    ASSERT_EQ(AddCustomCell(list, kPositionFirst, kKind, 0, &widthData, sizeof widthData), 0u);
    std::int32_t width = 0, height = 0;
    MeasureCellList(list, 0, &width, &height);
    EXPECT_EQ(width, 40 + 16 + 6);
    DisposeCellList(list);
}

// A 4 by 4 icon resource image of one colour (0x00RRGGBB), opaque.
std::vector<std::uint8_t> IconImage(std::uint32_t rgb) {
    std::vector<std::uint8_t> b(40 + 16 * 4 + 4 * 4, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    put32(0, 40);
    put32(4, 4);
    put32(8, 8);  // the image and its mask
    b[12] = 1;
    b[14] = 32;
    for (int i = 0; i < 16; ++i) put32(40 + 4 * i, rgb);
    return b;
}

bool GreenSwatches(const void*, std::uint32_t* colour) {
    *colour = 0x0000FF00;
    return true;
}

// Icons show their image, swatches a framed rectangle in the colour the
// colour layer gives (the frame alone without it).
TEST(CellList, IconsAndSwatchesPaintTheirPictures) {
    CellList list = kNoHandle;
    ASSERT_EQ(NewControlList(&list), 0u);
    const std::vector<std::uint8_t> image = IconImage(0xFF0000);
    Handle icon = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(image.data(), &icon, static_cast<std::int32_t>(image.size())), 0);
    ASSERT_EQ(AddIconHandleCell(list, kPositionLast, 0, icon, 4, 4), 0u);
    FreeHandle(icon);  // the store keeps its own copy
    std::uint8_t descriptor[kSwatchDescriptorSize] = {};
    ASSERT_EQ(AddSwatchCell(list, kPositionLast, 0, descriptor), 0u);
    constexpr int kW = 40, kH = 16;
    std::vector<std::uint32_t> pixels(kW * kH, 0x00FFFFFF);
    sys::DeviceContext dc =
        sys::NewSurfaceContext(sys::PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), kW, kH, kW * 4});
    SetSwatchColourResolver(GreenSwatches);
    ASSERT_EQ(DrawCellList(list, dc, 0, 0, kW, kH), 0u);
    EXPECT_EQ(sys::GetPixelColor(dc, 1, 7), 0x000000FFu);   // the icon, 4 high, centred
    EXPECT_EQ(sys::GetPixelColor(dc, 1, 4), 0x00FFFFFFu);   // above it
    EXPECT_EQ(sys::GetPixelColor(dc, 5, 3), sys::GetSystemColor(sys::kColorWindowText));  // the frame
    EXPECT_EQ(sys::GetPixelColor(dc, 10, 8), 0x0000FF00u);  // inside it
    SetSwatchColourResolver(nullptr);
    std::fill(pixels.begin(), pixels.end(), 0x00FFFFFF);
    ASSERT_EQ(DrawCellList(list, dc, 0, 0, kW, kH), 0u);
    EXPECT_EQ(sys::GetPixelColor(dc, 5, 3), sys::GetSystemColor(sys::kColorWindowText));
    EXPECT_EQ(sys::GetPixelColor(dc, 10, 8), 0x00FFFFFFu);
    sys::DeleteContext(dc);
    DisposeCellList(list);
}

std::vector<std::uint8_t> gDrawnPicture;
bool BluePictures(Handle picture, std::uintptr_t dc, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) {
    gDrawnPicture.assign(DerefHandleAs<std::uint8_t>(picture), DerefHandleAs<std::uint8_t>(picture) + GetHandleSize(picture));
    if (const sys::DrawObject fill = sys::NewSolidBrush(0x00FF0000)) {
        sys::FillRectWithBrush(static_cast<sys::DeviceContext>(dc), sys::DrawRect{left, top, right, bottom}, fill);
        sys::DeleteDrawingObject(fill);
    }
    return true;
}

// Pictures take their size; the picture layer draws them, else a frame
// stands in; a duplicate keeps the picture after the original goes.
TEST(CellList, PictureCellsDrawnOrFramed) {
    CellList list = kNoHandle, copy = kNoHandle;
    ASSERT_EQ(NewControlList(&list), 0u);
    const std::uint8_t bytes[] = {'P', 'I', 'C', 'T'};
    Handle picture = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(bytes, &picture, 4), 0);
    ASSERT_EQ(AddPictureCell(list, kPositionLast, 0, picture, 12, 8), 0u);
    FreeHandle(picture);
    EXPECT_EQ(AddPictureCell(list, kPositionLast, 0, kNoHandle, 12, 8), kFrameworkBadArgument);
    std::int32_t width = 0, height = 0;
    ASSERT_EQ(MeasureCellList(list, 0, &width, &height), 0u);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 8);
    ASSERT_EQ(DuplicateCellList(list, &copy), 0u);
    DisposeCellList(list);

    constexpr int kW = 20, kH = 8;
    std::vector<std::uint32_t> pixels(kW * kH, 0x00FFFFFF);
    sys::DeviceContext dc =
        sys::NewSurfaceContext(sys::PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), kW, kH, kW * 4});
    ASSERT_EQ(DrawCellList(copy, dc, 0, 0, kW, kH), 0u);
    EXPECT_EQ(sys::GetPixelColor(dc, 0, 3), sys::GetSystemColor(sys::kColorWindowText));   // the frame's left edge
    EXPECT_EQ(sys::GetPixelColor(dc, 11, 3), sys::GetSystemColor(sys::kColorWindowText));  // its right edge
    EXPECT_EQ(sys::GetPixelColor(dc, 5, 3), 0x00FFFFFFu);
    EXPECT_EQ(sys::GetPixelColor(dc, 14, 3), 0x00FFFFFFu);  // nothing past its width

    SetCellPictureDrawer(BluePictures);
    ASSERT_EQ(DrawCellList(copy, dc, 0, 0, kW, kH), 0u);
    SetCellPictureDrawer(nullptr);
    EXPECT_EQ(gDrawnPicture, std::vector<std::uint8_t>(bytes, bytes + 4));
    EXPECT_EQ(sys::GetPixelColor(dc, 5, 3), 0x00FF0000u);
    EXPECT_EQ(sys::GetPixelColor(dc, 14, 3), 0x00FFFFFFu);
    sys::DeleteContext(dc);
    DisposeCellList(copy);
}

}  // namespace
