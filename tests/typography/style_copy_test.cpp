// Style tables, colours and fonts of text and items moved to another
// document, through the index maps of the document pair.
#include "typography/style_copy.h"

#include <cstring>
#include <map>
#include <string>

#include "colour/blends.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/colour_tagged.h"
#include "colour/colour_validation.h"
#include "colour/trap_record_copy.h"
#include "model/line_drawing.h"
#include "model/table_grid.h"
#include "model/tagged_data.h"
#include "pictures/picture_box.h"
#include "shell/document_menus.h"
#include "text/text_attributes.h"
#include "typography/font_lists.h"
#include "typography/style_tables.h"
#include "typography_fixture.h"

namespace {

class StyleCopy : public TypographyTest {
protected:
    void SetUp() override {
        TypographyTest::SetUp();
        other_ = NewDocument();
        ASSERT_GE(other_, 0);
        static const bool models = InitColorModelRegistry() == 1;
        ASSERT_TRUE(models);
    }
    void TearDown() override {
        for (std::int16_t slot : {slot_, other_}) {
            DocumentRecord* d = GetDocumentRecord(slot);
            if (d && d->colorList != kNoHandle) DisposeColorList(d->colorList);
            if (d) d->colorList = kNoHandle;
        }
        TypographyTest::TearDown();
    }
    static std::uint16_t AddPara(std::int16_t slot, const char* name, std::int16_t basedOn = 0,
                                 std::uint8_t alignment = 0) {
        DocumentRecord* d = GetDocumentRecord(slot);
        const std::int32_t count = GetHandleSize(d->paragraphStyles) / kParaStyleBytes;
        ParaStyleRecord record = DerefHandleAs<ParaStyleRecord>(d->paragraphStyles)[0];
        std::memset(record.header.name, 0, sizeof record.header.name);
        std::strcpy(record.header.name, name);
        record.header.flags = 0;
        record.header.basedOn = basedOn;
        record.header.nextStyle = static_cast<std::int16_t>(count + 1);
        record.tabs = kNoHandle;
        record.paragraph.alignment = alignment;
        EXPECT_TRUE(SetTableSize(&d->paragraphStyles, (count + 1) * kParaStyleBytes));
        DerefHandleAs<ParaStyleRecord>(d->paragraphStyles)[count] = record;
        return static_cast<std::uint16_t>(count + 1);
    }
    static ParaStyleRecord& Para(std::int16_t slot, std::uint16_t number) {
        return DerefHandleAs<ParaStyleRecord>(GetDocumentRecord(slot)->paragraphStyles)[number - 1];
    }
    static std::int32_t ParaCount(std::int16_t slot) {
        return GetHandleSize(GetDocumentRecord(slot)->paragraphStyles) / kParaStyleBytes;
    }
    // The nine default colours and the named ones, from id 9 up.
    static Handle Colors(std::int16_t slot, std::vector<const char*> names) {
        DocumentRecord* d = GetDocumentRecord(slot);
        if (d->colorList != kNoHandle) DisposeColorList(d->colorList);
        d->colorList = BuildDefaultColorList();
        for (const char* name : names) EXPECT_EQ(SetColorName(d->colorList, AddNewColor(d->colorList), 0, name), 1);
        return d->colorList;
    }
    static std::string ColorName(Handle list, std::uint16_t id) {
        char name[256] = {};
        GetColorName(list, id, 0, sizeof name, name);
        return name;
    }
    // A line or box of the given kind on the document's first spread.
    ItemRecord* AddItem(std::int16_t slot, std::uint8_t kind, std::uint8_t shape) {
        DocumentRecord* saved = CurrentDocument;
        const std::int16_t savedSlot = CurrentDocumentSlot;
        CurrentDocument = GetDocumentRecord(slot);
        CurrentDocumentSlot = slot;
        ItemRecord* item = AllocItemRecord(kind, true);
        item->kind = kind;
        item->shape = shape;
        item->geometry.box = {Pt(72), Pt(72), Pt(144), Pt(144)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, GetSpreadByIndex(1));
        CurrentDocument = saved;
        CurrentDocumentSlot = savedSlot;
        return item;
    }
    static void SetBlend(ItemRecord* item, std::uint16_t second) {
        const BlendAttachment blend{0, kLinearBlendStyleId, 0, 0, second, 0x10000, 45 << 16, 0};
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(&blend, &data, sizeof blend), 0);
        ASSERT_EQ(SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, data), kTaggedDone);
    }
    static BlendAttachment Blend(ItemRecord* item) {
        BlendAttachment blend{};
        EXPECT_TRUE(GetBlendAttachment(item, &blend));
        return blend;
    }
    std::int16_t other_ = -1;
};

