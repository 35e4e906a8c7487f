// Slots of the host callback record whose words are converted before the
// program's operation is called: read from the record at their offsets and
// called as an older module calls them, every argument in a full register.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "../model/model_fixture.h"
#include "callbacks/callback_registry.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/trap_specs.h"
#include "editing/clipboard_document.h"
#include "editing/current_tool.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_operations.h"
#include "model/spread.h"
#include "plugins/host_callback_record.h"
#include "plugins/item_entries.h"
#include "plugins/module_table.h"
#include "plugins/program_host_functions.h"
#include "plugins/published_copies.h"
#include "plugins/record_slot_adapters.h"
#include "platform/four_char_code.h"
#include "platform/measurement.h"
#include "ui/filter_registry.h"
#include "system/controls/controls.h"
#include "system/window/window.h"
#include "text/story.h"
#include "tests/program_resources.h"
#include "vennar_host_record.h"
#include "vennar_published_records.h"

namespace {

using Word = std::uintptr_t;
template <typename T>
Word W(T* pointer) {
    return reinterpret_cast<Word>(pointer);
}

class RecordSlotAdapters : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_TRUE(CreateModuleTable(1));
        SetCurrentModuleIndex(0);
        record = CreateHostCallbackRecord();
        ASSERT_NE(record, nullptr);
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        page = GetPageEntry(spread, 0)->rect;
    }
    void TearDown() override {
        CurrentTextBox = nullptr;
        DisposeHostCallbackRecord();
        ModelTest::TearDown();
        DisposeModuleTable();
    }
    template <typename... A>
    Word Call(std::size_t offset, A... arguments) {
        std::uintptr_t routine = 0;
        std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof routine);
        return reinterpret_cast<Word (*)(decltype(Word(arguments))...)>(routine)(Word(arguments)...);
    }
    TextBoxRecord* TextBox(const char* text) {
        TextBoxRecord* box =
            AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(200), page.left + Pt(300)});
        if (box) InsertStoryBytes(box->content, 0, text, static_cast<std::int32_t>(std::strlen(text)));
        return box;
    }
    std::string StoryText(Handle story) {
        char buffer[64] = {};
        const std::int32_t n = ReadStoryText(story, 0, GetStoryLength(story), buffer);
        return std::string(buffer, static_cast<std::size_t>(n));
    }
    HostCallbackRecord* record = nullptr;
    SpreadRecord* spread = nullptr;
    FixedRect page{};
};

#define SLOT(name) offsetof(HostCallbackRecord, name)

TEST_F(RecordSlotAdapters, EveryAdaptedSlotIsServedByItsAdapter) {
    for (const char* name : {"GetStorySelection", "GetBoxStorySelection", "InsertStoryChar", "InvertTextRange",
                             "LocateTextOffset", "ScrollRectIntoView", "FixedToViewPixels", "SelectTool",
                             "ItemWalkService", "ShowWindowNormal", "ShowWindowAt", "SetFocusWindow", "GetActiveWindowHandle",
                             "RegisterPictureImportFilter", "RegisterPictureFilterEx", "RegisterTextExportFilter",
                             "DeleteColor", "GetPageNumberText", "ParsePageNumberText",
                             "ConvertHsbToRgb", "ConvertRgbToHsb", "DeleteAllItemsOfSpread",
                             "GetPublishedGuide", "SetPublishedGuide", "AddPublishedGuide", "BlendColors"}) {
        EXPECT_NE(RecordSlotAdapter(name), HostSlotRoutine(0)) << name;
        for (const std::string& left : ListSlotsNotBuilt()) EXPECT_NE(left, name);
    }
    EXPECT_EQ(RecordSlotAdapter("NoSuchSlot"), HostSlotRoutine(0));
    EXPECT_EQ(RecordSlotAdapter(nullptr), HostSlotRoutine(0));
}

