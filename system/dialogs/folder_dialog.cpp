#include "system/dialogs/folder_dialog.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "system/controls/controls.h"
#include "system/controls/list_model.h"
#include "system/dialogs/dialog_builder.h"

namespace sys {

using namespace dialogs;
namespace fs = std::filesystem;

namespace {

constexpr const char* kParentEntry = "..";

struct FolderState {
    FolderDialogRequest* request = nullptr;
    std::string current;   // the folder listed
    std::string selected;  // what OK would choose
};

std::string Normalise(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) p = fs::path(path).lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s.empty() ? "/" : s;
}

void Select(WindowHandle d, FolderState& s, const std::string& path, bool notify = true) {
    if (path == s.selected) return;
    s.selected = path;
    SetDialogItemText(d, kFolderPathId, path);
    if (notify && s.request->callback)
        s.request->callback(d, kFolderEventSelectionChanged, reinterpret_cast<LParam>(path.c_str()), s.request->data);
}

void Enter(WindowHandle d, FolderState& s, const std::string& folder, bool notify = true) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    s.current = Normalise(folder);
    WindowHandle list = GetDialogItem(d, kFolderListId);
    SendWindowMessage(list, kListResetContent);
    if (s.current != "/") SendWindowMessage(list, kListAddString, 0, reinterpret_cast<LParam>(kParentEntry));
    std::vector<std::string> names;
    for (fs::directory_iterator it(s.current, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code e2;
        std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.' && it->is_directory(e2)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return CompareListTexts(a, b) < 0; });
    for (const std::string& n : names) SendWindowMessage(list, kListAddString, 0, reinterpret_cast<LParam>(n.c_str()));
    Select(d, s, s.current, notify);
}

std::string EntryPath(WindowHandle d, FolderState& s, int index) {
    WindowHandle list = GetDialogItem(d, kFolderListId);
    LResult n = SendWindowMessage(list, kListGetTextLength, static_cast<WParam>(index));
    if (n < 0) return s.current;
    std::string name(static_cast<size_t>(n) + 1, '\0');
    SendWindowMessage(list, kListGetText, static_cast<WParam>(index), reinterpret_cast<LParam>(name.data()));
    name.resize(static_cast<size_t>(n));
    if (name == kParentEntry) return fs::path(s.current).parent_path().string();
    return s.current == "/" ? "/" + name : s.current + "/" + name;
}

intptr_t FolderProc(WindowHandle d, uint32_t m, WParam wp, LParam lp) {
    FolderState* s = DialogState<FolderState>(d, m, lp);
    if (!s) return 0;
    FolderDialogRequest& r = *s->request;
    switch (m) {
        case kMessageInitDialog: {
            std::error_code ec;
            std::string start = r.initialFolder;
            if (start.empty() || !fs::is_directory(start, ec)) start = fs::current_path(ec).string();
            // The callback hears that the dialog is ready, then what is selected.
            Enter(d, *s, start, false);
            if (r.callback) {
                r.callback(d, kFolderEventInitialized, 0, r.data);
                r.callback(d, kFolderEventSelectionChanged, reinterpret_cast<LParam>(s->selected.c_str()), r.data);
            }
            return 1;
        }
        case kMessageCommand: {
            uint32_t id = LowWord(wp), code = HighWord(wp);
            if (id == kIdOk) {
                r.folder = s->selected;
                EndDialog(d, 1);
                return 1;
            }
            if (id == kIdCancel) {
                EndDialog(d, 0);
                return 1;
            }
            if (id == kFolderListId) {
                int sel = static_cast<int>(SendDialogItemMessage(d, kFolderListId, kListGetCurSel));
                if (sel < 0) return 1;
                if (code == kListSelChange) Select(d, *s, EntryPath(d, *s, sel));
                else if (code == kListDoubleClick) Enter(d, *s, EntryPath(d, *s, sel));
            }
            return 1;
        }
        case kFolderDialogSetStatusText:
            SetDialogItemText(d, kFolderStatusId, lp ? reinterpret_cast<const char*>(lp) : "");
            return 1;
        case kFolderDialogEnableOk: EnableWindow(GetDialogItem(d, kIdOk), lp != 0); return 1;
        case kFolderDialogSetSelection:
            if (lp) Enter(d, *s, reinterpret_cast<const char*>(lp));
            return 1;
    }
    return 0;
}

}  // namespace

bool ShowFolderDialog(FolderDialogRequest& request) {
    RegisterStandardControls();
    FolderState state;
    FolderDialogRequest working = request;
    state.request = &working;
    DialogTemplate t = NewTemplate(working.title.empty() ? "Browse for Folder" : working.title, 212, 188);
    AddStatic(t, kFolderPromptId, working.prompt, 6, 6, 200, 16, kStaticNoPrefix);
    AddStatic(t, kFolderPathId, "", 6, 24, 200, 8, kStaticNoPrefix | kStaticEndEllipsis);
    AddItem(t, kClassAtomListBox, "", kFolderListId, "", 6, 36, 200, 112, kTab | kStyleGroup | kStyleVScroll | kListNotify,
            kExStyleClientEdge);
    AddStatic(t, kFolderStatusId, "", 6, 152, 200, 8, kStaticNoPrefix);
    AddButton(t, kIdOk, "OK", 100, 168, 50, 14, kButtonDefaultPush | kStyleGroup);
    AddButton(t, kIdCancel, "Cancel", 156, 168, 50, 14);
    if (RunDialogFromTemplate(t, working.owner, FolderProc, reinterpret_cast<LParam>(&state)) != 1) return false;
    request.folder = working.folder;
    return true;
}

}  // namespace sys