TEST_F(StyleCopy, MovedTextKeepsItsStylesByNameAndBringsWhatTheyReferTo) {
    const std::uint16_t base = AddPara(slot_, "Base", 0, 2);
    const std::uint16_t quote = AddPara(slot_, "Quote", static_cast<std::int16_t>(base), 1);
    const std::uint16_t body = AddPara(slot_, "Body", 0, 3);
    Para(slot_, quote).header.keyCode = 'Q';
    Para(slot_, quote).header.keyModifiers = 8;
    const std::uint16_t destinationBody = AddPara(other_, "BODY", 0, 0);
    Para(other_, 1).header.keyCode = 'Q';
    Para(other_, 1).header.keyModifiers = 8;

    TextBoxRecord* box = AddTextBox(slot_);
    box->content = NewStory(slot_);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "quoted\rbody", 11), 0);
    SetStorySelection(box->content, 0, 0);
    SetParaAttribute(box->content, 55, quote, nullptr);
    SetStorySelection(box->content, 8, 8);
    SetParaAttribute(box->content, 55, body, nullptr);

    StyleCopyMaps maps;
    ASSERT_TRUE(GetStyleTablesForCopy(slot_, other_, &maps));
    EXPECT_FALSE(MergeStyleTablesForCopy(box, slot_, other_, -1, kWalkCollect, true, maps));
    EXPECT_FALSE(MergeStyleTablesForCopy(box, slot_, other_, other_, kWalkCollect, true, maps));
    ReleaseStyleTablesForCopy(slot_, other_, &maps);

    EXPECT_EQ(GetStoryDocument(box->content), other_);
    ParaFormatRecord first, second;
    ASSERT_TRUE(GetParaFormatRecord(other_, GetParaRuns(box->content)[0].format, &first));
    ASSERT_TRUE(GetParaFormatRecord(other_, GetParaRuns(box->content)[1].format, &second));
    // "Body" is the destination's "BODY", unchanged.
    EXPECT_EQ(second.styleSheet, destinationBody);
    EXPECT_EQ(Para(other_, destinationBody).paragraph.alignment, 0);
    EXPECT_EQ(ParaCount(other_), 4) << "Quote and the Base it is based on were added, Body was not";
    const ParaStyleRecord& added = Para(other_, first.styleSheet);
    EXPECT_STREQ(added.header.name, "Quote");
    ASSERT_GT(added.header.basedOn, 0);
    EXPECT_STREQ(Para(other_, static_cast<std::uint16_t>(added.header.basedOn)).header.name, "Base");
    EXPECT_EQ(added.header.keyCode, 0) << "the destination's Normal holds that key";
    EXPECT_EQ(added.header.nextStyle, first.styleSheet);
    ExpectSound(box->content);
    EXPECT_TRUE(PoolProblems(other_).empty());
}

TEST_F(StyleCopy, TwoItemsUsingOneColourAddItOnce) {
    const Handle from = Colors(slot_, {"Teal", "Rust"});
    const Handle to = Colors(other_, {"Rust"});
    ASSERT_EQ(ColorName(from, 9), "Teal");
    TextBoxRecord* a = AddTextBox(slot_);
    TextBoxRecord* b = AddTextBox(slot_);
    a->frameColor = b->frameColor = 9;
    a->backgroundColor = 10;
    const std::int32_t before = CountColors(to, 0);
    StyleCopyMaps maps;
    ASSERT_TRUE(GetStyleTablesForCopy(slot_, other_, &maps));
    // Collecting for the text alone leaves the item's own colours.
    MergeStyleTablesForCopy(a, slot_, other_, -1, kWalkCollectText, true, maps);
    EXPECT_EQ(CountColors(to, 0), before);
    for (TextBoxRecord* item : {a, b}) MergeStyleTablesForCopy(item, slot_, other_, -1, kWalkCollect, true, maps);
    for (TextBoxRecord* item : {a, b}) MergeStyleTablesForCopy(item, slot_, other_, other_, kWalkCollect, true, maps);
    ReleaseStyleTablesForCopy(slot_, other_, &maps);
    EXPECT_EQ(CountColors(to, 0), before + 1);
    EXPECT_EQ(ColorName(to, a->frameColor), "Teal");
    EXPECT_EQ(b->frameColor, a->frameColor);
    EXPECT_EQ(a->backgroundColor, 9) << "Rust was there already";
    for (ColorId id = GetFirstColorId(to, 0); !(id & kColorIdEndBit); id = GetNextColorId(to, 0, id))
        EXPECT_EQ(GetColorAttribute(to, id, 5), 0u) << "no colour keeps the temporary mark";
    // Without colour lists only the fixed defaults keep their ids.
    DisposeColorList(GetDocumentRecord(other_)->colorList);
    GetDocumentRecord(other_)->colorList = kNoHandle;
    EXPECT_EQ(MapColorForCopy(slot_, other_, 9), kMapFailed);
    EXPECT_EQ(MapColorForCopy(slot_, other_, 6), 6);
}

