// The Open and Save dialogs on the headless display, with a hook and an
// added page, driven by keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "system/controls/controls.h"
#include "system/dialogs/file_dialog.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/window.h"

using namespace sys;
namespace fs = std::filesystem;

namespace {

struct HookLog {
    std::vector<std::string> events;
    std::vector<std::string> selectedPaths;  // what the dialog answered on each selection change
    bool refuseOk = false;
    bool requestSeen = false;
    std::string okText;
};
HookLog& L() {
    static HookLog log;
    return log;
}

intptr_t Hook(WindowHandle page, uint32_t m, WParam, LParam lp) {
    if (m == kMessageInitDialog) {
        L().events.push_back("init");
        auto* r = reinterpret_cast<FileDialogRequest*>(lp);
        L().requestSeen = r && r->customData == 77;
        return 1;
    }
    if (m != kMessageNotify) return 0;
    auto* n = reinterpret_cast<const FileDialogNotify*>(lp);
    WindowHandle dialog = GetParentWindow(page);
    switch (n->header.code) {
        case kFileNotifyInitDone:
            L().events.push_back("initdone");
            L().okText = GetWindowText(GetDialogItem(dialog, kIdOk));
            break;
        case kFileNotifyFolderChange: L().events.push_back("folder"); break;
        case kFileNotifySelChange: {
            L().events.push_back("selchange");
            char path[260];
            LResult got = SendWindowMessage(dialog, kFileDialogGetFilePath, sizeof path, reinterpret_cast<LParam>(path));
            L().selectedPaths.push_back(got > 0 ? fs::path(path).filename().string() : "?");
            break;
        }
        case kFileNotifyTypeChange:
            L().events.push_back("type");
            SendWindowMessage(dialog, kFileDialogSetDefaultExtension, 0, reinterpret_cast<LParam>("txt"));
            break;
        case kFileNotifyFileOk:
            L().events.push_back("ok");
            if (L().refuseOk) {
                L().refuseOk = false;
                SetDialogMessageResult(page, 1);
            }
            break;
    }
    return 1;
}

DialogTemplate PageTemplate() {
    ModuleResourceTable table;
    EXPECT_EQ(ReadModuleResources(DIALOGS_FIXTURE, table), ModuleError::kNone);
    const ModuleResourceEntry* e = FindModuleResource(table, ResourceKey::Id(kResourceTypeDialog), ResourceKey::Id(170));
    std::vector<uint8_t> data;
    if (e) {
        EXPECT_TRUE(LoadModuleResource(table, *e, data));
    }
    DialogTemplate t;
    EXPECT_EQ(ParseDialogTemplate(data.data(), data.size(), t), DialogTemplateError::kNone);
    return t;
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SelectDisplay("headless"));
        ResetWindowSystem();
        UseManualClock(true);
        ASSERT_TRUE(RegisterStandardControls());
        L() = HookLog{};
        char pattern[] = "/tmp/vennar_filedialog_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::create_directory(folder_ + "/sub");
        for (const char* name : {"alpha.zvd", "beta.ZVD", "notes.txt"}) std::ofstream(folder_ + "/" + name) << "x";
        page_ = PageTemplate();
        request_.title = "Open Document";
        request_.filters = {{"Documents (*.zvd)", "*.zvd"}, {"Text (*.txt)", "*.txt"}, {"All files", "*.*"}};
        request_.initialFolder = folder_;
        request_.flags = kFileEnableHook | kFileEnableTemplate | kFileMustExist | kFileNoChangeDir;
        request_.hook = Hook;
        request_.addedTemplate = &page_;
        request_.customData = 77;
        request_.okText = "Choose";
    }
    void TearDown() override {
        ResetWindowSystem();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    static void Type(const std::string& text) {
        for (char c : text) {
            int scan = KeyScanForCharacter(static_cast<char16_t>(c));
            InjectKeyStroke(scan & 0xFF, (scan >> 8) & 7);
        }
    }
    std::string folder_;
    DialogTemplate page_;
    FileDialogRequest request_;
};

TEST_F(FileDialogTest, TheHookSeesItsNotificationsInOrderAndThePathComesBack) {
    // From the name field back to the list; the first entry is the folder
    // "sub", then the documents in name order. Return takes the one selected.
    InjectKeyStroke(kKeyTab, 1);
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyReturn);
    ASSERT_TRUE(ShowOpenFileDialog(request_));
    EXPECT_EQ(request_.fileName, fs::path(folder_ + "/beta.ZVD").lexically_normal().string());
    EXPECT_EQ(request_.fileName.substr(request_.fileOffset), "beta.ZVD");
    EXPECT_EQ(request_.fileName.substr(request_.extensionOffset), "ZVD");
    std::vector<std::string> expected{"init", "initdone", "folder", "selchange", "selchange", "selchange", "ok"};
    EXPECT_EQ(L().events, expected);
    EXPECT_EQ(L().selectedPaths, (std::vector<std::string>{"sub", "alpha.zvd", "beta.ZVD"}));
    EXPECT_TRUE(L().requestSeen);
    EXPECT_EQ(L().okText, "Choose");
}

