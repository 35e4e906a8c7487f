// What the framework's start and stop set up and take down besides its
// windows: the button family's cell list and property, the palette question
// that modules may answer, and a stop that empties the current-window stack
// without a failure.
#include "framework_support.h"
#include "ui/cell_list.h"
#include "ui/palette.h"
#include "ui/plain_dialogs.h"
#include "tests/callback_subscriber.h"

namespace {

int gErrorOffers = 0;
int gQuestions = 0;
sys::WindowHandle gClaimedPalette = 0;
bool RecordingDispatcher(std::int16_t callback, void* record) {
    if (callback == kCallbackFrameworkError) {
        ++gErrorOffers;
        return true;
    }
    if (callback == kCallbackPaletteQuestion) {
        ++gQuestions;
        auto* question = static_cast<PaletteQuestionCallbackRecord*>(record);
        if (question->window == gClaimedPalette) question->answer = 1;
        return true;
    }
    return false;
}

TEST_F(FrameworkTest, StopEmptiesTheWindowStackWithoutOfferingAnError) {
    const std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    test_callbacks::Listen({kCallbackFrameworkError, kCallbackPaletteQuestion}, RecordingDispatcher);
    gErrorOffers = 0;
    EXPECT_EQ(StopDialogFramework(), 0u);
    EXPECT_EQ(gErrorOffers, 0);
    EXPECT_EQ(GetLastFrameworkError().code, 0u);
    ASSERT_EQ(StartDialogFramework(), 0u);
    std::uint32_t current = 1;
    EXPECT_EQ(GetCurrentWindowId(&current), 0u);
    EXPECT_EQ(current, 0u) << "the stack starts empty again";
}

TEST_F(FrameworkTest, TheButtonFamilyKeepsACellListWithOneIconCellAndAProperty) {
    const CellList cells = GetButtonCellList();
    ASSERT_NE(cells, kNoHandle);
    std::int32_t count = 0;
    EXPECT_EQ(GetCellCount(cells, &count), 0u);
    EXPECT_EQ(count, 1);
    FourCharCode kind = 0;
    EXPECT_EQ(GetCellKind(cells, 0, &kind), 0u);
    EXPECT_EQ(kind, kCellColorIcon);
    EXPECT_NE(GetButtonProcedureProperty(), 0u);
    EXPECT_EQ(StopDialogFramework(), 0u);
    EXPECT_EQ(GetButtonCellList(), kNoHandle);
    EXPECT_EQ(GetButtonProcedureProperty(), 0u);
    ASSERT_EQ(StartDialogFramework(), 0u);
}

// A floating palette is a window of the palette class, which framework
// palettes are; modules registered for the palette question may say
// otherwise, while the framework runs.
TEST_F(FrameworkTest, PalettesAreKnownByTheirClassAndModulesMayClaimOthers) {
    const sys::WindowHandle palette = GetFrameworkSystemWindow(OpenModeless(kWindowPalette));
    const sys::WindowHandle modeless = GetFrameworkSystemWindow(OpenModeless(kWindowModeless));
    EXPECT_EQ(sys::GetWindowClassName(palette), kPaletteClass);
    EXPECT_TRUE(IsFloatingPalette(palette));
    EXPECT_FALSE(IsFloatingPalette(modeless));
    test_callbacks::Listen({kCallbackFrameworkError, kCallbackPaletteQuestion}, RecordingDispatcher);
    gClaimedPalette = modeless;
    gQuestions = 0;
    EXPECT_TRUE(IsFloatingPalette(modeless));
    EXPECT_GT(gQuestions, 0);
    EXPECT_EQ(StopDialogFramework(), 0u);
    // Without the framework nobody asks the modules.
    const sys::WindowHandle plain = sys::CreateWindowWithClass(0, sys::kButtonClass, "", sys::kStylePopup, 0, 0, 10,
                                                               10, 0, 0, 0, nullptr);
    gClaimedPalette = plain;
    gQuestions = 0;
    EXPECT_FALSE(IsFloatingPalette(plain));
    EXPECT_EQ(gQuestions, 0);
    sys::DestroyWindow(plain);
    ASSERT_EQ(StartDialogFramework(), 0u);
}

// A dialog opens where it was last closed, its template id the key; a
// place off the desktop is pulled back onto it; another template centres.
TEST_F(FrameworkTest, ADialogReopensWhereItWasClosed) {
    ASSERT_EQ(InitWindowDataTable(), 0u);
    const sys::WindowHandle w = sys::CreateWindowWithClass(0, sys::kButtonClass, "", sys::kStylePopup, 0, 0, 120,
                                                           80, 0, 0, 0, nullptr);
    ASSERT_NE(w, 0u);
    sys::SetWindowPosition(w, 0, 37, 51, 0, 0, sys::kPosNoSize | sys::kPosNoZOrder);
    RememberDialogPlace(w, 236);
    sys::SetWindowPosition(w, 0, 300, 200, 0, 0, sys::kPosNoSize | sys::kPosNoZOrder);
    PlaceDialogAsRemembered(w, 236);
    EXPECT_EQ(sys::GetWindowRect(w).left, 37);
    EXPECT_EQ(sys::GetWindowRect(w).top, 51);

    const sys::Rect desktop = sys::GetWindowRect(sys::GetDesktopWindowHandle());
    sys::SetWindowPosition(w, 0, desktop.right + 500, -400, 0, 0, sys::kPosNoSize | sys::kPosNoZOrder);
    RememberDialogPlace(w, 238);
    PlaceDialogAsRemembered(w, 238);
    EXPECT_EQ(sys::GetWindowRect(w).right, desktop.right);
    EXPECT_EQ(sys::GetWindowRect(w).top, desktop.top);

    PlaceDialogAsRemembered(w, 4321);
    EXPECT_EQ(sys::GetWindowRect(w).left, desktop.left + (desktop.Width() - 120) / 2);
    sys::DestroyWindow(w);
}

}  // namespace