TEST_F(StyleCopy, AddedColoursTakeTheirTrapRecordsAlong) {
    const Handle from = Colors(slot_, {"Teal", "Rust", "Olive"});
    const Handle to = Colors(other_, {"Plum", "Rust"});
    constexpr ColorId kTeal = 9, kRust = 10, kOlive = 11;
    auto spec = [](Handle list, ColorId object, ColorId background, std::int32_t value) {
        const std::uint16_t record = AddColorTaggedRecord(list, kColorCreatorProgram, kTrapSpecType, 2);
        ASSERT_NE(record, 0);
        ASSERT_EQ(SetTaggedRecordItem(list, record, 0, object, 0), 0);
        if (background != kTrapIndeterminate) { ASSERT_EQ(SetTaggedRecordItem(list, record, 1, background, 0), 0); }
        const TrapSpecData data{object, background, kTrapIndeterminate, value, 1};
        ASSERT_EQ(SetTaggedRecordData(list, record, sizeof data, &data), 1);
    };
    auto value = [](Handle list, ColorId object, ColorId background) -> std::int32_t {
        TrapSpecData data{};
        const std::uint16_t record = FindTrapRecord(list, object, background);
        if (record == 0 || GetTaggedRecordData(list, record, sizeof data, &data) != sizeof data) return 0;
        EXPECT_EQ(data.object, object);
        EXPECT_EQ(data.background, background);
        return data.value;
    };
    spec(from, kTeal, kRust, 0x20000);                     // Teal over Rust
    spec(from, kRust, kTeal, -0x10000);                    // Rust over Teal: on Teal as its background
    spec(from, kTeal, kTrapIndeterminate, 0x6FFFFFFF);     // Teal over anything
    spec(from, kTeal, kOlive, 0x7FFFFFF8);                 // Olive is not in the destination
    spec(from, kRust, kColorBlack, 0x30000);               // Rust is not added: stays behind
    const ColorId destinationRust = FindColorByName(to, "Rust", 0);
    spec(to, destinationRust, kColorWhite, 0x40000);

    TextBoxRecord* box = AddTextBox(slot_);
    box->frameColor = kTeal;
    box->backgroundColor = kRust;
    StyleCopyMaps maps;
    ASSERT_TRUE(GetStyleTablesForCopy(slot_, other_, &maps));
    MergeStyleTablesForCopy(box, slot_, other_, -1, kWalkCollect, true, maps);
    MergeStyleTablesForCopy(box, slot_, other_, other_, kWalkCollect, true, maps);
    ReleaseStyleTablesForCopy(slot_, other_, &maps);

    const ColorId teal = box->frameColor;
    ASSERT_EQ(ColorName(to, teal), "Teal");
    EXPECT_EQ(box->backgroundColor, destinationRust);
    EXPECT_EQ(value(to, teal, destinationRust), 0x20000);
    EXPECT_EQ(value(to, destinationRust, teal), -0x10000) << "the other direction comes too";
    EXPECT_EQ(value(to, teal, kTrapIndeterminate), 0x6FFFFFFF);
    EXPECT_EQ(value(to, destinationRust, kColorBlack), 0) << "only the added colours' trap records are copied";
    EXPECT_EQ(value(to, destinationRust, kColorWhite), 0x40000);
    std::int16_t index = -1;
    std::int32_t tealSpecs = 0;
    for (std::uint16_t r = FirstTaggedRecordOfColor(to, teal, kColorCreatorProgram, kTrapSpecType, -1, &index); r != 0;
         r = NextTaggedRecordOfColor(to, r, index, kColorCreatorProgram, kTrapSpecType, -1, &index))
        ++tealSpecs;
    EXPECT_EQ(tealSpecs, 3) << "Teal over Olive is left behind";
    EXPECT_EQ(ValidateColorList(to, false), 0);

    // Moving Teal again into a list that has it: the pair's record is replaced, not doubled.
    EXPECT_EQ(CopyTrapSpecsForColors(std::vector<TrapColorPair>{{kTeal, teal, 4}}.data(), 1, from, to), 3);
    index = -1;
    tealSpecs = 0;
    for (std::uint16_t r = FirstTaggedRecordOfColor(to, teal, kColorCreatorProgram, kTrapSpecType, -1, &index); r != 0;
         r = NextTaggedRecordOfColor(to, r, index, kColorCreatorProgram, kTrapSpecType, -1, &index))
        ++tealSpecs;
    EXPECT_EQ(tealSpecs, 3);
}

