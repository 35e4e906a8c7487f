#include "pictures/ole/edit_links.h"

#include <algorithm>
#include <new>
#include <vector>

#include "model/document.h"
#include "pictures/ole/ole_commands.h"
#include "pictures/ole/ole_objects.h"
#include "platform/resource_manager.h"
#include "system/controls/dialog.h"
#include "system/dialogs/edit_links_dialog.h"

namespace {

struct LinkWalk {
    std::int32_t index = -1;
    ItemRecord* item = nullptr;
} gWalk;

constexpr std::int16_t kStrings = 500;
constexpr std::int16_t kCouldNotUpdateLink = 475;

// The box's link interface; null with the reason in *why: kResultFail for
// no box or no object, the object's own answer when it is no link.
sys::OleLink* LinkOf(PictureBoxRecord* box, sys::HResult* why = nullptr) {
    OleObjectRecord* record = box ? OleRecordOf(box) : nullptr;
    auto* object = record ? OleFromId<sys::OleObject>(record->object) : nullptr;
    sys::HResult r = sys::kResultFail;
    sys::OleLink* link = nullptr;
    if (object) {
        r = object->QueryInterface(sys::kIidOleLink, reinterpret_cast<void**>(&link));
        if (sys::Failed(r)) link = nullptr;
        else if (!link) r = sys::kResultNoInterface;
    }
    if (why) *why = r;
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
    sys::HResult why = sys::kResultFail;
    sys::OleLink* link = LinkOf(box, &why);
    if (!link) return why;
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
    link->SetSourceMoniker(nullptr, sys::ClassId{});
    link->Release();
    DisposeOleObject(box);
    return sys::kResultOk;
}

sys::HResult GetLinkSource(PictureBoxRecord* box, std::string* displayName, std::string* fullType, bool* available,
                           bool* selected) {
    sys::OleLink* link = box ? LinkOf(box) : nullptr;
    if (!link) return sys::kResultFail;
    OleObjectRecord* record = OleRecordOf(box);
    if (available) *available = record->linkValid != 0;
    if (selected) *selected = static_cast<ItemRecord*>(box) == CurrentItem;
    auto cut = [](std::string text) {
        // An 80-byte block with its terminator, never ending inside a character.
        if (text.size() > 79) {
            std::size_t n = 79;
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
            text.resize(n);
        }
        return text;
    };
    if (fullType) {
        std::u16string type;
        auto* object = OleFromId<sys::OleObject>(record->object);
        if (object && sys::Succeeded(object->GetUserType(sys::kUserTypeFull, &type))) *fullType = cut(sys::Utf8FromUtf16(type));
        else fullType->clear();
    }
    std::u16string name;
    const sys::HResult r = link->GetSourceDisplayName(&name);
    if (displayName) *displayName = sys::Utf8FromUtf16(name);
    link->Release();
    return r;
}

bool BuildSourceMoniker(const std::string& displayName, std::uint32_t fileNameLength, sys::Moniker** out) {
    *out = nullptr;
    const std::u16string name = sys::Utf16FromUtf8(displayName);
    const std::size_t fileLength = std::min<std::size_t>(fileNameLength, name.size());
    sys::Moniker* file = nullptr;
    if (sys::Failed(sys::CreateFileMoniker(std::u16string_view(name).substr(0, fileLength), &file)) || !file) return false;
    if (name.size() <= fileLength + 1) {
        *out = file;
        return true;
    }
    sys::Moniker* item = nullptr;
    sys::CreateItemMoniker(u"!", std::u16string_view(name).substr(fileLength + 1), &item);
    sys::HResult r = item ? sys::CreateGenericComposite(file, item, out) : sys::kResultFail;
    file->Release();
    if (item) item->Release();
    return sys::Succeeded(r) && *out;
}

bool ParseSourceName(const std::string& displayName, std::uint32_t* charsEaten, sys::Moniker** out, sys::ClassId* clsid) {
    *out = nullptr;
    *clsid = sys::ClassId{};
    if (charsEaten) *charsEaten = 0;
    std::u16string name = sys::Utf16FromUtf8(displayName);
    if (name.size() > 512) name.resize(512);
    if (sys::Failed(sys::MkParseDisplayName(name, charsEaten, out)) || !*out) return false;
    sys::OleObject* bound = nullptr;
    if (sys::Succeeded((*out)->BindToObject(sys::kIidOleObject, reinterpret_cast<void**>(&bound))) && bound) {
        bound->GetUserClassID(clsid);
        bound->Release();
    }
    return true;
}

std::uint32_t SourceFileNameLength(sys::Moniker* moniker) {
    if (!moniker) return 0;
    std::vector<sys::Moniker*> parts;
    std::uint32_t kind = 0;
    moniker->IsSystemMoniker(&kind);
    if (kind == sys::kMonikerGenericComposite) moniker->Components(&parts);
    sys::Moniker* first = parts.empty() ? moniker : parts.front();
    std::u16string name;
    first->GetDisplayName(&name);
    for (sys::Moniker* m : parts) m->Release();
    return static_cast<std::uint32_t>(name.size());
}

sys::HResult SetLinkSource(PictureBoxRecord* box, const std::string& displayName, std::uint32_t fileNameLength,
                           std::uint32_t* charsEaten, bool validate) {
    sys::OleLink* link = box ? LinkOf(box) : nullptr;
    if (!link) return sys::kResultFail;
    OleObjectRecord* record = OleRecordOf(box);
    record->linkValid = 0;
    sys::Moniker* moniker = nullptr;
    sys::ClassId clsid{};
    bool valid = false;
    const bool made = validate ? ParseSourceName(displayName, charsEaten, &moniker, &clsid) : BuildSourceMoniker(displayName, fileNameLength, &moniker);
    if (validate) valid = !clsid.IsNull();
    if (!made) {
        link->Release();
        return sys::kResultFail;
    }
    sys::HResult r;
    if (!moniker) {
        r = link->SetSourceDisplayName(sys::Utf16FromUtf8(displayName));
    } else {
        r = link->SetSourceMoniker(moniker, clsid);
        moniker->Release();
    }
    link->Release();
    if (sys::Failed(r)) return r;
    if (!(record = OleRecordOf(box))) return sys::kResultFail;
    record->linkValid = valid ? 1 : 0;
    if (auto* object = OleFromId<sys::OleObject>(record->object)) object->Update();
    RefreshBoxFromObject(box);
    return sys::kResultOk;
}

namespace {

class DocumentLinks final : public sys::LinkContainer {
public:
    explicit DocumentLinks(sys::WindowHandle owner) : owner_(owner) {}
    sys::HResult QueryInterface(const sys::InterfaceId&, void** out) override {
        if (out) *out = nullptr;
        return sys::kResultNoInterface;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        if (--count_) return count_;
        delete this;
        return 0;
    }
    sys::LinkId GetNextLink(sys::LinkId link) override {
        return reinterpret_cast<sys::LinkId>(NextLinkedPictureBox(link == 0));
    }
    sys::HResult SetLinkUpdateOptions(sys::LinkId link, std::uint32_t option) override {
        std::uint32_t was = 0;
        const bool known = sys::Succeeded(::GetLinkUpdateOptions(Box(link), &was));
        const sys::HResult r = ::SetLinkUpdateOptions(Box(link), option);
        // The option is saved with the object, so a change is a change of the document.
        if (sys::Succeeded(r) && (!known || was != option)) MarkDocumentChangedNoPrompt();
        return r;
    }
    sys::HResult GetLinkUpdateOptions(sys::LinkId link, std::uint32_t* option) override {
        return ::GetLinkUpdateOptions(Box(link), option);
    }
    sys::HResult GetLinkSource(sys::LinkId link, std::string* name, std::string* type, bool* available, bool* selected) override {
        return ::GetLinkSource(Box(link), name, type, available, selected);
    }
    sys::HResult SetLinkSource(sys::LinkId link, const std::string& name, std::uint32_t fileNameLength, std::uint32_t* eaten,
                               bool validate) override {
        const sys::HResult r = ::SetLinkSource(Box(link), name, fileNameLength, eaten, validate);
        if (sys::Succeeded(r)) MarkDocumentChangedNoPrompt();
        return r;
    }
    sys::HResult OpenLinkSource(sys::LinkId link) override {
        if (!link) return sys::kResultFail;
        DoOleVerb(Box(link), 0);
        return sys::kResultOk;
    }
    sys::HResult UpdateLink(sys::LinkId link, bool showError) override {
        // A refreshed picture is saved with the document.
        const sys::HResult r = ::UpdateLink(Box(link), showError, owner_);
        if (sys::Succeeded(r)) MarkDocumentChangedNoPrompt();
        return r;
    }
    sys::HResult CancelLink(sys::LinkId link) override {
        const sys::HResult r = ::CancelLink(Box(link));
        if (sys::Succeeded(r)) MarkDocumentChangedNoPrompt();
        return r;
    }

private:
    static PictureBoxRecord* Box(sys::LinkId link) { return reinterpret_cast<PictureBoxRecord*>(link); }
    sys::WindowHandle owner_;
    std::uint32_t count_ = 1;
};

}  // namespace

void RunEditLinksCommand(sys::WindowHandle owner) {
    auto* links = new (std::nothrow) DocumentLinks(owner);
    if (!links) return;
    sys::EditLinksRequest request;
    request.owner = owner;
    request.container = links;
    sys::ShowEditLinksDialog(request);
    links->Release();
}
