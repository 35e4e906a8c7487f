#include "system/dialogs/paste_special_dialog.h"

#include "system/controls/controls.h"
#include "system/dialogs/dialog_builder.h"

namespace sys {

using namespace dialogs;

namespace {

struct PasteState {
    PasteSpecialRequest* request = nullptr;
    std::vector<int> shown;  // entry index of each list line
};

std::string Fill(const std::string& text, const std::string& type) {
    std::string out = text;
    auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, type);
    return out;
}

bool Offered(PasteSpecialRequest& r, const PasteSpecialEntry& e) {
    FormatDesc f = e.format;
    return r.source && r.source->QueryGetData(&f) == kResultOk;
}

void List(WindowHandle d, PasteState& s, bool link) {
    PasteSpecialRequest& r = *s.request;
    SendDialogItemMessage(d, kPasteListId, kListResetContent);
    s.shown.clear();
    for (size_t i = 0; i < r.entries.size(); ++i) {
        const PasteSpecialEntry& e = r.entries[i];
        const bool fits = link ? (e.flags & kPasteEntryLinkType1) != 0 : (e.flags & kPasteEntryLinkType1) == 0;
        if (!fits || !Offered(r, e)) continue;
        const std::string name = Fill(e.formatName, r.sourceType);
        SendDialogItemMessage(d, kPasteListId, kListAddString, 0, reinterpret_cast<LParam>(name.c_str()));
        s.shown.push_back(static_cast<int>(i));
    }
    if (!s.shown.empty()) SendDialogItemMessage(d, kPasteListId, kListSetCurSel, 0);
    EnableWindow(GetDialogItem(d, kIdOk), !s.shown.empty());
}

void ShowResult(WindowHandle d, PasteState& s) {
    const int sel = static_cast<int>(SendDialogItemMessage(d, kPasteListId, kListGetCurSel));
    std::string text;
    if (sel >= 0 && sel < static_cast<int>(s.shown.size())) {
        const PasteSpecialEntry& e = s.request->entries[static_cast<size_t>(s.shown[static_cast<size_t>(sel)])];
        text = "Inserts the contents of the clipboard into the box as " + Fill(e.resultText, s.request->sourceType) + ".";
    }
    SetDialogItemText(d, kPasteResultId, text);
}

intptr_t PasteProc(WindowHandle d, uint32_t m, WParam wp, LParam lp) {
    PasteState* s = DialogState<PasteState>(d, m, lp);
    if (!s) return 0;
    PasteSpecialRequest& r = *s->request;
    switch (m) {
        case kMessageInitDialog: {
            SetDialogItemText(d, kPasteSourceId, "Source: " + r.sourceType);
            bool canLink = false;
            for (const PasteSpecialEntry& e : r.entries)
                if ((e.flags & kPasteEntryLinkType1) && Offered(r, e)) canLink = true;
            EnableWindow(GetDialogItem(d, kPasteLinkId), canLink);
            CheckRadioButton(d, kPasteAsId, kPasteLinkId, kPasteAsId);
            List(d, *s, false);
            ShowResult(d, *s);
            return 1;
        }
        case kMessageCommand: {
            const uint32_t id = LowWord(wp), code = HighWord(wp);
            if (id == kPasteAsId || id == kPasteLinkId) {
                List(d, *s, IsDialogButtonChecked(d, kPasteLinkId) != 0);
                ShowResult(d, *s);
            } else if (id == kPasteListId && code == kListSelChange) {
                ShowResult(d, *s);
            } else if (id == kPasteListId && code == kListDoubleClick) {
                SendWindowMessage(d, kMessageCommand, kIdOk, 0);
            } else if (id == kIdOk) {
                const int sel = static_cast<int>(SendDialogItemMessage(d, kPasteListId, kListGetCurSel));
                if (sel < 0 || sel >= static_cast<int>(s->shown.size())) return 1;
                r.selected = s->shown[static_cast<size_t>(sel)];
                r.link = IsDialogButtonChecked(d, kPasteLinkId) != 0;
                EndDialog(d, kIdOk);
            } else if (id == kIdCancel) {
                EndDialog(d, kIdCancel);
            }
            return 1;
        }
    }
    return 0;
}

}  // namespace

int ShowPasteSpecialDialog(PasteSpecialRequest& request) {
    RegisterStandardControls();
    PasteState state;
    PasteSpecialRequest working = request;
    state.request = &working;
    DialogTemplate t = NewTemplate("Paste Special", 260, 132);
    AddStatic(t, kPasteSourceId, "", 6, 6, 190, 8, kStaticNoPrefix | kStaticEndEllipsis);
    AddButton(t, kPasteAsId, "&Paste", 6, 24, 56, 12, kButtonAutoRadio | kStyleGroup);
    AddItem(t, kClassAtomButton, "", kPasteLinkId, "Paste &Link", 6, 40, 56, 12, kChild | kButtonAutoRadio);
    AddStatic(t, 0, "&As:", 68, 16, 120, 8);
    AddItem(t, kClassAtomListBox, "", kPasteListId, "", 68, 26, 128, 60, kTab | kStyleGroup | kStyleVScroll | kListNotify,
            kExStyleClientEdge);
    AddStatic(t, kPasteResultId, "", 6, 94, 190, 30, kStaticNoPrefix);
    AddButton(t, kIdOk, "OK", 204, 6, 50, 14, kButtonDefaultPush | kStyleGroup);
    AddButton(t, kIdCancel, "Cancel", 204, 24, 50, 14);
    const intptr_t result = RunDialogFromTemplate(t, request.owner, PasteProc, reinterpret_cast<LParam>(&state));
    if (result != kIdOk) return kIdCancel;
    request.selected = working.selected;
    request.link = working.link;
    return kIdOk;
}

}  // namespace sys