// Trap records that name a third colour travel too, with each of their
// three colours in the destination's numbering, whichever of them was added.
TEST_F(StyleCopy, AddedColoursTakeTheirThirdColourTrapRecordsAlong) {
    const Handle from = Colors(slot_, {"Teal", "Rust", "Olive", "Plum"});
    const Handle to = Colors(other_, {"Olive", "Rust"});
    constexpr ColorId kTeal = 9, kRust = 10, kOlive = 11, kPlum = 12;
    auto spec = [](Handle list, ColorId object, ColorId background, ColorId third, std::int32_t value) {
        const std::uint16_t record = AddColorTaggedRecord(list, kColorCreatorProgram, kTrapSpecThirdType, 3);
        ASSERT_NE(record, 0);
        ASSERT_EQ(SetTaggedRecordItem(list, record, 0, object, 0), 0);
        ASSERT_EQ(SetTaggedRecordItem(list, record, 1, background, 0), 0);
        ASSERT_EQ(SetTaggedRecordItem(list, record, 2, third, 0), 0);
        const TrapSpecData data{object, background, third, value, 0};
        ASSERT_EQ(SetTaggedRecordData(list, record, sizeof data, &data), 1);
    };
    auto value = [](Handle list, ColorId object, ColorId background, ColorId third) -> std::int32_t {
        TrapSpecData data{};
        const std::uint16_t record = FindTrapRecord(list, object, background, third);
        if (record == 0 || GetTaggedRecordData(list, record, sizeof data, &data) != sizeof data) return 0;
        EXPECT_EQ(data.third, third);
        return data.value;
    };
    auto count = [](Handle list, ColorId colour) {
        std::int16_t index = -1;
        std::int32_t n = 0;
        for (std::uint16_t r = FirstTaggedRecordOfColor(list, colour, kColorCreatorProgram, kTrapSpecThirdType, -1, &index);
             r != 0; r = NextTaggedRecordOfColor(list, r, index, kColorCreatorProgram, kTrapSpecThirdType, -1, &index))
            ++n;
        return n;
    };
    spec(from, kTeal, kRust, kOlive, 0x10000);
    spec(from, kRust, kTeal, kOlive, 0x20000);
    spec(from, kRust, kOlive, kTeal, 0x30000);
    spec(from, kTeal, kRust, kPlum, 0x40000);  // Plum is not in the destination
    TextBoxRecord* box = AddTextBox(slot_);
    box->frameColor = kTeal;
    StyleCopyMaps maps;
    ASSERT_TRUE(GetStyleTablesForCopy(slot_, other_, &maps));
    MergeStyleTablesForCopy(box, slot_, other_, -1, kWalkCollect, true, maps);
    MergeStyleTablesForCopy(box, slot_, other_, other_, kWalkCollect, true, maps);
    ReleaseStyleTablesForCopy(slot_, other_, &maps);

    const ColorId teal = box->frameColor, rust = FindColorByName(to, "Rust", 0), olive = FindColorByName(to, "Olive", 0);
    ASSERT_EQ(ColorName(to, teal), "Teal");
    EXPECT_EQ(value(to, teal, rust, olive), 0x10000);
    EXPECT_EQ(value(to, rust, teal, olive), 0x20000);
    EXPECT_EQ(value(to, rust, olive, teal), 0x30000);
    EXPECT_EQ(FindTrapRecord(to, teal, rust), 0) << "no two-colour record of the pair was made";
    EXPECT_EQ(count(to, teal), 3) << "the record naming Plum stays behind";
    EXPECT_EQ(ValidateColorList(to, false), 0);
    EXPECT_EQ(CopyTrapSpecsForColors(std::vector<TrapColorPair>{{kTeal, teal, 4}}.data(), 1, from, to), 3);
    EXPECT_EQ(count(to, teal), 3) << "replaced, not doubled";
}

