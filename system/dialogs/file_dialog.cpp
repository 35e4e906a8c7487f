#include "system/dialogs/file_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "system/controls/list_model.h"
#include "system/dialogs/dialog_builder.h"

namespace sys {

using namespace dialogs;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kFolderEntry = 1;

struct FileDialogState {
    FileDialogRequest* request = nullptr;
    bool save = false;
    std::string folder;
    std::string patternOverride;  // a pattern typed into the name field
    WindowHandle hook = 0;
    std::string defaultExtension;
};

bool Glob(std::string_view name, std::string_view pattern) {
    // Iterative wildcard match with one backtrack point.
    size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
    auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // "*.*" matches names without a dot too.
    if (p + 2 == pattern.size() && pattern.substr(p) == ".*") return true;
    return p == pattern.size();
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    if (name[0] == '/') return name;
    if (name[0] == '~') {
        const char* home = std::getenv("HOME");
        return std::string(home ? home : "") + name.substr(1);
    }
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string Normalise(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) p = fs::path(path).lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s.empty() ? "/" : s;
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string CurrentPatterns(const FileDialogState& s) {
    if (!s.patternOverride.empty()) return s.patternOverride;
    const auto& f = s.request->filters;
    uint32_t i = s.request->filterIndex;
    if (i >= 1 && i <= f.size()) return f[i - 1].patterns;
    return "*";
}

LParam Text(const std::string& s) { return reinterpret_cast<LParam>(s.c_str()); }

LResult Notify(WindowHandle dialog, FileDialogState& s, int32_t code, const std::string& file = {}) {
    if (!s.hook) return 0;
    FileDialogNotify n;
    n.header = NotifyHeader{dialog, 0, code};
    n.request = s.request;
    n.file = file.empty() ? nullptr : file.c_str();
    return SendWindowMessage(s.hook, kMessageNotify, 0, reinterpret_cast<LParam>(&n));
}

void FillFolderCombo(WindowHandle d, FileDialogState& s) {
    WindowHandle combo = GetDialogItem(d, kFolderComboId);
    SendWindowMessage(combo, kComboResetContent);
    std::vector<std::string> chain;
    fs::path p(s.folder);
    for (fs::path q = p; !q.empty(); q = q.parent_path()) {
        chain.push_back(q.string());
        if (q == q.parent_path()) break;
    }
    std::reverse(chain.begin(), chain.end());
    for (const std::string& c : chain) SendWindowMessage(combo, kComboAddString, 0, Text(c));
    SendWindowMessage(combo, kComboSetCurSel, chain.empty() ? 0 : chain.size() - 1);
}

void FillList(WindowHandle d, FileDialogState& s) {
    WindowHandle list = GetDialogItem(d, kFileListId);
    SendWindowMessage(list, kListResetContent);
    std::vector<std::string> folders, files;
    std::error_code ec;
    for (fs::directory_iterator it(s.folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;  // hidden files stay hidden
        std::error_code e2;
        if (it->is_directory(e2)) folders.push_back(name);
        else if (MatchFilePatterns(name, CurrentPatterns(s))) files.push_back(name);
    }
    auto byName = [](const std::string& a, const std::string& b) { return CompareListTexts(a, b) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    for (const std::string& f : folders) {
        std::string shown = "[" + f + "]";
        LResult i = SendWindowMessage(list, kListAddString, 0, Text(shown));
        SendWindowMessage(list, kListSetItemData, static_cast<WParam>(i), kFolderEntry);
    }
    for (const std::string& f : files) SendWindowMessage(list, kListAddString, 0, Text(f));
}

void ChangeFolder(WindowHandle d, FileDialogState& s, const std::string& folder) {
    s.folder = Normalise(folder);
    FillFolderCombo(d, s);
    FillList(d, s);
    Notify(d, s, kFileNotifyFolderChange);
}

// The name of a list entry (a folder's without its brackets).
std::string EntryName(WindowHandle list, int index, bool* folder) {
    LResult n = SendWindowMessage(list, kListGetTextLength, static_cast<WParam>(index));
    if (n < 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    SendWindowMessage(list, kListGetText, static_cast<WParam>(index), reinterpret_cast<LParam>(text.data()));
    text.resize(static_cast<size_t>(n));
    *folder = SendWindowMessage(list, kListGetItemData, static_cast<WParam>(index)) == static_cast<LResult>(kFolderEntry);
    if (*folder && text.size() >= 2) text = text.substr(1, text.size() - 2);
    return text;
}

std::string SelectedPath(WindowHandle d, FileDialogState& s, bool* folder) {
    WindowHandle list = GetDialogItem(d, kFileListId);
    int sel = static_cast<int>(SendWindowMessage(list, kListGetCurSel));
    *folder = false;
    if (sel >= 0 && GetFocusWindow() == list) return JoinPath(s.folder, EntryName(list, sel, folder));
    std::string typed = Trim(GetDialogItemText(d, kFileNameEditId));
    std::string path = JoinPath(s.folder, typed);
    *folder = IsFolder(path);
    return path;
}

bool HasExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < path.size();
}

void Finish(WindowHandle d, FileDialogState& s, const std::string& path) {
    FileDialogRequest& r = *s.request;
    std::string previous = r.fileName;
    r.fileName = path;
    size_t slash = path.find_last_of('/');
    r.fileOffset = static_cast<uint16_t>(slash == std::string::npos ? 0 : std::min<size_t>(slash + 1, 0xFFFF));
    size_t dot = path.find_last_of('.');
    r.extensionOffset = HasExtension(path) ? static_cast<uint16_t>(std::min<size_t>(dot + 1, 0xFFFF)) : 0;
    r.flags &= ~kFileExtensionDifferent;
    std::string ext = r.extensionOffset ? path.substr(r.extensionOffset) : std::string();
    if (!s.defaultExtension.empty() && CompareListTexts(ext, s.defaultExtension) != 0) r.flags |= kFileExtensionDifferent;
    // The hook may refuse the choice; then the dialog stays and nothing changes.
    if (Notify(d, s, kFileNotifyFileOk, path)) {
        r.fileName = previous;
        return;
    }
    if (!(r.flags & kFileNoChangeDir)) {
        // The folder of the file chosen, which a typed path may put
        // elsewhere than the folder shown.
        std::error_code ec;
        const fs::path chosen = fs::path(path).parent_path();
        fs::current_path(chosen.empty() ? fs::path(s.folder) : chosen, ec);
    }
    EndDialog(d, 1);
}

void ProcessOk(WindowHandle d, FileDialogState& s) {
    FileDialogRequest& r = *s.request;
    WindowHandle list = GetDialogItem(d, kFileListId);
    std::string typed = Trim(GetDialogItemText(d, kFileNameEditId));
    if (typed.empty()) {
        int sel = static_cast<int>(SendWindowMessage(list, kListGetCurSel));
        bool folder;
        std::string name = sel >= 0 ? EntryName(list, sel, &folder) : std::string();
        if (sel >= 0 && folder) ChangeFolder(d, s, JoinPath(s.folder, name));
        return;
    }
    if (typed.find_first_of("*?") != std::string::npos) {
        s.patternOverride = typed;
        FillList(d, s);
        return;
    }
    std::string path = JoinPath(s.folder, typed);
    if (IsFolder(path)) {
        SetDialogItemText(d, kFileNameEditId, "");
        ChangeFolder(d, s, path);
        return;
    }
    if (!HasExtension(path) && !s.defaultExtension.empty()) {
        std::string with = path + "." + s.defaultExtension;
        if (s.save || Exists(with) || !Exists(path)) path = with;
    }
    path = Normalise(path);
    if (!(r.flags & kFileNoValidate)) {
        std::string parent = fs::path(path).parent_path().string();
        std::string name = fs::path(path).filename().string();
        if ((r.flags & (kFilePathMustExist | kFileMustExist)) && !IsFolder(parent.empty() ? "/" : parent)) {
            ShowMessageBox(d, path + "\nPath does not exist.\nCheck the path and try again.", GetWindowText(d),
                           kMessageBoxOk | kMessageBoxIconExclamation);
            return;
        }
        bool exists = Exists(path);
        if (!s.save && (r.flags & kFileMustExist) && !exists) {
            ShowMessageBox(d, name + "\nFile not found.\nPlease verify the correct file name was given.", GetWindowText(d),
                           kMessageBoxOk | kMessageBoxIconExclamation);
            return;
        }
        if (!s.save && (r.flags & kFileCreatePrompt) && !exists &&
            ShowMessageBox(d, name + "\nThis file does not exist.\nCreate the file?", GetWindowText(d),
                           kMessageBoxYesNo | kMessageBoxIconQuestion) != static_cast<int>(kIdYes))
            return;
        if (s.save && (r.flags & kFileOverwritePrompt) && exists &&
            ShowMessageBox(d, name + " already exists.\nDo you want to replace it?", GetWindowText(d),
                           kMessageBoxYesNo | kMessageBoxIconExclamation) != static_cast<int>(kIdYes))
            return;
    }
    Finish(d, s, path);
}

LResult CopyText(const std::string& text, WParam size, LParam buffer) {
    if (buffer && size > 0) {
        size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size) - 1);
        std::memcpy(reinterpret_cast<char*>(buffer), text.data(), n);
        reinterpret_cast<char*>(buffer)[n] = 0;
    }
    return static_cast<LResult>(text.size() + 1);
}

// The hook's page: a child dialog, placed below the dialog's own controls.
void CreateHookPage(WindowHandle d, FileDialogState& s) {
    FileDialogRequest& r = *s.request;
    bool hook = (r.flags & kFileEnableHook) && r.hook;
    bool page = (r.flags & kFileEnableTemplate) && r.addedTemplate;
    if (!hook && !page) return;
    DialogTemplate t;
    if (page) t = *r.addedTemplate;
    t.style = (t.style & ~(kStylePopup | kStyleCaption | kStyleSysMenu | kDialogStyleModalFrame | kDialogStyleCenter |
                           kStyleThickFrame)) |
              kStyleChild | kStyleVisible | kDialogStyleControl | kStyleClipSiblings;
    t.hasFont = false;  // the page speaks with the dialog's font
    Rect client = GetClientRect(d);
    DialogBaseUnits base = GetDialogBaseUnits(d);
    t.x = 0;
    t.y = static_cast<int16_t>((client.Height() * 8) / std::max(1, base.y));
    s.hook = CreateDialogFromTemplate(t, d, hook ? r.hook : nullptr, reinterpret_cast<LParam>(&r));
    if (!s.hook) return;
    // The dialog grows to hold the page.
    Rect pr = GetWindowRect(s.hook);
    Rect wr = GetWindowRect(d);
    int width = std::max(wr.Width(), wr.Width() - client.Width() + pr.Width());
    SetWindowPosition(d, 0, 0, 0, width, wr.Height() + pr.Height(), kPosNoMove | kPosNoZOrder | kPosNoActivate);
    SetWindowPosition(s.hook, kInsertBottom, 0, client.Height(), 0, 0, kPosNoSize | kPosNoActivate);
}

intptr_t FileDialogProc(WindowHandle d, uint32_t m, WParam wp, LParam lp) {
    FileDialogState* s = DialogState<FileDialogState>(d, m, lp);
    if (!s) return 0;
    FileDialogRequest& r = *s->request;
    switch (m) {
        case kMessageInitDialog: {
            WindowHandle types = GetDialogItem(d, kFileTypeComboId);
            for (const FileFilter& f : r.filters) SendWindowMessage(types, kComboAddString, 0, Text(f.description));
            if (r.filterIndex < 1 || r.filterIndex > r.filters.size()) r.filterIndex = 1;
            SendWindowMessage(types, kComboSetCurSel, r.filterIndex - 1);
            std::string start = r.initialFolder;
            std::string name = r.fileName;
            if (!name.empty() && (name[0] == '/' || name.find('/') != std::string::npos)) {
                fs::path p(name);
                if (start.empty()) start = p.parent_path().string();
                name = p.filename().string();
            }
            std::error_code ec;
            if (start.empty() || !IsFolder(start)) start = fs::current_path(ec).string();
            s->folder = Normalise(start);
            FillFolderCombo(d, *s);
            FillList(d, *s);
            SetDialogItemText(d, kFileNameEditId, name);
            if (!r.okText.empty()) SetDialogItemText(d, kIdOk, r.okText);
            CreateHookPage(d, *s);
            MoveDialogFocus(d, GetDialogItem(d, kFileNameEditId));
            Notify(d, *s, kFileNotifyInitDone);
            Notify(d, *s, kFileNotifyFolderChange);
            return 0;  // the focus is set
        }
        case kMessageCommand: {
            uint32_t id = LowWord(wp), code = HighWord(wp);
            switch (id) {
                case kIdOk: ProcessOk(d, *s); return 1;
                case kIdCancel: EndDialog(d, 0); return 1;
                case kFolderUpButtonId:
                    ChangeFolder(d, *s, fs::path(s->folder).parent_path().string());
                    return 1;
                case kFileHelpButtonId: Notify(d, *s, kFileNotifyHelp); return 1;
                case kFolderComboId:
                    if (code == kComboSelChange) {
                        WindowHandle c = GetDialogItem(d, kFolderComboId);
                        int sel = static_cast<int>(SendWindowMessage(c, kComboGetCurSel));
                        LResult n = SendWindowMessage(c, kComboGetListTextLength, static_cast<WParam>(sel));
                        if (n > 0) {
                            std::string path(static_cast<size_t>(n) + 1, '\0');
                            SendWindowMessage(c, kComboGetListText, static_cast<WParam>(sel), reinterpret_cast<LParam>(path.data()));
                            path.resize(static_cast<size_t>(n));
                            if (Normalise(path) != s->folder) ChangeFolder(d, *s, path);
                        }
                    }
                    return 1;
                case kFileTypeComboId:
                    if (code == kComboSelChange) {
                        r.filterIndex = static_cast<uint32_t>(SendDialogItemMessage(d, kFileTypeComboId, kComboGetCurSel)) + 1;
                        s->patternOverride.clear();
                        FillList(d, *s);
                        Notify(d, *s, kFileNotifyTypeChange);
                    }
                    return 1;
                case kFileListId: {
                    WindowHandle list = GetDialogItem(d, kFileListId);
                    int sel = static_cast<int>(SendWindowMessage(list, kListGetCurSel));
                    bool folder = false;
                    std::string name = sel >= 0 ? EntryName(list, sel, &folder) : std::string();
                    if (code == kListSelChange) {
                        if (!folder && !name.empty()) SetDialogItemText(d, kFileNameEditId, name);
                        Notify(d, *s, kFileNotifySelChange);
                    } else if (code == kListDoubleClick && sel >= 0) {
                        if (folder) ChangeFolder(d, *s, JoinPath(s->folder, name));
                        else ProcessOk(d, *s);
                    }
                    return 1;
                }
            }
            return 0;
        }
        case kFileDialogGetSpec:
            SetDialogMessageResult(d, CopyText(Trim(GetDialogItemText(d, kFileNameEditId)), wp, lp));
            return 1;
        case kFileDialogGetFilePath: {
            bool folder;
            SetDialogMessageResult(d, CopyText(SelectedPath(d, *s, &folder), wp, lp));
            return 1;
        }
        case kFileDialogGetFolderPath: SetDialogMessageResult(d, CopyText(s->folder, wp, lp)); return 1;
        case kFileDialogSetControlText:
            SetDialogItemText(d, static_cast<uint32_t>(wp), lp ? reinterpret_cast<const char*>(lp) : "");
            return 1;
        case kFileDialogHideControl:
            ShowWindow(GetDialogItem(d, static_cast<uint32_t>(wp)), kShowHide);
            return 1;
        case kFileDialogSetDefaultExtension:
            s->defaultExtension = lp ? reinterpret_cast<const char*>(lp) : "";
            return 1;
    }
    return 0;
}

DialogTemplate BuildTemplate(const FileDialogRequest& r, bool save) {
    std::string title = !r.title.empty() ? r.title : (save ? "Save As" : "Open");
    bool help = r.flags & kFileShowHelp;
    DialogTemplate t = NewTemplate(title, 280, help ? 158 : 142);
    AddStatic(t, kFolderLabelId, save ? "Save &in:" : "Look &in:", 6, 8, 42, 8);
    AddItem(t, kClassAtomComboBox, "", kFolderComboId, "", 50, 6, 190, 120, kTab | kStyleVScroll | kComboDropDownList);
    AddButton(t, kFolderUpButtonId, "&Up", 244, 5, 30, 14);
    AddItem(t, kClassAtomListBox, "", kFileListId, "", 6, 24, 268, 74,
            kTab | kStyleVScroll | kListNotify, kExStyleClientEdge);
    AddStatic(t, kFileNameLabelId, "File &name:", 6, 106, 60, 8);
    AddItem(t, kClassAtomEdit, "", kFileNameEditId, "", 66, 104, 146, 12, kTab | kEditAutoHScroll, kExStyleClientEdge);
    AddStatic(t, kFileTypeLabelId, save ? "Save as &type:" : "Files of &type:", 6, 124, 60, 8);
    AddItem(t, kClassAtomComboBox, "", kFileTypeComboId, "", 66, 122, 146, 80, kTab | kStyleVScroll | kComboDropDownList);
    AddButton(t, kIdOk, save ? "&Save" : "&Open", 220, 103, 54, 14, kButtonDefaultPush);
    AddButton(t, kIdCancel, "Cancel", 220, 121, 54, 14);
    if (help) AddButton(t, kFileHelpButtonId, "&Help", 220, 139, 54, 14);
    t.items[0].style |= kStyleGroup;
    return t;
}

bool Run(FileDialogRequest& request, bool save) {
    FileDialogRequest working = request;
    FileDialogState state;
    state.request = &working;
    state.save = save;
    state.defaultExtension = working.defaultExtension;
    DialogTemplate t = BuildTemplate(working, save);
    intptr_t result = RunDialogFromTemplate(t, working.owner, FileDialogProc, reinterpret_cast<LParam>(&state));
    if (result != 1) return false;
    request = working;
    return true;
}

}  // namespace

bool MatchFilePatterns(std::string_view name, std::string_view patterns) {
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        std::string_view p = patterns.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
        while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
        if (!p.empty() && Glob(name, p)) return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

bool ShowOpenFileDialog(FileDialogRequest& request) { return Run(request, false); }
bool ShowSaveFileDialog(FileDialogRequest& request) { return Run(request, true); }

}  // namespace sys
