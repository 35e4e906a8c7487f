#include "files/picture_check.h"

#include "files/document/document_header.h"
#include "model/document.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "shell/model_services_shell.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kUpdateQuestion = 22;  // of string list 507

PictureUsageOpener UsageOpener = nullptr;

template <typename Visit>
void ForEachPictureBox(const DocumentRecord* document, Visit visit) {
    for (std::int32_t i = 0; i < GetHandleSize(document->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef)); i++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(document->spreadList)[i]);
        for (ItemRecord* item = ItemAt(spread ? spread->next : kNoItem); item; item = ItemAt(item->next))
            if (PictureBoxRecord* box = AsPictureBox(item)) visit(box);
    }
}

bool MissingOrModified(std::int16_t status) { return status == kLinkMissing || status == kLinkModified; }

}  // namespace

void SetPictureUsageOpener(PictureUsageOpener opener) { UsageOpener = opener; }

void CheckDocumentPictures(std::int16_t slot, bool modeThree) {
    DocumentRecord* document = GetDocumentRecord(slot);
    if (!document || !document->self) return;
    const std::uint16_t setting = HeaderWord(document->settings, 0) & kAutoPictureImportMask;
    if (setting != kAutoPictureImportOn && setting != kAutoPictureImportVerify) return;
    const std::int16_t previous = CurrentDocumentSlot;
    SetCurrentDocument(slot);
    bool stale = false;
    ForEachPictureBox(document, [&](PictureBoxRecord* box) { stale = stale || MissingOrModified(GetPictureLinkStatus(box, false)); });
    if (stale && setting == kAutoPictureImportOn) {
        ForEachPictureBox(document, [](PictureBoxRecord* box) {
            if (GetPictureLinkStatus(box, false) == kLinkModified) UpdatePictureFromFile(box);
        });
    } else if (stale) {
        SetAlertTextsFromList(0, kUpdateQuestion, 0, 0);
        if (AlertWithWarningIcon(kAlertUpdatePictures, nullptr) == kAlertButtonOk && UsageOpener) UsageOpener(modeThree);
    }
    if (previous >= 0) SetCurrentDocument(previous);
}