TEST_F(StyleCopy, MovedItemsBringTheirGapBlendAndPictureColours) {
    const Handle from = Colors(slot_, {"Teal", "Rust", "Plum", "Sand"});
    const Handle to = Colors(other_, {"Plum"});
    ItemRecord* line = AddItem(slot_, kItemPlain, kShapeLine);
    ItemRecord* picture = AddItem(slot_, kItemPictureBox, kShapeRectangle);
    ItemRecord* blended = AddItem(slot_, kItemPlain, kShapeOval);
    SetLineGapColor(line, 9, 0x10000);                            // Teal
    SetLineGapColor(picture, 12, 0x8000);                         // Sand, the frame's gap
    SetPictureColor(static_cast<PictureBoxRecord*>(picture), 10);  // Rust
    SetBlend(picture, 11);                                        // Plum
    SetBlend(blended, kPaletteNone);
    // A table box's grid lines: a Sand edge and a Black inner line.
    TextBoxRecord* table = AddTextBox(slot_);
    const GridLineLook looks[2] = {{0, 0, 12, 0x10000}, {Pt(1), 0, 1, 0x10000}};
    Handle lines = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(looks, &lines, sizeof looks), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(table), kTaggedItem, kTagTableLines, lines), kTaggedDone);
    // A query finds a colour used only as a gap, a blend or a picture colour.
    StyleCopyMaps none;
    for (std::uint16_t id : {9, 10, 11, 12}) {
        ItemRecord* spread = SpreadAt(line->spread);
        EXPECT_TRUE(MergeStyleTablesForCopy(spread, slot_, slot_, -1, static_cast<std::int16_t>(id), true, none)) << id;
    }
    EXPECT_FALSE(MergeStyleTablesForCopy(line, slot_, slot_, -1, 10, true, none)) << "a line has no picture colour";

    StyleCopyMaps maps;
    ASSERT_TRUE(GetStyleTablesForCopy(slot_, other_, &maps));
    std::vector<ItemRecord*> items{line, picture, blended, table};
    for (ItemRecord* item : items) MergeStyleTablesForCopy(item, slot_, other_, -1, kWalkCollect, true, maps);
    for (ItemRecord* item : items) MergeStyleTablesForCopy(item, slot_, other_, other_, kWalkCollect, true, maps);
    ReleaseStyleTablesForCopy(slot_, other_, &maps);
    EXPECT_EQ(ColorName(to, GetLineGapColor(line)), "Teal");
    EXPECT_EQ(GetLineGapShade(line), 0x10000) << "the shade stays";
    EXPECT_EQ(ColorName(to, GetLineGapColor(picture)), "Sand");
    EXPECT_EQ(ColorName(to, GetPictureColor(static_cast<PictureBoxRecord*>(picture))), "Rust");
    EXPECT_EQ(Blend(picture).secondColor, 9) << "Plum was there already";
    EXPECT_EQ(Blend(picture).angle, 45 << 16);
    EXPECT_EQ(Blend(blended).secondColor, kPaletteNone) << "a blend to None stays None";
    GridLineLook moved[2] = {};
    ASSERT_EQ(ReadTaggedData(TaggedItem(table), kTaggedItem, kTagTableLines, moved, sizeof moved), 24);
    EXPECT_EQ(moved[0].color, GetLineGapColor(picture)) << "the table's Sand is the picture frame's";
    EXPECT_EQ(moved[1].color, 1);
    EXPECT_EQ(moved[1].width, Pt(1));
    EXPECT_EQ(CountColors(to, 0), CountColors(from, 0));
}

TEST_F(StyleCopy, AMoveRebuildsTheDestinationsMenus) {
    Colors(slot_, {"Teal", "Rust"});
    Colors(other_, {});
    ResetDocumentMenus();
    DocumentRecord* saved = CurrentDocument;
    const std::int16_t savedSlot = CurrentDocumentSlot;
    auto move = [this](std::uint16_t color) {
        TextBoxRecord* box = AddTextBox(slot_);
        box->frameColor = color;
        StyleCopyMaps maps;
        ASSERT_TRUE(GetStyleTablesForCopy(slot_, other_, &maps));
        MergeStyleTablesForCopy(box, slot_, other_, other_, kWalkCollect, true, maps);
        ReleaseStyleTablesForCopy(slot_, other_, &maps);
    };
    // The destination in front: its Color menu lists the added colour at once.
    CurrentDocument = GetDocumentRecord(other_);
    CurrentDocumentSlot = other_;
    ASSERT_TRUE(RebuildColorMenu(other_));
    const std::int32_t before = ColorMenuEntryCount();
    move(9);
    EXPECT_EQ(ColorMenuEntryCount(), before + 1);
    // Menus built for the destination behind another document are built again for it.
    CurrentDocument = GetDocumentRecord(slot_);
    CurrentDocumentSlot = slot_;
    ASSERT_FALSE(RebuildStyleSheetMenus(other_));
    move(10);
    EXPECT_TRUE(RebuildStyleSheetMenus(other_));
    EXPECT_TRUE(RebuildColorMenu(other_));
    EXPECT_EQ(ColorMenuEntryCount(), before + 2);
    // Forgotten menus are not taken for those without a document.
    move(9);
    EXPECT_TRUE(RebuildColorMenu(-1));
    CurrentDocument = saved;
    CurrentDocumentSlot = savedSlot;
    ResetDocumentMenus();
}

