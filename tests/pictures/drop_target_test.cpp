// Drops on the program's windows: which drops are taken over which boxes
// with which keys, what a taken drop does, and that an inactive program
// takes none.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "model/document_slots.h"
#include "pictures/ole/drop_target.h"
#include "pictures/ole/ole_objects.h"

namespace {

struct Seen {
    ItemRecord* under = nullptr;
    std::vector<std::string> opened;
    std::vector<std::pair<ItemRecord*, std::string>> imported;
    std::vector<std::int16_t> importSlots;  // the current document at each import
    std::vector<std::int16_t> alerts;
};
Seen gSeen;

bool EndsWith(const std::string& s, const char* end) {
    const std::string e(end);
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// A data object offering what the test sets: a file name (as raw bytes,
// terminated or not) or a bitmap.
struct Offer final : sys::DataObject {
    std::vector<std::uint8_t> fileName;
    std::vector<std::uint8_t> dib;
    sys::HResult QueryInterface(const sys::InterfaceId&, void** out) override {
        *out = nullptr;
        return sys::kResultNoInterface;
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    sys::HResult GetData(const sys::FormatDesc* f, sys::StorageMedium* out) override {
        const std::vector<std::uint8_t>* bytes = f->format == sys::FileNameFormat() ? &fileName
                                                 : f->format == sys::kFormatDib      ? &dib
                                                                                     : nullptr;
        if (!bytes || bytes->empty()) return sys::kDataFormatInvalid;
        out->medium = sys::kMediumGlobal;
        out->global = sys::GlobalFromBytes(bytes->data(), bytes->size());
        out->releaser = nullptr;
        return sys::kResultOk;
    }
    sys::HResult GetDataHere(const sys::FormatDesc*, sys::StorageMedium*) override { return sys::kDataFormatInvalid; }
    sys::HResult QueryGetData(const sys::FormatDesc* f) override {
        if (f->format == sys::FileNameFormat()) return fileName.empty() ? sys::kResultFalse : sys::kResultOk;
        if (f->format == sys::kFormatDib) return dib.empty() ? sys::kResultFalse : sys::kResultOk;
        return sys::kResultFalse;
    }
    sys::HResult GetCanonicalFormatEtc(const sys::FormatDesc*, sys::FormatDesc*) override { return 0; }
    sys::HResult SetData(const sys::FormatDesc*, sys::StorageMedium*, bool) override { return 0; }
    sys::HResult EnumFormatEtc(std::uint32_t, sys::EnumFormats**) override { return 0; }
    sys::HResult DAdvise(const sys::FormatDesc*, std::uint32_t, sys::AdviseSink*, std::uint32_t*) override { return 0; }
    sys::HResult DUnadvise(std::uint32_t) override { return 0; }
    sys::HResult EnumDAdvise(void**) override { return 0; }
    void Name(const std::string& name, bool terminated = true) {
        fileName.assign(name.begin(), name.end());
        if (terminated) fileName.push_back(0);
    }
};

class DropTargetTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        SpreadRecord* spread = GetSpreadByIndex(1);
        picture = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(300), Pt(300)}));
        text = AddStoryBox(spread, {Pt(400), Pt(100), Pt(500), Pt(300)});
        gSeen = Seen{};
        DropTargetHooks hooks;
        hooks.isTextFile = [](const std::string& n) { return EndsWith(n, ".txt"); };
        hooks.isOpenableFile = [](const std::string& n) { return EndsWith(n, ".zvd"); };
        hooks.isPictureFile = [](const std::string& n) { return EndsWith(n, ".bmp"); };
        hooks.itemAtScreenPoint = [](std::int16_t, sys::Point) { return gSeen.under; };
        hooks.openFile = [](const std::string& n) {
            gSeen.opened.push_back(n);
            return true;
        };
        hooks.importIntoBox = [](ItemRecord* box, const std::string& n) -> std::int16_t {
            gSeen.imported.emplace_back(box, n);
            gSeen.importSlots.push_back(CurrentDocumentSlot);
            return 0;
        };
        hooks.alert = [](std::int16_t code) { gSeen.alerts.push_back(code); };
        SetDropTargetHooks(hooks);
        target = new FileDropTarget(0, 0);
        target->AddRef();
    }
    void TearDown() override {
        target->Release();
        DisposeOleObject(picture);
        SetDropTargetHooks({});
        ModelTest::TearDown();
    }
    std::uint32_t Over(Offer& data, ItemRecord* under, std::uint32_t keys) {
        gSeen.under = under;
        std::uint32_t effect = 7;
        target->DragEnter(&data, keys, {10, 10}, &effect);
        effect = 7;
        target->DragOver(keys, {10, 10}, &effect);
        return effect;
    }
    std::uint32_t DropOn(Offer& data, ItemRecord* under, std::uint32_t keys) {
        Over(data, under, keys);
        std::uint32_t effect = 7;
        target->Drop(&data, keys, {10, 10}, &effect);
        return effect;
    }
    PictureBoxRecord* picture = nullptr;
    TextBoxRecord* text = nullptr;
    FileDropTarget* target = nullptr;
};