// The selection slots: the current box's (item fixed at 0) and a box named
// by a published copy; a reference to no live item writes nothing.
TEST_F(RecordSlotAdapters, SelectionsOfTheCurrentBoxAndOfANamedBox) {
    TextBoxRecord* box = TextBox("abcdef");
    ASSERT_NE(box, nullptr);
    CurrentTextBox = box;
    SetStorySelection(box->content, 2, 4);
    Handle story = kNoHandle;
    std::int32_t start = -1, end = -1, length = -1;
    EXPECT_EQ(Call(SLOT(GetStorySelection), W(&story), W(&start), W(&end), W(&length)), 1u);
    EXPECT_EQ(story, box->content);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(length, 6);

    TextBoxRecord* other = TextBox("xy");
    ASSERT_NE(other, nullptr);
    void* copy = GetPublishedCopy(kCopyItem, other);
    ASSERT_NE(copy, nullptr);
    length = -1;
    EXPECT_EQ(Call(SLOT(GetBoxStorySelection), W(copy), W(&story), 0, 0, W(&length)), 1u);
    EXPECT_EQ(story, other->content);
    EXPECT_EQ(length, 2);

    int notAnItem = 0;
    length = -7;
    EXPECT_EQ(Call(SLOT(GetBoxStorySelection), W(&notAnItem), W(&story), 0, 0, W(&length)), 0u);
    EXPECT_EQ(length, -7);
}

// One character at the start of the current box's selection; a story that
// is not the current box's, or no current box, changes nothing.
TEST_F(RecordSlotAdapters, ACharacterGoesInAtTheCurrentSelection) {
    TextBoxRecord* box = TextBox("abcd");
    TextBoxRecord* other = TextBox("wxyz");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(other, nullptr);
    CurrentTextBox = box;
    SetStorySelection(box->content, 2, 2);
    EXPECT_EQ(Call(SLOT(InsertStoryChar), 0, Word('Q')) & 0xFFFF, 0u);
    EXPECT_EQ(StoryText(box->content), "abQcd");
    EXPECT_EQ(Call(SLOT(InsertStoryChar), Word(box->content), Word('R')) & 0xFFFF, 0u);
    EXPECT_EQ(StoryText(box->content), "abQRcd") << "the caret moved past the first character";

    EXPECT_EQ(static_cast<std::int16_t>(Call(SLOT(InsertStoryChar), Word(other->content), Word('Z'))), -50);
    EXPECT_EQ(StoryText(other->content), "wxyz");
    CurrentTextBox = nullptr;
    EXPECT_EQ(static_cast<std::int16_t>(Call(SLOT(InsertStoryChar), 0, Word('Z'))), -50);
    EXPECT_EQ(StoryText(box->content), "abQRcd");
}

// Ranges, items and pointers a module hands in that cannot be used are
// refused before the operation runs (no crash, nothing written).
TEST_F(RecordSlotAdapters, TextAndViewSlotsRefuseWhatTheyCannotUse) {
    TextBoxRecord* box = TextBox("abcdef");
    ASSERT_NE(box, nullptr);
    ItemRecord* picture = AddBox(spread, kItemPictureBox, {page.top, page.left, page.top + Pt(50), page.left + Pt(50)});
    int notAnItem = 0;
    struct Range {
        Word item;
        Word start, end;
    };
    for (const Range& r : {Range{W(&notAnItem), 0, 1}, Range{W(picture), 0, 1}, Range{W(box), 4, 2},
                           Range{W(box), 0, 7}, Range{W(box), Word(-1), 2}, Range{0, 0, 1}})
        EXPECT_EQ(Call(SLOT(InvertTextRange), r.item, r.start, r.end), 0u);
    Call(SLOT(InvertTextRange), W(box), 1, 3);

    Fixed h = 0x1234;
    std::int16_t line = 77;
    EXPECT_EQ(Call(SLOT(LocateTextOffset), W(&notAnItem), 0, W(&h), W(&line)), 0u);
    EXPECT_EQ(Call(SLOT(LocateTextOffset), W(box), 99, W(&h), W(&line)), 0u);
    EXPECT_EQ(h, 0x1234);
    EXPECT_EQ(line, 77);

    const ShortRect rect{0, 0, 20, 20};
    EXPECT_EQ(Call(SLOT(ScrollRectIntoView), 0, W(box)), 0u);
    EXPECT_EQ(Call(SLOT(ScrollRectIntoView), W(&rect), W(&notAnItem)), 0u);
}