TEST_F(StyleCopy, MapsBelongToTheirDocumentPair) {
    const std::int16_t third = NewDocument();
    ASSERT_GE(third, 0);
    const std::uint16_t quote = AddPara(slot_, "Quote");
    AddPara(third, "One");
    AddPara(third, "Two");
    StyleCopyMaps first, second, again;
    ASSERT_TRUE(GetStyleTablesForCopy(slot_, other_, &first));
    ASSERT_TRUE(GetStyleTablesForCopy(slot_, third, &second));
    ASSERT_TRUE(GetStyleTablesForCopy(slot_, other_, &again));
    EXPECT_EQ(again.paraStyle, first.paraStyle);
    EXPECT_NE(second.paraStyle, first.paraStyle);
    CopyParaStyleToDocument(slot_, other_, quote, first);
    CopyParaStyleToDocument(slot_, third, quote, second);
    EXPECT_EQ(DerefHandleAs<std::uint16_t>(first.paraStyle)[quote], 2);
    EXPECT_EQ(DerefHandleAs<std::uint16_t>(second.paraStyle)[quote], 4);
    EXPECT_STREQ(Para(third, 4).header.name, "Quote");
    ReleaseStyleTablesForCopy(slot_, other_, &first);
    ReleaseStyleTablesForCopy(slot_, third, &second);
}

TEST_F(StyleCopy, FullTablesGiveTheFallbacks) {
    const std::uint16_t quote = AddPara(slot_, "Quote");
    DocumentRecord* destination = GetDocumentRecord(other_);
    ASSERT_TRUE(SetTableSize(&destination->paragraphStyles, kMostTableEntries * kParaStyleBytes));
    ASSERT_TRUE(SetTableSize(&destination->hjList, kMostTableEntries * kHJBytes));
    DocumentRecord* source = GetDocumentRecord(slot_);
    ASSERT_TRUE(SetTableSize(&source->hjList, 2 * kHJBytes));
    std::strcpy(DerefHandleAs<HJRecord>(source->hjList)[1].name, "Tight");
    EXPECT_EQ(MapParaStyleSheetForCopy(slot_, other_, quote), 0);
    EXPECT_EQ(CopyHJRecordToDocument(slot_, other_, 1), kMapFailed);
    EXPECT_EQ(MapHJIndexForCopy(slot_, other_, 1), 0);
    EXPECT_EQ(GetHandleSize(destination->paragraphStyles), kMostTableEntries * kParaStyleBytes);
}

TEST_F(StyleCopy, AFullParagraphTableTakesNothingTheStyleSheetReferTo) {
    const std::uint16_t quote = AddPara(slot_, "Quote");
    DocumentRecord* source = GetDocumentRecord(slot_);
    ASSERT_TRUE(SetTableSize(&source->hjList, 2 * kHJBytes));
    std::strcpy(DerefHandleAs<HJRecord>(source->hjList)[1].name, "Tight");
    Para(slot_, quote).paragraph.hjIndex = 1;
    DocumentRecord* destination = GetDocumentRecord(other_);
    ASSERT_TRUE(SetTableSize(&destination->paragraphStyles, kMostTableEntries * kParaStyleBytes));
    EXPECT_EQ(MapParaStyleSheetForCopy(slot_, other_, quote), 0);
    EXPECT_EQ(GetHandleSize(destination->hjList), kHJBytes) << "the H&J of a style sheet that was not added";
}

TEST_F(StyleCopy, TheKeyOfADeletedStyleSheetIsFree) {
    const std::uint16_t quote = AddPara(slot_, "Quote");
    Para(slot_, quote).header.keyCode = 0x74;
    const std::uint16_t gone = AddPara(other_, "Gone");
    Para(other_, gone).header.keyCode = 0x74;
    // Deleted: its bytes stay behind the table's end, where the next record goes.
    ASSERT_TRUE(SetTableSize(&GetDocumentRecord(other_)->paragraphStyles, kParaStyleBytes));
    ASSERT_EQ(MapParaStyleSheetForCopy(slot_, other_, quote), 2);
    EXPECT_EQ(Para(other_, 2).header.keyCode, 0x74);
}