TEST_F(DropTargetTest, ATextFileGoesOnlyIntoTextBoxesWithTheKeysEffect) {
    Offer data;
    data.Name("/tmp/notes.txt");
    struct Case {
        bool overText;
        std::uint32_t keys;
        std::uint32_t effect;
    } cases[] = {
        {false, 0, sys::kDropEffectNone},
        {false, sys::kDragKeyControl, sys::kDropEffectNone},
        {true, 0, sys::kDropEffectMove},
        {true, sys::kDragKeyControl, sys::kDropEffectCopy},
        {true, sys::kDragKeyControl | sys::kDragKeyShift, sys::kDropEffectLink},
        {true, sys::kDragKeyShift, sys::kDropEffectMove},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Over(data, c.overText ? static_cast<ItemRecord*>(text) : picture, c.keys), c.effect)
            << c.overText << " " << c.keys;

    EXPECT_EQ(DropOn(data, text, 0), sys::kDropEffectMove);
    ASSERT_EQ(gSeen.imported.size(), 1u);
    EXPECT_EQ(gSeen.imported[0].first, text) << "into the box under the mouse";
    EXPECT_EQ(gSeen.imported[0].second, "/tmp/notes.txt");
    EXPECT_EQ(DropOn(data, picture, 0), sys::kDropEffectNone);
    EXPECT_EQ(gSeen.imported.size(), 1u) << "a refused drop changes nothing";
}

TEST_F(DropTargetTest, ADropOnAWindowBehindFillsItsBoxInItsOwnDocument) {
    const std::int16_t first = CurrentDocumentSlot;
    const std::int16_t front = NewDocument(false);
    ASSERT_GE(front, 0);
    ASSERT_NE(front, first);
    SetCurrentDocument(front);
    auto* behind = new FileDropTarget(0, first);
    behind->AddRef();
    Offer photo;
    photo.Name("/tmp/photo.bmp");
    gSeen.under = picture;
    std::uint32_t effect = 7;
    behind->DragEnter(&photo, 0, {10, 10}, &effect);
    effect = 7;
    behind->Drop(&photo, 0, {10, 10}, &effect);
    EXPECT_EQ(effect, sys::kDropEffectMove);
    ASSERT_EQ(gSeen.importSlots.size(), 1u);
    EXPECT_EQ(gSeen.importSlots[0], first) << "the box is filled in the document it belongs to";
    EXPECT_EQ(CurrentDocumentSlot, front) << "the front document is current again";
    behind->Release();
}

TEST_F(DropTargetTest, ADocumentDroppedAnywhereOpensAndAnInactiveProgramTakesNothing) {
    Offer data;
    data.Name("/tmp/layout.zvd");
    EXPECT_EQ(DropOn(data, nullptr, 0), sys::kDropEffectMove);
    FileDropTarget frame(0, kFrameDropSlot);
    frame.AddRef();
    gSeen.under = picture;
    std::uint32_t effect = 7;
    frame.DragEnter(&data, 0, {1, 1}, &effect);
    frame.Drop(&data, 0, {1, 1}, &effect);
    EXPECT_EQ(gSeen.opened, (std::vector<std::string>{"/tmp/layout.zvd", "/tmp/layout.zvd"}));
    EXPECT_TRUE(gSeen.imported.empty()) << "a document is never put into a box";

    RegisterDropTarget(0, 3);
    ASSERT_NE(GetDropTarget(3), nullptr);
    DisableDropTargets();
    EXPECT_FALSE(GetDropTarget(3)->enabled);
    target->enabled = false;
    Offer picture_;
    picture_.Name("/tmp/photo.bmp");
    EXPECT_EQ(DropOn(picture_, picture, 0), sys::kDropEffectNone);
    EXPECT_EQ(DropOn(data, nullptr, 0), sys::kDropEffectNone);
    EXPECT_EQ(gSeen.opened.size(), 2u);
    EnableDropTargets();
    EXPECT_TRUE(GetDropTarget(3)->enabled);
    RevokeDropTarget(0, 3);
    EXPECT_EQ(GetDropTarget(3), nullptr);
}

TEST_F(DropTargetTest, PictureFilesAreImportedOtherFilesEmbeddedAndPlainDataPasted) {
    Offer photo;
    photo.Name("/tmp/photo.bmp");
    EXPECT_EQ(DropOn(photo, picture, 0), sys::kDropEffectMove);
    ASSERT_EQ(gSeen.imported.size(), 1u);
    EXPECT_EQ(gSeen.imported[0].first, picture);
    EXPECT_EQ(picture->embeddedObject, kNoHandle);

    // A file of no kind the program reads becomes a package in the box.
    char pattern[] = "/tmp/vennar-drop-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/sheet.xyz";
    std::ofstream(file) << "cells";
    Offer other;
    other.Name(file);
    DropOn(other, picture, 0);
    ASSERT_NE(OleRecordOf(picture), nullptr);
    EXPECT_EQ(OleRecordOf(picture)->kind, kOleEmbedded);
    EXPECT_NE(picture->content, kNoHandle) << "it shows its picture at once";
    EXPECT_TRUE(gSeen.alerts.empty());
    DisposeOleObject(picture);
    std::remove(file.c_str());
    std::remove(pattern);

    // A name without its NUL is read within its block only.
    Offer unterminated;
    unterminated.Name("/tmp/photo.bmp", false);
    gSeen.imported.clear();
    DropOn(unterminated, picture, 0);
    ASSERT_EQ(gSeen.imported.size(), 1u);
    EXPECT_EQ(gSeen.imported[0].second, "/tmp/photo.bmp");

    // Data that cannot be embedded but is a bitmap is pasted as a picture.
    Offer bitmap;
    bitmap.dib.assign(40, 0);
    bitmap.dib[0] = 40;
    bitmap.dib[4] = bitmap.dib[8] = 2;
    bitmap.dib[12] = 1;
    bitmap.dib[14] = 24;
    bitmap.dib.resize(40 + 16, 0x99);
    FreeHandle(picture->content);
    picture->content = kNoHandle;
    EXPECT_EQ(DropOn(bitmap, picture, 0), sys::kDropEffectMove);
    EXPECT_NE(picture->content, kNoHandle);
    EXPECT_EQ(picture->embeddedObject, kNoHandle);
}

}  // namespace
