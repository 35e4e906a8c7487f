// File > Collect for Output in the running program: a saved document
// collected into a new folder (the document copied beside its report),
// Report Only writing the report alone, and an unsaved document not
// collected at all. The screens are kept as PNGs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "files/document_saving.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "platform/four_char_code.h"
#include "print/collect_output.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/controls/dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "typography/usage_dialog.h"
#include "ui/alert_answers.h"
#include "ui/file_dialogs.h"
#include "ui/framework.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string OutputPath(const char* name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "collect_output";
    fs::create_directories(folder);
    return (folder / name).string();
}

std::int16_t AnswerYes(const AlertQuestion&) { return 1; }

// A control of the page the program adds to the system's dialog.
sys::WindowHandle PageItem(sys::WindowHandle dialog, std::uint32_t id) {
    for (const sys::WindowHandle child : sys::GetChildWindows(dialog))
        if (const sys::WindowHandle item = sys::GetDialogItem(child, id)) return item;
    return 0;
}

class CollectOutputTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previous_ = SetAlertAnswerHook(AnswerYes);
        fs::create_directories(root / "job");
        fs::create_directories(root / "out");
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        ScriptedProgramTest::TearDown();
    }
    // A new document saved as job/story.zvd, then the command.
    void SavedDocument(std::vector<std::function<void()>>& steps) {
        NewDocumentSteps(steps);
        steps.push_back([this] {
            ASSERT_EQ(SaveDocumentToPath((root / "job" / "story.zvd").string()), 0);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCollectForOutput, 0);
        });
    }
    AlertAnswerHook previous_ = nullptr;
    std::string newFolder_;
};

TEST_F(CollectOutputTest, TheDocumentIsCopiedBesideItsReportOrReportOnlyWritesTheReport) {
    std::vector<std::function<void()>> steps;
    SavedDocument(steps);
    steps.push_back([this] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Collect for Output");
        EXPECT_EQ(sys::GetDialogItemText(dialog, sys::kFileNameEditId), "story.vtg");
        EXPECT_EQ(sys::GetDialogItemText(dialog, sys::kFileNameLabelId), "Report Name:");
        // The system's dialog makes no folders: New Folder stays, in the
        // column of the dialog's own buttons.
        const sys::WindowHandle newFolder = PageItem(dialog, kCollectNewFolder);
        ASSERT_NE(newFolder, 0u);
        EXPECT_TRUE(sys::IsWindowVisible(newFolder));
        const sys::Rect ok = sys::GetWindowRect(sys::GetDialogItem(dialog, sys::kIdOk));
        EXPECT_EQ(sys::GetWindowRect(newFolder).left, ok.left);
        EXPECT_EQ(sys::GetWindowRect(newFolder).Width(), ok.Width());
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("save_dialog.png")));
        sys::PostWindowMessage(sys::GetParentWindow(newFolder), sys::kMessageCommand,
                               sys::MakeLong(kCollectNewFolder, sys::kButtonClicked), newFolder);
    });
    // New Folder asks for a name and makes the folder in the dialog's folder.
    steps.push_back([this] {
        const sys::WindowHandle named = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(named));
        EXPECT_EQ(sys::GetWindowText(named), "New Directory");
        EXPECT_TRUE(sys::SaveWindowAsPng(named, OutputPath("new_directory.png")));
        newFolder_ = "collect-folder-" + std::to_string(::getpid());
        sys::SetDialogItemText(named, kNewDirectoryName, newFolder_);
        sys::SetFocusWindow(sys::GetDialogItem(named, kNewDirectoryName));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Collect for Output") << "back in the save dialog";
        char folder[1024] = {};
        sys::SendWindowMessage(dialog, sys::kFileDialogGetFolderPath, sizeof folder, reinterpret_cast<sys::LParam>(folder));
        const fs::path made = fs::path(folder[0] ? folder : ".") / newFolder_;
        EXPECT_TRUE(fs::is_directory(made)) << made;
        fs::remove(made);
        sys::SetDialogItemText(dialog, sys::kFileNameEditId, (root / "out" / "story.vtg").string());
        sys::SetFocusWindow(sys::GetDialogItem(dialog, sys::kFileNameEditId));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        const std::string report = ReadAll(root / "out" / "story.vtg");
        EXPECT_EQ(report.rfind("<v1.60><e1>\r", 0), 0u);
        EXPECT_NE(report.find("Destination Pathname:\t" + (root / "out").string() + "\r"), std::string::npos);
        EXPECT_NE(report.find("@doc info:Source Pathname:\t" + (root / "job" / "story.zvd").string() + "\r"),
                  std::string::npos);
        // The document information's module lists, then the sections in order.
        EXPECT_NE(report.find("\r@header:Required Vennmods: \r@VT info:\tNone\r@header:Active Vennmods: \r@VT info:"),
                  std::string::npos);
        std::size_t at = 0;
        for (const char* part : {"@header:DOCUMENT\r", "\r\r@header:DOCUMENT FONTS\r", "\r\r@header:GRAPHICS\r@picture items:\tNone\r",
                                 "\r\r@header:PARAGRAPH STYLE SHEETS\r@style sheet:\tNormal\r",
                                 "\r\r@header:CHARACTER STYLE SHEETS\r", "\r\r@header:H&Js\r@h and j:\tStandard\r",
                                 "\r\r@header:COLORS\r@color info:",
                                 "\r\r@header:TRAPPING (Unless noted, colors are trapped automatically)\r",
                                 "\r\r@header:COLOR PLATES\r@color plate:1: "}) {
            const std::size_t found = report.find(part, at);
            EXPECT_NE(found, std::string::npos) << part;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(report.find('\n'), std::string::npos);
        EXPECT_TRUE(fs::exists(root / "out" / "story.zvd")) << "the document copied";
        EXPECT_EQ(ReadAll(root / "out" / "story.zvd"), ReadAll(root / "job" / "story.zvd"));
        fs::remove_all(root / "out");
        fs::create_directories(root / "out");
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCollectForOutput, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        const sys::WindowHandle box = PageItem(dialog, kCollectReportOnlyBox);
        ASSERT_NE(box, 0u);
        EXPECT_EQ(sys::GetWindowText(box), "&Report Only");
        sys::SetFocusWindow(box);
        sys::InjectKeyStroke(' ');  // ticks Report Only
    });
    steps.push_back([this] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_TRUE(CollectState() & kCollectReportOnly);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("report_only.png")));
        sys::SetDialogItemText(dialog, sys::kFileNameEditId, (root / "out" / "only.vtg").string());
        sys::SetFocusWindow(sys::GetDialogItem(dialog, sys::kFileNameEditId));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        EXPECT_TRUE(fs::exists(root / "out" / "only.vtg"));
        EXPECT_FALSE(fs::exists(root / "out" / "story.zvd")) << "Report Only copies nothing";
        // Alt held as the command is chosen starts with Report Only ticked.
        CollectState() = 0;
        sys::InjectKey(sys::kKeyMenu, true);
    });
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCollectForOutput, 0); });
    steps.push_back([] {
        sys::InjectKey(sys::kKeyMenu, false);
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_TRUE(CollectState() & kCollectReportOnly);
        const sys::WindowHandle box = PageItem(dialog, kCollectReportOnlyBox);
        ASSERT_NE(box, 0u);
        EXPECT_EQ(sys::IsDialogButtonChecked(sys::GetParentWindow(box), kCollectReportOnlyBox), sys::kCheckChecked);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        CurrentDocument->changeFlags = kChangedPrompt;  // unsaved changes
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCollectForOutput, 0);
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow())) << "no dialog for an unsaved document";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The missing-pictures question: Yes runs the Usage check, whose dialog
// has no continuing choice yet, so the collect ends; No goes to the save
// dialog. Under shell dialogs New Folder gives way to the dialog's own.
std::int16_t gMissingAnswer = 1;
std::int16_t gMissingAsked = 0;
std::int16_t AnswerMissing(const AlertQuestion& question) {
    if (question.alertId != kAlertMissingPictures) return 1;
    ++gMissingAsked;
    return gMissingAnswer;
}

