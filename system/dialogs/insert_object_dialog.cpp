#include "system/dialogs/insert_object_dialog.h"

#include <vector>

#include "system/controls/controls.h"
#include "system/dialogs/dialog_builder.h"

namespace sys {

using namespace dialogs;

namespace {

struct InsertState {
    InsertObjectDialogRequest* request = nullptr;
    std::vector<ObjectClass> classes;
};

// Create New shows the classes; Create from File the file and Link.
void ShowChoice(WindowHandle d, bool createNew) {
    EnableWindow(GetDialogItem(d, kInsertClassListId), createNew);
    EnableWindow(GetDialogItem(d, kInsertFileId), !createNew);
    EnableWindow(GetDialogItem(d, kInsertLinkId), !createNew);
    SetDialogItemText(d, kInsertResultId,
                      createNew ? "Inserts a new object of the type chosen into the box."
                                : "Inserts the contents of the file as an object, or a link to it, into the box.");
}

intptr_t InsertProc(WindowHandle d, uint32_t m, WParam wp, LParam lp) {
    InsertState* s = DialogState<InsertState>(d, m, lp);
    if (!s) return 0;
    InsertObjectDialogRequest& r = *s->request;
    switch (m) {
        case kMessageInitDialog: {
            for (const ObjectClass& c : s->classes) {
                std::string name = Utf8FromUtf16(c.userType);
                SendDialogItemMessage(d, kInsertClassListId, kListAddString, 0, reinterpret_cast<LParam>(name.c_str()));
            }
            if (!s->classes.empty()) SendDialogItemMessage(d, kInsertClassListId, kListSetCurSel, 0);
            SetDialogItemText(d, kInsertFileId, r.fileName);
            const bool createNew = (r.flags & kInsertObjectCreateFromFile) == 0 && !s->classes.empty();
            CheckRadioButton(d, kInsertNewId, kInsertFromFileId, createNew ? kInsertNewId : kInsertFromFileId);
            CheckDialogButton(d, kInsertLinkId, (r.flags & kInsertObjectCheckLink) ? 1 : 0);
            EnableWindow(GetDialogItem(d, kInsertNewId), !s->classes.empty());
            ShowChoice(d, createNew);
            return 1;
        }
        case kMessageCommand: {
            const uint32_t id = LowWord(wp);
            if (id == kInsertNewId || id == kInsertFromFileId) {
                ShowChoice(d, IsDialogButtonChecked(d, kInsertNewId) != 0);
                return 1;
            }
            if (id == kIdCancel) {
                EndDialog(d, kIdCancel);
                return 1;
            }
            if (id != kIdOk) return 1;
            const bool createNew = IsDialogButtonChecked(d, kInsertNewId) != 0;
            uint32_t flags = r.flags & ~(kInsertObjectCreateNew | kInsertObjectCreateFromFile | kInsertObjectCheckLink);
            if (createNew) {
                const int sel = static_cast<int>(SendDialogItemMessage(d, kInsertClassListId, kListGetCurSel));
                if (sel < 0 || sel >= static_cast<int>(s->classes.size())) return 1;
                r.clsid = s->classes[static_cast<size_t>(sel)].clsid;
                flags |= kInsertObjectCreateNew;
            } else {
                std::string file = GetDialogItemText(d, kInsertFileId);
                if (file.empty() || file.size() > 255) {
                    MoveDialogFocus(d, GetDialogItem(d, kInsertFileId));
                    return 1;
                }
                r.fileName = file;
                flags |= kInsertObjectCreateFromFile;
                if (IsDialogButtonChecked(d, kInsertLinkId)) flags |= kInsertObjectCheckLink;
            }
            r.flags = flags;
            EndDialog(d, kIdOk);
            return 1;
        }
    }
    return 0;
}

}  // namespace

int ShowInsertObjectDialog(InsertObjectDialogRequest& request) {
    RegisterStandardControls();
    InsertState state;
    InsertObjectDialogRequest working = request;
    state.request = &working;
    state.classes = ListObjectClasses();
    DialogTemplate t = NewTemplate("Insert Object", 270, 150);
    AddButton(t, kInsertNewId, "Create &New", 6, 8, 74, 12, kButtonAutoRadio | kStyleGroup);
    // One tab stop for the pair: the arrows move between them.
    AddItem(t, kClassAtomButton, "", kInsertFromFileId, "Create from &File", 6, 24, 74, 12, kChild | kButtonAutoRadio);
    AddStatic(t, 0, "Object &Type:", 88, 6, 120, 8);
    AddItem(t, kClassAtomListBox, "", kInsertClassListId, "", 88, 16, 120, 60, kTab | kStyleGroup | kStyleVScroll | kListNotify,
            kExStyleClientEdge);
    AddStatic(t, 0, "F&ile:", 88, 82, 120, 8);
    AddItem(t, kClassAtomEdit, "", kInsertFileId, "", 88, 92, 120, 12, kTab | kStyleGroup | kEditAutoHScroll, kExStyleClientEdge);
    AddButton(t, kInsertLinkId, "&Link", 88, 108, 60, 12, kButtonAutoCheckBox | kStyleGroup);
    AddStatic(t, kInsertResultId, "", 6, 124, 200, 20, kStaticNoPrefix);
    AddButton(t, kIdOk, "OK", 214, 6, 50, 14, kButtonDefaultPush | kStyleGroup);
    AddButton(t, kIdCancel, "Cancel", 214, 24, 50, 14);
    const intptr_t result = RunDialogFromTemplate(t, request.owner, InsertProc, reinterpret_cast<LParam>(&state));
    if (result != kIdOk) return kIdCancel;
    request = working;
    return kIdOk;
}

}  // namespace sys
