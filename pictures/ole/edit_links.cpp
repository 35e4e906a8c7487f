#include "pictures/ole/edit_links.h"

#include "model/document.h"
#include "pictures/ole/ole_objects.h"
#include "platform/resource_manager.h"
#include "system/controls/dialog.h"

namespace {

struct LinkWalk {
    std::int32_t index = -1;
    ItemRecord* item = nullptr;
} gWalk;

constexpr std::int16_t kStrings = 500;
constexpr std::int16_t kCouldNotUpdateLink = 475;

sys::OleLink* LinkOf(PictureBoxRecord* box) {
    OleObjectRecord* record = OleRecordOf(box);
    auto* object = record && record->kind == kOleLinked ? OleFromId<sys::OleObject>(record->object) : nullptr;
    sys::OleLink* link = nullptr;
    if (object && sys::Failed(object->QueryInterface(sys::kIidOleLink, reinterpret_cast<void**>(&link)))) link = nullptr;
    return link;
}

bool HasContent(const PictureBoxRecord* box) { return box->content != kNoHandle || box->contentReference != 0; }

}  // namespace

PictureBoxRecord* NextLinkedPictureBox(bool restart) {
    if (restart) {
        gWalk.index = 2;
        gWalk.item = gWalk.index < CountSpreadListEntries() ? GetSpreadListEntry(gWalk.index) : nullptr;
    }
    while (gWalk.item) {
        ItemRecord* next = ItemAt(gWalk.item->next);
        while (!next) {
            if (++gWalk.index >= CountSpreadListEntries()) {
                gWalk = LinkWalk{};
                return nullptr;
            }
            gWalk.item = GetSpreadListEntry(gWalk.index);
            if (!gWalk.item) {
                gWalk = LinkWalk{};
                return nullptr;
            }
            next = ItemAt(gWalk.item->next);
        }
        gWalk.item = next;
        PictureBoxRecord* box = AsPictureBox(next);
        if (box && HasContent(box) && IsLinkedOleObject(box)) return box;
    }
    gWalk = LinkWalk{};
    return nullptr;
}

void UpdateAutomaticLink(PictureBoxRecord* box) {
    sys::OleLink* link = LinkOf(box);
    if (!link) return;
    std::uint32_t option = 0;
    if (sys::Succeeded(link->GetUpdateOptions(&option)) && option == sys::kUpdateAlways) RefreshBoxFromObject(box);
    link->Release();
}

void UpdateAutomaticLinks() {
    for (PictureBoxRecord* box = NextLinkedPictureBox(true); box; box = NextLinkedPictureBox(false)) UpdateAutomaticLink(box);
}

sys::HResult SetLinkUpdateOptions(PictureBoxRecord* box, std::uint32_t option) {
    sys::OleLink* link = box ? LinkOf(box) : nullptr;
    if (!link) return sys::kResultFail;
    const sys::HResult r = link->SetUpdateOptions(option);
    link->Release();
    return r;
}

sys::HResult GetLinkUpdateOptions(PictureBoxRecord* box, std::uint32_t* option) {
    sys::OleLink* link = box ? LinkOf(box) : nullptr;
    if (!link) return sys::kResultFail;
    const sys::HResult r = link->GetUpdateOptions(option);
    link->Release();
    return r;
}

sys::HResult UpdateLink(PictureBoxRecord* box, bool showError, sys::WindowHandle owner) {
    sys::OleLink* link = box ? LinkOf(box) : nullptr;
    if (!link) return sys::kResultFail;
    link->Release();
    OleObjectRecord* record = OleRecordOf(box);
    auto* object = OleFromId<sys::OleObject>(record->object);
    if (object->IsUpToDate() != sys::kResultOk) object->Update();
    sys::HResult r = sys::kDataFormatInvalid;
    if (auto* view = OleFromId<sys::DataObject>(record->dataView)) {
        sys::FormatDesc f;
        ChooseRenderingFormat(view, &f);
        sys::StorageMedium m;
        r = view->GetData(&f, &m);
        if (sys::Succeeded(r)) {
            RefreshBoxPicture(box, f.format, m.global);
            sys::ReleaseStorageMedium(&m);
        }
    }
    if ((record = OleRecordOf(box))) record->linkValid = sys::Succeeded(r) ? 1 : 0;
    if (sys::Failed(r) && showError)
        sys::ShowMessageBox(owner, GetIndexedString(kStrings, kCouldNotUpdateLink), GetIndexedString(kStrings, 397), 0);
    return r;
}

sys::HResult CancelLink(PictureBoxRecord* box) {
    sys::OleLink* link = box ? LinkOf(box) : nullptr;
    if (!link) return sys::kResultFail;
    link->SetSourceDisplayName(u"");
    link->Release();
    DisposeOleObject(box);
    return sys::kResultOk;
}