// Points to pixels at the view scale, halves rounded upwards.
TEST_F(RecordSlotAdapters, LengthsBecomePixelsAtTheViewScale) {
    CurrentDocument->settings.viewScale = Pt(2);
    EXPECT_EQ(Call(SLOT(FixedToViewPixels), Word(std::uint32_t(Pt(10) + 0x8000))) & 0xFFFF, 21u);
    CurrentDocument->settings.viewScale = Pt(1);
    EXPECT_EQ(Call(SLOT(FixedToViewPixels), Word(std::uint32_t(Pt(10) + 0x8000))) & 0xFFFF, 11u);
}

// A published tool number becomes the program's tool; numbers the published
// numbering does not give leave the tool as it was.
TEST_F(RecordSlotAdapters, ToolsAreSelectedByTheirPublishedNumbers) {
    const std::int16_t saved = CurrentTool;
    EXPECT_EQ(Call(SLOT(SelectTool), 16), 1u);
    EXPECT_EQ(CurrentTool, 32);
    EXPECT_EQ(Call(SLOT(SelectTool), 1), 1u);
    EXPECT_EQ(CurrentTool, 1);
    for (Word refused : {Word(32), Word(40), Word(0xFFFF), Word(0x10001), Word(-1)}) {
        EXPECT_EQ(Call(SLOT(SelectTool), refused), 0u) << refused;
        EXPECT_EQ(CurrentTool, 1) << refused;
    }
    CurrentTool = saved;
}

int gVisited = 0;
std::int16_t CountVisit(void*) {
    gVisited++;
    return 0;
}

// Selector 1 walks the spreads with the record's word at 80 as the walk's
// flags; any other selector does nothing. Both answer 0.
TEST_F(RecordSlotAdapters, TheItemWalkTakesItsFlagsFromTheRecord) {
    InstallProgramHostFunctions();
    AddBox(spread, kItemPictureBox, {page.top, page.left, page.top + Pt(50), page.left + Pt(50)});
    AddBox(spread, kItemPictureBox, {page.top, page.left, page.top + Pt(60), page.left + Pt(60)});
    const std::uintptr_t flags = 3;  // call the procedure, with the live items
    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + 80, &flags, sizeof flags);
    gVisited = 0;
    EXPECT_EQ(Call(SLOT(ItemWalkService), 2, 1, 1, W(&CountVisit)), 0u);
    EXPECT_EQ(gVisited, 0);
    EXPECT_EQ(Call(SLOT(ItemWalkService), 1, 1, 1, W(&CountVisit)), 0u);
    EXPECT_EQ(gVisited, 2);
    const std::uintptr_t off = 2;  // bit 0 clear: the procedure is not called
    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + 80, &off, sizeof off);
    gVisited = 0;
    Call(SLOT(ItemWalkService), 1, 1, 1, W(&CountVisit));
    EXPECT_EQ(gVisited, 0);
}