TEST_F(FileDialogTest, CancelReturnsNothing) {
    request_.fileName = "untouched";
    Type("alpha.zvd");
    InjectKeyStroke(kKeyEscape);
    EXPECT_FALSE(ShowOpenFileDialog(request_));
    EXPECT_EQ(request_.fileName, "untouched");
    EXPECT_EQ(L().events, (std::vector<std::string>{"init", "initdone", "folder"}));
}

TEST_F(FileDialogTest, TypedNamesFoldersTypesAndARefusedOk) {
    // A folder name opens the folder; a type change reaches the hook, whose
    // default suffix is then added to a bare name; the hook refuses the
    // first OK.
    L().refuseOk = true;
    Type("sub");
    InjectKeyStroke(kKeyReturn);
    InjectKeyStroke(kKeyTab);      // to the type pop-up
    InjectKeyStroke(kKeyDown);     // Text (*.txt)
    InjectKeyStroke(kKeyTab, 1);   // back to the name
    Type("../notes");
    InjectKeyStroke(kKeyReturn);   // refused by the hook
    InjectKeyStroke(kKeyReturn);
    ASSERT_TRUE(ShowOpenFileDialog(request_));
    EXPECT_EQ(request_.fileName, folder_ + "/notes.txt");
    EXPECT_EQ(request_.filterIndex, 2u);
    std::vector<std::string> expected{"init", "initdone", "folder", "folder", "type", "ok", "ok"};
    EXPECT_EQ(L().events, expected);
}

TEST_F(FileDialogTest, AMissingFileIsRefusedWithAMessage) {
    request_.flags &= ~(kFileEnableHook | kFileEnableTemplate);
    Type("missing.zvd");
    InjectKeyStroke(kKeyReturn);  // the message box opens
    InjectKeyStroke(kKeyReturn);  // and is dismissed
    InjectKeyStroke(kKeyEscape);
    EXPECT_FALSE(ShowOpenFileDialog(request_));
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacing) {
    FileDialogRequest save = request_;
    save.flags = kFileOverwritePrompt;
    save.defaultExtension = "zvd";
    Type("alpha");
    InjectKeyStroke(kKeyReturn);  // "alpha.zvd already exists": No
    InjectKeyStroke('N');
    InjectKeyStroke('A', 2);  // the name field keeps "alpha": select it and type another
    Type("gamma");
    InjectKeyStroke(kKeyReturn);
    ASSERT_TRUE(ShowSaveFileDialog(save));
    EXPECT_EQ(save.fileName, folder_ + "/gamma.zvd");
}

// The dialog leaves the current directory in the folder of the file chosen,
// also when a typed path leads out of the folder shown.
TEST_F(FileDialogTest, TheCurrentFolderBecomesTheChosenFilesFolder) {
    const fs::path kept = fs::current_path();
    FileDialogRequest save = request_;
    save.flags = 0;
    save.defaultExtension = "zvd";
    Type("sub/delta");
    InjectKeyStroke(kKeyReturn);
    ASSERT_TRUE(ShowSaveFileDialog(save));
    EXPECT_EQ(save.fileName, folder_ + "/sub/delta.zvd");
    EXPECT_EQ(fs::current_path(), fs::path(folder_ + "/sub"));
    fs::current_path(kept);
}

TEST(FilePatterns, MatchWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* patterns;
        bool match;
    } cases[] = {
        {"a.ZVD", "*.zvd", true},  {"a.zvdx", "*.zvd", false}, {"a.txt", "*.zvd;*.txt", true},
        {"README", "*.*", true},   {"ab.c", "a?.c", true},     {"abc.c", "a?.c", false},
        {"x", "", false},          {"a.b.c", "*.c", true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchFilePatterns(c.name, c.patterns), c.match) << c.name << " " << c.patterns;
}

}  // namespace

namespace {
std::string& ShotPath() {
    static std::string path;
    return path;
}
// An owner that saves the dialog's picture the first time it waits, then cancels it.
LResult ShootingOwner(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    if (m == kMessageEnterIdle && lp && !ShotPath().empty()) {
        WindowHandle dialog = static_cast<WindowHandle>(lp);
        RedrawWindowNow(dialog);
        SaveWindowAsPng(dialog, ShotPath());
        ShotPath().clear();
        PostWindowMessage(dialog, kMessageCommand, kIdCancel, 0);
        return 0;
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}
}  // namespace

TEST_F(FileDialogTest, OpenDialogScreenshot) {
    WindowClass c;
    c.name = "ShootingOwner";
    c.procedure = ShootingOwner;
    ASSERT_NE(RegisterWindowClass(c), 0);
    request_.owner = CreateWindowWithClass(0, "ShootingOwner", "Owner", kStyleOverlappedWindow | kStyleVisible, 0, 0, 640,
                                           480, 0, 0, 0, nullptr);
    std::string dir = std::string(VENNAR_TEST_OUTPUT_DIR) + "/system_dialogs";
    fs::create_directories(dir);
    ShotPath() = dir + "/open_dialog.png";
    InjectKeyStroke(kKeyTab, 1);
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyDown);
    EXPECT_FALSE(ShowOpenFileDialog(request_));
    EXPECT_TRUE(ShotPath().empty());
    EXPECT_TRUE(fs::exists(dir + "/open_dialog.png"));
}
