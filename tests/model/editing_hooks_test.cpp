// The document model's requests of the item editing code when that code has
// installed nothing: nothing is recorded or refreshed, and every change may
// go ahead.
#include <gtest/gtest.h>

#include "geometry/tool_state.h"
#include "model/measurements_requests.h"
#include "model/selection.h"
#include "model/undo_recording.h"

namespace {

TEST(EditingHooks, WithoutTheUndoRecordingEveryChangeGoesAhead) {
    const UndoRecordingHooks saved = GetUndoRecordingHooks();
    SetUndoRecordingHooks({});
    PrepareUndo(kUndoTyping);
    EXPECT_TRUE(PrepareTextUndo(kUndoTyping));
    // False lets the deletion go ahead.
    EXPECT_FALSE(NoteTypingDeletion(kNoHandle, 0, 4));
    SaveSpacesAfterSelection(true);
    SetUndoRecordingHooks(saved);
}

TEST(EditingHooks, WithoutThePaletteThereIsNoneToRefresh) {
    const MeasurementsRequestHooks saved = GetMeasurementsRequestHooks();
    SetMeasurementsRequestHooks({});
    EXPECT_FALSE(IsMeasurementsPaletteShown());
    UpdateMeasurements(kMeasureForcedCurrentItem);
    SetMeasurementsRequestHooks(saved);
}

TEST(EditingHooks, WithoutTheToolPaletteTheToolStaysAsItIs) {
    const ToolChangeHooks saved = GetToolChangeHooks();
    SetToolChangeHooks({});
    const std::int16_t tool = CurrentTool;
    ChangeCurrentTool(tool == kToolContent ? kToolItem : kToolContent, 0);
    EXPECT_EQ(CurrentTool, tool);
    SetToolChangeHooks(saved);
}

}  // namespace