// A window is shown at a packed point with the module's show command (h
// 32767 keeps its place); words that name no window and commands outside
// the platform's are refused before the platform call.
TEST_F(RecordSlotAdapters, WindowsAreShownWhereAndAsTheModuleSays) {
    ASSERT_TRUE(sys::RegisterStandardControls());
    const sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "button", "", sys::kStylePopup, 5, 6, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    auto packed = [](int h, int v) { return Word((std::uint32_t(v) << 16) | std::uint16_t(h)); };
    EXPECT_EQ(Call(SLOT(ShowWindowAt), Word(window), packed(30, 40), 11), 0u);
    EXPECT_FALSE(sys::IsWindowVisible(window));
    EXPECT_EQ(sys::GetWindowRect(window).left, 5);
    EXPECT_EQ(Call(SLOT(ShowWindowAt), Word(window), packed(30, 40), Word(sys::kShowNormal)), 1u);
    EXPECT_TRUE(sys::IsWindowVisible(window));
    EXPECT_EQ(sys::GetWindowRect(window).left, 30);
    EXPECT_EQ(sys::GetWindowRect(window).top, 40);
    EXPECT_EQ(Call(SLOT(ShowWindowAt), Word(window), packed(32767, 90), Word(sys::kShowHide)), 1u);
    EXPECT_FALSE(sys::IsWindowVisible(window));
    EXPECT_EQ(sys::GetWindowRect(window).top, 40) << "32767 keeps the place";
    EXPECT_EQ(Call(SLOT(ShowWindowNormal), Word(window), 0), 0u) << "it was hidden";
    EXPECT_TRUE(sys::IsWindowVisible(window));
    sys::DestroyWindow(window);

    for (Word bad : {Word(0), Word(window), Word(0x7FFF1234), Word(0x100000001ull)}) {
        EXPECT_EQ(Call(SLOT(ShowWindowNormal), bad, 0), 0u) << bad;
        EXPECT_EQ(Call(SLOT(ShowWindowAt), bad, 0, Word(sys::kShowNormal)), 0u) << bad;
        EXPECT_EQ(Call(SLOT(SetFocusWindow), bad), 0u) << bad;
    }
    EXPECT_EQ(Call(SLOT(GetActiveWindowHandle)), Word(sys::GetActiveWindow()));
}

const FileTypeFilterEntry* PictureEntryOf(FourCharCode type) {
    FileTypeList& list = PictureImportFilterList();
    for (std::int32_t i = 0; i < list.Count(); i++)
        if (const FileTypeFilterEntry* e = list.At(i); e && FourCharCode(e->mainType) == type) return e;
    return nullptr;
}

// Picture filters are registered for the calling module, the older slot
// with flags 0; names, types and callers that cannot be used add nothing.
TEST_F(RecordSlotAdapters, PictureFiltersAreRegisteredForTheCallingModule) {
    const FourCharCode plain = MakeFourCharCode("PLN1"), flagged = MakeFourCharCode("FLG1");
    EXPECT_EQ(Call(SLOT(RegisterPictureImportFilter), W("Plain pictures"), Word(plain)), 1u);
    EXPECT_EQ(Call(SLOT(RegisterPictureFilterEx), W("Flagged pictures"), Word(flagged), 5), 1u);
    const FileTypeFilterEntry* entry = PictureEntryOf(plain);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(std::string(entry->name).c_str(), "Plain pictures");
    EXPECT_EQ(+entry->moduleIndex, 0);
    EXPECT_EQ(+entry->flags, 0u);
    entry = PictureEntryOf(flagged);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(+entry->flags, 5u);

    char unterminated[300];
    std::memset(unterminated, 'x', sizeof unterminated);
    const std::int32_t before = PictureImportFilterList().Count();
    EXPECT_EQ(Call(SLOT(RegisterPictureImportFilter), 0, Word(MakeFourCharCode("NUL1"))), 0u);
    EXPECT_EQ(Call(SLOT(RegisterPictureImportFilter), W(unterminated), Word(MakeFourCharCode("LNG1"))), 0u);
    EXPECT_EQ(Call(SLOT(RegisterPictureImportFilter), W("No type"), 0), 0u);
    SetCurrentModuleIndex(-1);
    EXPECT_EQ(Call(SLOT(RegisterPictureFilterEx), W("No caller"), Word(MakeFourCharCode("NOC1")), 0), 0u);
    SetCurrentModuleIndex(0);
    EXPECT_EQ(PictureImportFilterList().Count(), before);
    EXPECT_EQ(Call(SLOT(RegisterTextExportFilter), Word(MakeFourCharCode("Vexp")), Word(MakeFourCharCode("TXE1")),
                   W(unterminated)),
              0u);
    EXPECT_EQ(Call(SLOT(RegisterTextExportFilter), Word(MakeFourCharCode("Vexp")), Word(MakeFourCharCode("TXE1")), 0),
              0u);
    ResetFilterLists("ASCII Text;TEXT;txt", "Rich Text Format;RTF ;rtf");
}

