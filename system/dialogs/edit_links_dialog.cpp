#include "system/dialogs/edit_links_dialog.h"

#include <vector>

#include "system/controls/controls.h"
#include "system/dialogs/dialog_builder.h"
#include "system/dialogs/file_dialog.h"

namespace sys {

using namespace dialogs;

namespace {

struct LinksState {
    EditLinksRequest* request = nullptr;
    std::vector<LinkId> links;
};

std::string Line(LinkContainer* c, LinkId link, bool* selected) {
    std::string name, type;
    bool available = false;
    c->GetLinkSource(link, &name, &type, &available, selected);
    std::uint32_t option = 0;
    c->GetLinkUpdateOptions(link, &option);
    std::string line = name + "    " + type + "    " + (option == kUpdateOnCall ? "Manual" : "Automatic");
    if (!available) line += "    Unavailable";
    return line;
}

LinkId Selected(WindowHandle d, LinksState& s) {
    const int sel = static_cast<int>(SendDialogItemMessage(d, kLinksListId, kListGetCurSel));
    return sel >= 0 && sel < static_cast<int>(s.links.size()) ? s.links[static_cast<size_t>(sel)] : 0;
}

// select -1 chooses the first link the container calls selected (the
// first link when none is).
void Refill(WindowHandle d, LinksState& s, int select) {
    LinkContainer* c = s.request->container;
    SendDialogItemMessage(d, kLinksListId, kListResetContent);
    s.links.clear();
    int firstSelected = -1;
    for (LinkId link = c->GetNextLink(0); link; link = c->GetNextLink(link)) {
        bool selected = false;
        const std::string line = Line(c, link, &selected);
        if (selected && firstSelected < 0) firstSelected = static_cast<int>(s.links.size());
        s.links.push_back(link);
        SendDialogItemMessage(d, kLinksListId, kListAddString, 0, reinterpret_cast<LParam>(line.c_str()));
    }
    if (select < 0) select = firstSelected;
    if (!s.links.empty()) {
        if (select >= static_cast<int>(s.links.size())) select = static_cast<int>(s.links.size()) - 1;
        SendDialogItemMessage(d, kLinksListId, kListSetCurSel, static_cast<WParam>(select < 0 ? 0 : select));
    }
    const LinkId link = Selected(d, s);
    for (uint32_t id : {kLinksUpdateNowId, kLinksOpenSourceId, kLinksChangeSourceId, kLinksBreakId, kLinksAutomaticId,
                        kLinksManualId})
        EnableWindow(GetDialogItem(d, id), link != 0);
    std::uint32_t option = kUpdateAlways;
    if (link) c->GetLinkUpdateOptions(link, &option);
    CheckRadioButton(d, kLinksAutomaticId, kLinksManualId, option == kUpdateOnCall ? kLinksManualId : kLinksAutomaticId);
}

struct ChangeSourceState {
    LinkContainer* container = nullptr;
    LinkId link = 0;
    std::string name;  // the source it starts with
};

// A name is taken only when the container accepts it as a source that
// exists; a refused one stays in the field with a message, for the user to
// correct or cancel.
intptr_t ChangeSourceProc(WindowHandle d, uint32_t m, WParam wp, LParam lp) {
    ChangeSourceState* s = DialogState<ChangeSourceState>(d, m, lp);
    if (!s) return 0;
    switch (m) {
        case kMessageInitDialog:
            SetDialogItemText(d, kChangeSourceNameId, s->name);
            return 1;
        case kMessageCommand: {
            const uint32_t id = LowWord(wp);
            if (id == kIdCancel) {
                EndDialog(d, kIdCancel);
            } else if (id == kChangeSourceBrowseId) {
                FileDialogRequest file;
                file.owner = d;
                file.title = "Change Source";
                file.filters = {{"All Files (*.*)", "*"}};
                file.fileName = GetDialogItemText(d, kChangeSourceNameId);
                file.flags = kFileMustExist | kFilePathMustExist | kFileHideReadOnly;
                if (ShowOpenFileDialog(file)) SetDialogItemText(d, kChangeSourceNameId, file.fileName);
                MoveDialogFocus(d, GetDialogItem(d, kChangeSourceNameId));
            } else if (id == kIdOk) {
                const std::string name = GetDialogItemText(d, kChangeSourceNameId);
                std::uint32_t eaten = 0;
                if (!name.empty() && Succeeded(s->container->SetLinkSource(s->link, name, static_cast<std::uint32_t>(name.size()),
                                                                           &eaten, true))) {
                    EndDialog(d, kIdOk);
                } else {
                    SetDialogItemText(d, kChangeSourceMessageId, "The source could not be found. Correct its name or choose Cancel.");
                    MoveDialogFocus(d, GetDialogItem(d, kChangeSourceNameId));
                }
            }
            return 1;
        }
    }
    return 0;
}

void RunChangeSource(WindowHandle owner, LinkContainer* c, LinkId link) {
    ChangeSourceState state;
    state.container = c;
    state.link = link;
    std::string type;
    bool available = false;
    c->GetLinkSource(link, &state.name, &type, &available, nullptr);
    DialogTemplate t = NewTemplate("Change Source", 270, 70);
    AddStatic(t, 0, "&Source:", 6, 8, 40, 8);
    AddItem(t, kClassAtomEdit, "", kChangeSourceNameId, "", 48, 6, 160, 12, kTab | kStyleGroup | kEditAutoHScroll,
            kExStyleClientEdge);
    AddStatic(t, kChangeSourceMessageId, "", 6, 26, 202, 20, kStaticNoPrefix);
    AddButton(t, kIdOk, "OK", 214, 6, 50, 14, kButtonDefaultPush | kStyleGroup);
    AddButton(t, kIdCancel, "Cancel", 214, 24, 50, 14);
    AddButton(t, kChangeSourceBrowseId, "&Browse...", 214, 42, 50, 14);
    RunDialogFromTemplate(t, owner, ChangeSourceProc, reinterpret_cast<LParam>(&state));
}

intptr_t LinksProc(WindowHandle d, uint32_t m, WParam wp, LParam lp) {
    LinksState* s = DialogState<LinksState>(d, m, lp);
    if (!s) return 0;
    LinkContainer* c = s->request->container;
    switch (m) {
        case kMessageInitDialog: Refill(d, *s, -1); return 1;
        case kMessageCommand: {
            const uint32_t id = LowWord(wp), code = HighWord(wp);
            const int sel = static_cast<int>(SendDialogItemMessage(d, kLinksListId, kListGetCurSel));
            const LinkId link = Selected(d, *s);
            if (id == kIdOk || id == kIdCancel) {
                EndDialog(d, 1);
            } else if (id == kLinksListId && code == kListSelChange) {
                Refill(d, *s, sel);
            } else if (link && id == kLinksUpdateNowId) {
                c->UpdateLink(link, true);
                Refill(d, *s, sel);
            } else if (link && id == kLinksOpenSourceId) {
                c->OpenLinkSource(link);
            } else if (link && id == kLinksChangeSourceId) {
                RunChangeSource(d, c, link);
                Refill(d, *s, sel);
            } else if (link && id == kLinksBreakId) {
                c->CancelLink(link);
                Refill(d, *s, sel);
            } else if (link && (id == kLinksAutomaticId || id == kLinksManualId)) {
                c->SetLinkUpdateOptions(link, id == kLinksManualId ? kUpdateOnCall : kUpdateAlways);
                Refill(d, *s, sel);
            }
            return 1;
        }
    }
    return 0;
}

}  // namespace

int ShowEditLinksDialog(EditLinksRequest& request) {
    if (!request.container) return 0;
    RegisterStandardControls();
    LinksState state;
    state.request = &request;
    DialogTemplate t = NewTemplate("Links", 312, 150);
    AddStatic(t, 0, "&Links:", 6, 6, 200, 8);
    AddItem(t, kClassAtomListBox, "", kLinksListId, "", 6, 16, 230, 90, kTab | kStyleGroup | kStyleVScroll | kListNotify,
            kExStyleClientEdge);
    AddStatic(t, 0, "Update:", 6, 114, 30, 10);
    AddButton(t, kLinksAutomaticId, "&Automatic", 40, 112, 56, 12, kButtonAutoRadio | kStyleGroup);
    AddItem(t, kClassAtomButton, "", kLinksManualId, "&Manual", 100, 112, 56, 12, kChild | kButtonAutoRadio);
    AddButton(t, kIdOk, "Close", 244, 16, 62, 14, kButtonDefaultPush | kStyleGroup);
    AddButton(t, kLinksUpdateNowId, "&Update Now", 244, 34, 62, 14);
    AddButton(t, kLinksOpenSourceId, "&Open Source", 244, 52, 62, 14);
    AddButton(t, kLinksChangeSourceId, "&Change Source...", 244, 70, 62, 14);
    AddButton(t, kLinksBreakId, "&Break Link", 244, 88, 62, 14);
    return static_cast<int>(RunDialogFromTemplate(t, request.owner, LinksProc, reinterpret_cast<LParam>(&state)));
}

}  // namespace sys
