#include "model/undo_recording.h"

std::int16_t ItemChangeSubKind = 0;

namespace {

UndoRecordingHooks Hooks;

}  // namespace

UndoRecordingHooks GetUndoRecordingHooks() { return Hooks; }
void SetUndoRecordingHooks(const UndoRecordingHooks& hooks) { Hooks = hooks; }

void PrepareUndo(std::int16_t kind) {
    if (Hooks.prepareUndo) Hooks.prepareUndo(kind);
}

bool PrepareTextUndo(std::int16_t kind) { return Hooks.prepareTextUndo ? Hooks.prepareTextUndo(kind) : true; }

bool NoteTypingDeletion(Handle story, std::int32_t from, std::int32_t to) {
    return Hooks.noteTypingDeletion ? Hooks.noteTypingDeletion(story, from, to) : false;
}

void SaveSpacesAfterSelection(bool deleting) {
    if (Hooks.saveSpacesAfterSelection) Hooks.saveSpacesAfterSelection(deleting);
}

void KeepContrastCurvesForUndo(const std::uint8_t* before, std::int32_t beforeSize, std::int32_t afterSize) {
    if (Hooks.keepContrastCurves) Hooks.keepContrastCurves(before, beforeSize, afterSize);
}

void BeginTextReplacement() {
    if (Hooks.beginTextReplacement) Hooks.beginTextReplacement();
}

bool NoteTextReplacement(std::int32_t from, std::int32_t to, bool wholeParagraphs) {
    return Hooks.noteTextReplacement ? Hooks.noteTextReplacement(from, to, wholeParagraphs) : false;
}

void EndTextReplacement() {
    if (Hooks.endTextReplacement) Hooks.endTextReplacement();
}