void AddFont(Handle names, Handle faces, std::int16_t id, const char* family, const char* postScript) {
    FontNameEntry entry;
    entry.id = id;
    std::strcpy(entry.familyName, family);
    std::strcpy(entry.postScriptName, postScript);
    FontFaceRecord record;
    record.faceCodes[0] = 1;
    ASSERT_EQ(AppendFontFaceEntry(names, faces, entry, record), 0);
    SetFontListCount(names, static_cast<std::int16_t>(GetFontListCount(names) + 1));
}

TEST_F(StyleCopy, AMissingFontKeepsOneNegativeIdPerSetOfNames) {
    DocumentRecord* source = GetDocumentRecord(slot_);
    DocumentRecord* destination = GetDocumentRecord(other_);
    for (Handle* h : {&source->fontNameTables[0], &source->fontNameTables[1], &destination->fontNameTables[0],
                      &destination->fontNameTables[1]})
        DisposeHandleAndClear(h);
    source->fontNameTables[0] = NewFontNameList();
    source->fontNameTables[1] = NewFontFaceList();
    AddFont(source->fontNameTables[0], source->fontNameTables[1], -2, "Fantasia", "Fantasia-Regular");
    AddFont(source->fontNameTables[0], source->fontNameTables[1], -3, "Other", "Other-Regular");
    std::int16_t id = -2;
    MapFontIdToDocument(slot_, other_, &id);
    EXPECT_EQ(id, -2);
    id = -2;
    MapFontIdToDocument(slot_, other_, &id);  // a second item finds the entry the first added
    EXPECT_EQ(id, -2);
    id = -3;
    MapFontIdToDocument(slot_, other_, &id);
    EXPECT_EQ(id, -3);
    EXPECT_EQ(GetFontListCount(destination->fontNameTables[0]), 2);
    // Out of memory: a destination without lists keeps none, and the id stays.
    const std::int16_t third = NewDocument();
    ASSERT_GE(third, 0);
    DocumentRecord* empty = GetDocumentRecord(third);
    DisposeHandleAndClear(&empty->fontNameTables[0]);
    DisposeHandleAndClear(&empty->fontNameTables[1]);
    id = -3;
    FailAllocationsAfter(0);
    MapFontIdToDocument(slot_, third, &id);
    StopFailingAllocations();
    EXPECT_EQ(id, -3);
    EXPECT_EQ(empty->fontNameTables[0], kNoHandle);
    EXPECT_EQ(empty->fontNameTables[1], kNoHandle);
    MapFontIdToDocument(slot_, third, &id);
    EXPECT_EQ(id, -2);
    EXPECT_EQ(GetFontListCount(empty->fontNameTables[0]), 1);
}

TEST_F(StyleCopy, ReplacingColoursInsideADocumentLeavesTheOthers) {
    Colors(slot_, {"Teal", "Rust"});
    TextBoxRecord* box = AddTextBox(slot_);
    box->content = NewStory(slot_);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "ruled", 5), 0);
    SetStorySelection(box->content, 0, 5);
    SetCharAttribute(box->content, 5, 9, nullptr, false);  // Teal text
    SetParaAttribute(box->content, 34, 7, nullptr);        // rule above Yellow
    SetParaAttribute(box->content, 41, 6, nullptr);        // rule below Magenta
    SetStorySelection(box->content, 5, 5);
    DerefStory(box->content)->insertionChar.color = 9;
    box->frameColor = 6;
    SetLineGapColor(box, 9, 0x10000);
    // Teal becomes Rust and Yellow Cyan; every other colour stays.
    StyleCopyMaps maps;
    maps.color = AllocateHandle(11 * 2);
    ASSERT_NE(maps.color, kNoHandle);
    for (std::int32_t i = 0; i < 11; i++) DerefHandleAs<std::uint16_t>(maps.color)[i] = kColorLeaveUnchanged;
    DerefHandleAs<std::uint16_t>(maps.color)[9] = 10;
    DerefHandleAs<std::uint16_t>(maps.color)[7] = 5;
    MergeStyleTablesForCopy(box, slot_, slot_, -1, kWalkReplace, true, maps);
    DisposeHandleAndClear(&maps.color);
    CharFormatRecord text;
    ASSERT_TRUE(GetCharFormatRecord(slot_, GetCharRuns(box->content)[0].format, &text));
    EXPECT_EQ(text.attributes.color, 10);
    EXPECT_EQ(DerefStory(box->content)->insertionChar.color, 10) << "the caret takes the text's new colour";
    ParaFormatRecord para;
    ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(box->content)[0].format, &para));
    EXPECT_EQ(para.attributes.ruleAbove.color, 5);
    EXPECT_EQ(para.attributes.ruleBelow.color, 6);
    EXPECT_EQ(box->frameColor, 6);
    EXPECT_EQ(GetLineGapColor(box), 10);
}