TEST_F(CollectOutputTest, AMissingPictureAsksAndNoGoesOnToTheSaveDialog) {
    SetAlertAnswerHook(AnswerMissing);
    gMissingAsked = 0;
    gMissingAnswer = 1;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = FixedRect{100 << 16, 100 << 16, 200 << 16, 200 << 16};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, GetSpreadByIndex(1));
        PictureFileRecordHead head{};
        head.fileType = MakeFourCharCode("TIFF");
        AsPictureBox(item)->pictureRecord = NewPictureFileRecord(head, (root / "job" / "gone.tif").c_str());
        ASSERT_EQ(SaveDocumentToPath((root / "job" / "story.zvd").string()), 0);
        ASSERT_TRUE(HasMissingPictures());
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCollectForOutput, 0);
    });
    steps.push_back([] {
        // Yes: the missing pictures are listed, the command waiting on the list.
        EXPECT_EQ(gMissingAsked, 1);
        EXPECT_TRUE(CollectState() & kCollectInProgress);
        const std::uint32_t usage = UsageDialogWindow();
        ASSERT_NE(usage, 0u);
        const sys::WindowHandle w = GetFrameworkSystemWindow(usage);
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(w, kUsageOkButton)), "&Collect");
        sys::SendWindowMessage(w, sys::kMessageCommand, sys::MakeLong(kUsageCloseButton, sys::kButtonClicked),
                               sys::GetDialogItem(w, kUsageCloseButton));
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()) &&
                     sys::GetWindowText(sys::GetActiveWindow()) == "Collect for Output")
            << "Yes without the continuing choice ends the command";
        EXPECT_FALSE(CollectState() & kCollectInProgress) << "the check restores the in-progress bit";
        gMissingAnswer = 3;  // No
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCollectForOutput, 0);
    });
    steps.push_back([] {
        EXPECT_EQ(gMissingAsked, 2);
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Collect for Output");
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        PlatformFlags() = static_cast<std::uint8_t>(PlatformFlags() | kPlatformFlagNewShell);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCollectForOutput, 0);
    });
    steps.push_back([] {
        PlatformFlags() = static_cast<std::uint8_t>(PlatformFlags() & ~kPlatformFlagNewShell);
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        const sys::WindowHandle newFolder = PageItem(dialog, kCollectNewFolder);
        ASSERT_NE(newFolder, 0u);
        EXPECT_FALSE(sys::IsWindowVisible(newFolder)) << "shell dialogs make folders themselves";
        EXPECT_TRUE(sys::IsWindowVisible(PageItem(dialog, kCollectReportOnlyBox)));
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("shell_dialogs.png")));
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this] { EXPECT_FALSE(fs::exists(root / "out" / "story.vtg")); });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
