#include "files/picture_check.h"

#include "files/document/document_header.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "ui/busy_cursor.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kUpdateQuestion = 22;  // of string list 507

PictureUsageOpener UsageOpener = nullptr;

}  // namespace

void SetPictureUsageOpener(PictureUsageOpener opener) { UsageOpener = opener; }

void CheckDocumentPictures(std::int16_t slot, bool modeThree) {
    DocumentRecord* document = GetDocumentRecord(slot);
    if (!document || !document->self) return;
    const std::uint16_t setting = HeaderWord(document->settings, 0) & kAutoPictureImportMask;
    if (setting != kAutoPictureImportOn && setting != kAutoPictureImportVerify) return;
    const std::int16_t previous = CurrentDocumentSlot;
    SetCurrentDocument(slot);
    const bool stale = HasMissingPictures();
    if (stale && setting == kAutoPictureImportOn) {
        SetCursorById(kCursorIdWait);
        UpdateModifiedPictures(false);
        SetCursorById(kCursorIdArrow);
    } else if (stale) {
        SetAlertTextsFromList(0, kUpdateQuestion, 0, 0);
        if (AlertWithWarningIcon(kAlertUpdatePictures, nullptr) == kAlertButtonOk && UsageOpener) UsageOpener(modeThree);
    }
    if (previous >= 0) SetCurrentDocument(previous);
}

void RereadDocumentPictures(std::int16_t slot) {
    DocumentRecord* document = GetDocumentRecord(slot);
    if (!document || !document->self) return;
    const std::int16_t previous = CurrentDocumentSlot;
    SetCurrentDocument(slot);
    SetCursorById(kCursorIdWait);
    UpdateModifiedPictures(true);
    SetCursorById(kCursorIdArrow);
    if (previous >= 0 && previous != slot) SetCurrentDocument(previous);
}