// A colour of the current list is deleted by its id alone; an id the list
// does not hold, or one wider than an id, deletes nothing.
TEST_F(RecordSlotAdapters, AColourIsDeletedFromTheCurrentList) {
    const Handle list = GetCurrentColorList();
    const ColorId id = AddNewColor(list);
    ASSERT_NE(id, kNoColorId);
    EXPECT_EQ(Call(SLOT(DeleteColor), Word(0x10000u | id)), 0u);
    EXPECT_EQ(Call(SLOT(DeleteColor), Word(0xFFF0)), 0u);
    ColorEntry* entry = nullptr;
    ASSERT_NE(LookupColorEntry(list, id, &entry), 0);
    EXPECT_EQ(entry->stateFlags & kColorStateDeleted, 0u);
    EXPECT_EQ(Call(SLOT(DeleteColor), Word(id)), 1u);
    ASSERT_NE(LookupColorEntry(list, id, &entry), 0);
    EXPECT_NE(entry->stateFlags & kColorStateDeleted, 0u);
}

// The slot's four words follow the fixed list argument: the default trap
// of the current list, the object's colour and shade first.
TEST_F(RecordSlotAdapters, TheDefaultTrapOfTwoColoursOfTheCurrentList) {
    const Handle list = GetCurrentColorList();
    const Fixed full = Pt(1);
    struct Pair {
        ColorId object, background;
    };
    for (const Pair& p : {Pair{kColorBlack, kColorWhite}, Pair{kColorWhite, kColorBlack}, Pair{kColorCyan, kColorYellow},
                          Pair{kColorYellow, kColorCyan}}) {
        EXPECT_EQ(Call(SLOT(BlendColors), Word(p.object), Word(std::uint32_t(full)), Word(p.background),
                       Word(std::uint32_t(full))),
                  Word(std::uint32_t(ComputeDefaultTrap(list, p.object, full, p.background, full))))
            << p.object << " on " << p.background;
    }
    EXPECT_NE(ComputeDefaultTrap(list, kColorCyan, full, kColorYellow, full),
              ComputeDefaultTrap(list, kColorYellow, full, kColorCyan, full))
        << "the order of the pair matters, so the rows above check it";
    EXPECT_EQ(Call(SLOT(BlendColors), Word(0x10001), Word(std::uint32_t(full)), Word(kColorWhite), 0), 0u);
}

// Page numbers go to and come from the shared text the record's text slots
// use, so a module can show a page's number and read one back.
TEST_F(RecordSlotAdapters, PageNumbersThroughTheSharedText) {
    Call(SLOT(GetPageNumberText), 1);
    EXPECT_STREQ(GetSharedMeasurementText(), "1");
    EXPECT_EQ(Call(SLOT(ParsePageNumberText), 0) & 0xFFFF, 1u);
    for (Word page : {Word(0), Word(99), Word(0x10001)}) {
        Call(SLOT(GetPageNumberText), page);
        EXPECT_STREQ(GetSharedMeasurementText(), "") << page;
    }
    EXPECT_EQ(Call(SLOT(ParsePageNumberText), 0) & 0xFFFF, 0u) << "empty text names no page";
}

// The slot's name gives the direction; a null array converts nothing.
TEST_F(RecordSlotAdapters, HsbAndRgbConvertInTheDirectionsTheirNamesSay) {
    const std::uint16_t red[3] = {0xFFFF, 0, 0};
    std::uint16_t hsb[3] = {1, 1, 1}, back[3] = {1, 1, 1};
    Call(SLOT(ConvertRgbToHsb), W(red), W(hsb));
    EXPECT_EQ(hsb[0], 0u) << "red has hue 0";
    EXPECT_EQ(hsb[1], 0xFFFFu);
    EXPECT_EQ(hsb[2], 0xFFFFu);
    Call(SLOT(ConvertHsbToRgb), W(hsb), W(back));
    for (int i = 0; i < 3; i++) EXPECT_NEAR(back[i], red[i], 1) << i;
    std::uint16_t untouched[3] = {7, 7, 7};
    Call(SLOT(ConvertHsbToRgb), 0, W(untouched));
    Call(SLOT(ConvertRgbToHsb), W(red), 0);
    EXPECT_EQ(untouched[0], 7u);
}

