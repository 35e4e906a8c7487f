// LibreOffice Writer referees the RTF: a trip story written by the RTF
// writer opens in Writer with the same text, fonts, sizes, weights and
// colours; Writer's RTF of a document made in Writer's own format comes in
// with Writer's text and runs. Skipped where soffice is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "../program_resources.h"
#include "../text/text_fixture.h"
#include "colour/builtin_models.h"
#include "colour/colour_models.h"
#include "files/text/get_text.h"
#include "model/preference_records.h"
#include "platform/font_table.h"
#include "text/text_formats.h"
#include "ui/alert_answers.h"
#include "ui/filter_registry.h"

namespace {

std::vector<std::string> gAlerts;
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.push_back(question.text ? question.text : "");
    return 1;
}

bool HaveWriter() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

class RtfRefereeTest : public TextTest {
protected:
    void SetUp() override {
        if (!HaveWriter()) GTEST_SKIP() << "LibreOffice Writer (soffice) is missing";
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_TRUE(LoadApplicationPreferences());
        TextTest::SetUp();
        ResetFilterLists("ASCII Text;TXT;txt", "Rich Text Format;RTF;rtf");
        ASSERT_EQ(InitColorModelRegistry(), 1);
        RegisterColorModels();
        ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
        previous_ = SetAlertAnswerHook(&RecordAlert);
        gAlerts.clear();
        CurrentDocument = GetDocumentRecord(slot_);
        CurrentDocumentSlot = slot_;
        box_ = AddTextBox(slot_);
        story_ = MakeStory();
        Forget(story_);
        box_->content = story_;
        CurrentTextBox = box_;
        CurrentItem = box_;
    }
    void TearDown() override {
        if (!HaveWriter()) return;
        SetAlertAnswerHook(previous_);
        CurrentItem = nullptr;
        TextTest::TearDown();
        FreeFontTable();
    }
    std::string Path(const std::string& name) const { return temp_ + "/" + name; }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Writer's conversion of a file in the test folder; its output's path.
    std::string Convert(const std::string& name, const std::string& to, const std::string& suffix) {
        const std::string command = "cd '" + temp_ + "' && timeout 120 soffice -env:UserInstallation=file://" + temp_ +
                                    "/lo-profile --headless --convert-to '" + to + "' --outdir '" + temp_ + "' '" + name +
                                    "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return Path(name.substr(0, name.rfind('.')) + "." + suffix);
    }
    std::int16_t Import(const std::string& path) {
        ClearStory(story_);
        SetStorySelection(story_, 0, 0);
        return ImportTextIntoBox(path.c_str(), kTextFlagNoProgress | kTextFlagUseQuotes);
    }
    CharAttributeSet CharAt(std::int32_t offset) {
        std::int32_t index = 0, start = 0;
        CharFormatRecord record{};
        GetCharFormatRecord(slot_, FindCharRunAt(story_, offset, &index, &start, true), &record);
        return record.attributes;
    }

    TextBoxRecord* box_ = nullptr;
    Handle story_ = kNoHandle;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(RtfRefereeTest, WriterOpensOurTripStoryWithItsTextAndFormats) {
    std::ofstream(Path("source.rtf"), std::ios::binary)
        << "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Liberation Sans;}{\\f1\\froman Liberation Serif;}}"
           "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
           "\\pard\\qc\\f0\\fs36 Trip to the Coast\\par\\pard\\plain\\f1\\fs24 We left at {\\b dawn}, saw "
           "{\\cf1 red} cliffs and {\\i\\cf2 blue} water.\\par Caf\\'e9 {\\ul stop}.}";
    ASSERT_EQ(Import(Path("source.rtf")), 0);
    ASSERT_TRUE(gAlerts.empty()) << gAlerts[0];
    const std::string path = Path("trip.rtf");
    Handle spec = AllocateHandleClear(sizeof(TextFileSpec));
    TextFileSpec record{};
    record.filterIndex = 1;
    std::strncpy(record.name, path.c_str(), sizeof record.name - 1);
    std::memcpy(DerefHandle(spec), &record, sizeof record);
    ASSERT_EQ(SaveTextCommand(spec, kTextFlagUseValue | kTextFlagNoProgress), 0);
    FreeHandle(spec);

    const std::string text = ReadFile(Convert("trip.rtf", "txt:Text (encoded):UTF8", "txt"));
    EXPECT_NE(text.find("Trip to the Coast"), std::string::npos) << text;
    EXPECT_NE(text.find("We left at dawn, saw red cliffs and blue water."), std::string::npos) << text;
    EXPECT_NE(text.find("Caf\xc3\xa9 stop."), std::string::npos) << text;

    const std::string flat = ReadFile(Convert("trip.rtf", "fodt", "fodt"));
    for (const char* shown : {"fo:font-size=\"18pt\"", "fo:font-size=\"12pt\"", "fo:font-weight=\"bold\"",
                              "fo:font-style=\"italic\"", "fo:color=\"#ff0000\"", "fo:color=\"#0000ff\"",
                              "style:text-underline-style=\"solid\"", "Liberation Sans", "Liberation Serif"})
        EXPECT_NE(flat.find(shown), std::string::npos) << shown;
}

TEST_F(RtfRefereeTest, WritersRtfComesInWithWritersText) {
    std::ofstream(Path("made.fodt"), std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
           "<office:automatic-styles><style:style style:name=\"B\" style:family=\"text\">"
           "<style:text-properties fo:font-weight=\"bold\"/></style:style></office:automatic-styles>"
           "<office:body><office:text><text:p>First line of the report.</text:p>"
           "<text:p>Second with <text:span text:style-name=\"B\">bold</text:span> words<text:tab/>and a tab.</text:p>"
           "</office:text></office:body></office:document>";
    const std::string rtf = Convert("made.fodt", "rtf", "rtf");
    ASSERT_EQ(Import(rtf), 0);
    EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
    std::string text;
    const StoryRecord* s = DerefStory(story_);
    text.resize(static_cast<std::size_t>(s->length));
    ReadStoryText(story_, 0, s->length, text.data());
    const std::string expected = "First line of the report.\rSecond with bold words\tand a tab.";
    EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
    const std::size_t bold = text.find("bold");
    ASSERT_NE(bold, std::string::npos);
    EXPECT_EQ(CharAt(static_cast<std::int32_t>(bold)).style & 1, 1);
    EXPECT_EQ(CharAt(static_cast<std::int32_t>(bold) + 5).style & 1, 0);
}

}  // namespace
