// The folder dialog driven by keys, with its callback.
#include <gtest/gtest.h>

#include <filesystem>

#include "system/dialogs/folder_dialog.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/window.h"

using namespace sys;
namespace fs = std::filesystem;

namespace {

std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

int Callback(WindowHandle, uint32_t event, LParam param, LParam data) {
    EXPECT_EQ(data, 5);
    if (event == kFolderEventInitialized) Events().push_back("init");
    if (event == kFolderEventSelectionChanged) Events().push_back(fs::path(reinterpret_cast<const char*>(param)).filename().string());
    return 0;
}

TEST(FolderDialog, WalksIntoFoldersAndReturnsTheChoice) {
    ASSERT_TRUE(SelectDisplay("headless"));
    ResetWindowSystem();
    UseManualClock(true);
    Events().clear();
    char pattern[] = "/tmp/vennar_folderdialog_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern;
    fs::create_directories(root + "/apple/core");
    fs::create_directories(root + "/banana");
    FolderDialogRequest r;
    r.initialFolder = root;
    r.prompt = "Choose the folder for the backups:";
    r.callback = Callback;
    r.data = 5;
    // The list: "..", "apple", "banana"; Down twice selects "apple", which
    // Return (the default OK) takes.
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyReturn);
    ASSERT_TRUE(ShowFolderDialog(r));
    EXPECT_EQ(r.folder, root + "/apple");
    EXPECT_EQ(Events(), (std::vector<std::string>{"init", fs::path(root).filename().string(), fs::path(root).parent_path().filename().string(), "apple"}));
    FolderDialogRequest cancelled;
    cancelled.initialFolder = root;
    InjectKeyStroke(kKeyEscape);
    EXPECT_FALSE(ShowFolderDialog(cancelled));
    EXPECT_TRUE(cancelled.folder.empty());
    ResetWindowSystem();
    fs::remove_all(root);
}

}  // namespace