// Black is a replacement like any other: the map's 1 is not "still to be mapped" there.
TEST_F(StyleCopy, ReplacingColoursByBlackReachesTextRulesAndFrames) {
    Colors(slot_, {"Teal", "Rust"});
    TextBoxRecord* box = AddTextBox(slot_);
    box->content = NewStory(slot_);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "ruled", 5), 0);
    SetStorySelection(box->content, 0, 5);
    SetCharAttribute(box->content, 5, 9, nullptr, false);  // Teal text
    SetParaAttribute(box->content, 34, 10, nullptr);       // rule above Rust
    box->frameColor = 9;
    StyleCopyMaps maps;
    maps.color = AllocateHandle(11 * 2);
    ASSERT_NE(maps.color, kNoHandle);
    for (std::int32_t i = 0; i < 11; i++) DerefHandleAs<std::uint16_t>(maps.color)[i] = kColorLeaveUnchanged;
    DerefHandleAs<std::uint16_t>(maps.color)[9] = 1;
    DerefHandleAs<std::uint16_t>(maps.color)[10] = 1;
    MergeStyleTablesForCopy(box, slot_, slot_, -1, kWalkReplace, true, maps);
    DisposeHandleAndClear(&maps.color);
    CharFormatRecord text;
    ASSERT_TRUE(GetCharFormatRecord(slot_, GetCharRuns(box->content)[0].format, &text));
    EXPECT_EQ(text.attributes.color, 1);
    ParaFormatRecord para;
    ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(box->content)[0].format, &para));
    EXPECT_EQ(para.attributes.ruleAbove.color, 1);
    EXPECT_EQ(box->frameColor, 1);
}

TEST_F(StyleCopy, AColourQueryOverASpreadFindsAParagraphRuleColour) {
    TextBoxRecord* box = AddTextBox(slot_);
    box->content = NewStory(slot_);
    ASSERT_EQ(InsertStoryBytes(box->content, 0, "ruled", 5), 0);
    SetStorySelection(box->content, 0, 0);
    SetParaAttribute(box->content, 34, 7, nullptr);  // rule above colour: Yellow
    ParaFormatRecord format;
    ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(box->content)[0].format, &format));
    ASSERT_EQ(format.attributes.ruleAbove.color, 7);
    StyleCopyMaps maps;
    ItemRecord* spread = SpreadAt(box->spread);
    EXPECT_TRUE(MergeStyleTablesForCopy(spread, slot_, slot_, -1, 7, true, maps));
    EXPECT_FALSE(MergeStyleTablesForCopy(spread, slot_, slot_, -1, 6, true, maps));
}

}  // namespace

namespace {

TEST_F(StyleCopy, NewDocumentsStartWithNormalAndStandardAndTheClipboardIsReset) {
    DocumentRecord* document = GetDocumentRecord(other_);
    ASSERT_EQ(GetHandleSize(document->paragraphStyles), kParaStyleBytes);
    EXPECT_STREQ(DerefHandleAs<ParaStyleRecord>(document->paragraphStyles)->header.name, "Normal");
    EXPECT_EQ(DerefHandleAs<ParaStyleRecord>(document->paragraphStyles)->tabResource, 0);
    ASSERT_EQ(GetHandleSize(document->characterStyles), kCharStyleBytes);
    ASSERT_EQ(GetHandleSize(document->hjList), kHJBytes);
    EXPECT_STREQ(DerefHandleAs<HJRecord>(document->hjList)->name, "Standard");
    // Moving into the clipboard document starts it again from the defaults.
    DocumentRecord* clipboard = GetDocumentRecord(kClipboardDocumentSlot);
    ASSERT_NE(clipboard, nullptr);
    AddPara(kClipboardDocumentSlot, "Leftover");
    StyleCopyMaps maps;
    ASSERT_TRUE(GetStyleTablesForCopy(slot_, kClipboardDocumentSlot, &maps));
    EXPECT_EQ(ParaCount(kClipboardDocumentSlot), 1);
    EXPECT_STREQ(Para(kClipboardDocumentSlot, 1).header.name, "Normal");
    EXPECT_EQ(GetHandleSize(clipboard->hjList), kHJBytes);
    ReleaseStyleTablesForCopy(slot_, kClipboardDocumentSlot, &maps);
}

}  // namespace
