// The PostScript of small pages of text and boxes, compared as text with
// tests/print/dumps/<name>.expected (see tests/text_dumps.h), so that any
// change in what goes to the printer shows as a diff. When a change of output
// is meant, VENNAR_REWRITE_DUMPS=1 (or tests/scripts/rewrite_dumps.sh) writes
// the expected files anew.
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_list.h"
#include "model/item_caches.h"
#include "print/item_drawing.h"
#include "print/postscript_text.h"
#include "tests/print/ps_job_fixture.h"
#include "tests/text/display_fixture.h"
#include "tests/text_dumps.h"

namespace {

constexpr std::uint16_t kTransparentBackground = 0x0001;

class PageDumps : public psjob::PsJobOn<TextDisplayTest> {
protected:
    void TearDown() override {
        PrintDeviceKind() = kDeviceScreen;
        psjob::PsJobOn<TextDisplayTest>::TearDown();
    }
    // The items composed and printed alone on a page, header first.
    std::string Printed(const std::vector<TextBoxRecord*>& items) {
        for (TextBoxRecord* item : items) ComposeBox(item);
        Take();
        ForgetPsFont();
        const std::uint32_t from = GetCurrentDateSeconds();
        PrintOnPage(items);
        const std::uint32_t to = GetCurrentDateSeconds();
        return psjob::JobDump(Take(), from, to);
    }
};

TEST_F(PageDumps, AJustifiedUnderlinedTextBox) {
    const std::string text = "Vennar prints a justified line over two";
    TextBoxRecord* box = TextBox(20, 10, 170, 60, text, "Liberation Sans", 18);
    box->flags |= kTransparentBackground;
    Paragraphs(box, [](ParaAttributeSet& p) { p.alignment = 3; });
    Format(box, 7, 13, [](CharAttributeSet& a) { a.style = kStyleUnderline; });
    EXPECT_TRUE(test_dumps::MatchesDump("print", "justified_text_box", Printed({box})));
}

TEST_F(PageDumps, FramedBoxesAndALine) {
    TextBoxRecord* framed = TextBox(10, 10, 90, 50, "A framed box", "Liberation Sans", 10, kStyleBold);
    framed->shape = kShapeRoundedRect;
    framed->cornerRadius = Pt(6);
    framed->backgroundColor = kColorCyan;
    framed->backgroundShade = static_cast<std::uint32_t>(Pt(0.4));
    framed->frameWidth = Pt(2);
    framed->frameColor = kColorBlack;
    framed->frameShade = static_cast<std::uint32_t>(kFixedOne);
    InvalidateItemCaches(framed, kChangeAll);
    TextBoxRecord* plain = TextBox(10, 110, 80, 50, "Plain text in two lines", "Liberation Serif", 12, 0, kColorMagenta);
    plain->flags |= kTransparentBackground;
    TextBoxRecord* line = TextBox(0, 0, 10, 10, "", "Liberation Sans", 10);
    line->shape = kShapeLine;
    line->geometry.ends[0] = {Pt(80), Pt(10)};
    line->geometry.ends[1] = {Pt(100), Pt(190)};
    line->frameWidth = Pt(1);
    line->frameColor = kColorBlack;
    line->frameShade = static_cast<std::uint32_t>(kFixedOne);
    line->flags |= kTransparentBackground;
    InvalidateItemCaches(line, kChangeAll);
    EXPECT_TRUE(test_dumps::MatchesDump("print", "framed_boxes_and_line", Printed({framed, plain, line})));
}

}  // namespace