// A spread's items are replaced by a copy of the current item; a slot or
// spread that cannot be meant is refused, and the clipboard document takes
// only its holder spreads (a large number would make its list grow to it).
TEST_F(RecordSlotAdapters, ASpreadIsReplacedOnlyWhereTheSlotCanMeanIt) {
    ItemRecord* box = AddBox(spread, kItemPictureBox, {page.top, page.left, page.top + Pt(50), page.left + Pt(50)});
    SetCurrentItem(box);
    const std::int16_t slot = CurrentDocumentSlot;
    for (auto [s, n] : {std::pair<Word, Word>{Word(-1), 1}, {26, 1}, {Word(slot), 0}, {Word(slot), 40},
                        {25, 2}, {25, 100}, {25, 0x10001}}) {
        EXPECT_EQ(Call(SLOT(DeleteAllItemsOfSpread), s, n), 0u) << s << " " << n;
    }
    EXPECT_EQ(ItemAt(spread->next), box) << "the document's spread is unchanged";

    EXPECT_EQ(Call(SLOT(DeleteAllItemsOfSpread), 25, Word(kItemClipboardSpread)), 1u);
    ItemRecord* held = GetScratchSpreadItem(kClipboardDocumentSlot, kItemClipboardSpread);
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, box);
    EXPECT_EQ(held->kind, kItemPictureBox);
    EXPECT_EQ(ItemAt(spread->next), box) << "the item itself stays where it was";
}

// Guides in their 14 published bytes, at any alignment of the module's
// buffer; a null buffer or a guide the page does not have writes nothing.
TEST_F(RecordSlotAdapters, GuidesInThePublishedLayoutAtAnyAlignment) {
    alignas(8) std::uint8_t buffer[32] = {};
    std::uint8_t* odd = buffer + 1;
    const PublishedGuide guide{Pt(72), 9, 0, 0x0001};
    std::memcpy(odd, &guide, sizeof guide);
    ASSERT_EQ(Call(SLOT(AddPublishedGuide), 1, 1, W(odd), 0), 1u);

    std::uint8_t out[32];
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(Call(SLOT(GetPublishedGuide), 1, 1, 0, W(out + 3), 0), 0u);
    PublishedGuide read{};
    std::memcpy(&read, out + 3, sizeof read);
    EXPECT_EQ(read.position, Pt(72));
    EXPECT_EQ(read.colorKey, 9u);
    EXPECT_EQ(out[3 + sizeof read], 0xEE) << "nothing past the 14 bytes";

    const PublishedGuide moved{Pt(100), 3, 0, 0};
    std::memcpy(odd, &moved, sizeof moved);
    ASSERT_EQ(Call(SLOT(SetPublishedGuide), 1, 1, 0, W(odd), 0), 0u);
    ASSERT_EQ(Call(SLOT(GetPublishedGuide), 1, 1, 0, W(out + 3), 0), 0u);
    std::memcpy(&read, out + 3, sizeof read);
    EXPECT_EQ(read.position, Pt(100));

    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(Call(SLOT(GetPublishedGuide), 1, 1, 1, W(out), 0), Word(0x5A000410u)) << "no second guide";
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(Call(SLOT(GetPublishedGuide), 1, 1, 0, 0, 0), Word(0x5A00040Du));
    EXPECT_EQ(Call(SLOT(SetPublishedGuide), 1, 1, 0, 0, 0), Word(0x5A00040Du));
    EXPECT_EQ(Call(SLOT(AddPublishedGuide), 1, 1, 0, 0), Word(0x5A00040Du));
    EXPECT_EQ(Call(SLOT(SetPublishedGuide), 99, 1, 0, W(odd), 0), Word(0x5A000410u)) << "no such page";
}

}  // namespace
