// Objects in picture boxes: storage names and link counts, records shared
// by boxes, duplicates, the rendering formats chosen, pictures following
// their objects, and images stored with documents and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../model/model_fixture.h"
#include "model/tagged_data.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/ole/item_data_object.h"
#include "pictures/ole/ole_commands.h"
#include "pictures/ole/ole_objects.h"

namespace {

// A packed 24-bit bitmap of one colour.
std::vector<std::uint8_t> Dib(std::int32_t w, std::int32_t h, std::uint8_t grey) {
    std::vector<std::uint8_t> d(40, 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 40);
    put(4, static_cast<std::uint32_t>(w));
    put(8, static_cast<std::uint32_t>(h));
    d[12] = 1;
    d[14] = 24;
    put(24, 2835);
    put(28, 2835);
    const std::size_t row = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    d.resize(40 + row * static_cast<std::size_t>(h), grey);
    return d;
}

sys::HResult Query(sys::Unknown* u, const sys::InterfaceId& iid, void** out) { return u->QueryInterface(iid, out); }

// An object class served in process: its rendering is a bitmap the test
// sets; it can save through its site and send data changes, as a server does.
constexpr sys::ClassId kTestClass{0x7E570001, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

struct TestServer;
TestServer* gLastServer = nullptr;

struct TestServer final : sys::OleObject, sys::PersistStorage, sys::DataObject {
    std::uint32_t count = 1;
    sys::ClientSite* site = nullptr;
    sys::AdviseSink* sink = nullptr;
    std::vector<std::uint8_t> picture;
    std::vector<std::uint8_t> metafile;  // a metafile picture (16-byte head and records), when it has one
    std::vector<std::int32_t> verbs;
    bool dirty = true;
    TestServer() { gLastServer = this; }
    ~TestServer() {
        if (gLastServer == this) gLastServer = nullptr;
        sys::ReleaseAndClear(site);
        sys::ReleaseAndClear(sink);
    }
    sys::HResult QueryInterface(const sys::InterfaceId& iid, void** out) override {
        *out = nullptr;
        if (iid == sys::kIidUnknown || iid == sys::kIidOleObject) *out = static_cast<sys::OleObject*>(this);
        else if (iid == sys::kIidPersistStorage) *out = static_cast<sys::PersistStorage*>(this);
        else if (iid == sys::kIidDataObject) *out = static_cast<sys::DataObject*>(this);
        else return sys::kResultNoInterface;
        ++count;
        return sys::kResultOk;
    }
    std::uint32_t AddRef() override { return ++count; }
    std::uint32_t Release() override {
        if (--count) return count;
        delete this;
        return 0;
    }
    sys::HResult SetClientSite(sys::ClientSite* s) override {
        if (s) s->AddRef();
        sys::ReleaseAndClear(site);
        site = s;
        return sys::kResultOk;
    }
    sys::HResult GetClientSite(sys::ClientSite** out) override {
        *out = site;
        return sys::kResultOk;
    }
    sys::HResult SetHostNames(std::u16string_view, std::u16string_view) override { return sys::kResultOk; }
    sys::HResult Close(std::uint32_t) override { return sys::kResultOk; }
    sys::HResult DoVerb(std::int32_t verb, const void*, sys::ClientSite*, std::int32_t, std::uintptr_t, const void*) override {
        verbs.push_back(verb);
        return sys::kResultOk;
    }
    sys::HResult GetUserClassID(sys::ClassId* out) override {
        *out = kTestClass;
        return sys::kResultOk;
    }
    sys::HResult GetUserType(std::uint32_t, std::u16string* out) override {
        *out = u"Test Drawing";
        return sys::kResultOk;
    }
    sys::HResult Advise(sys::AdviseSink* s, std::uint32_t* c) override {
        s->AddRef();
        sys::ReleaseAndClear(sink);
        sink = s;
        *c = 1;
        return sys::kResultOk;
    }
    sys::HResult Unadvise(std::uint32_t) override {
        sys::ReleaseAndClear(sink);
        return sys::kResultOk;
    }
    sys::HResult Update() override { return sys::kResultOk; }
    sys::HResult IsUpToDate() override { return sys::kResultOk; }
    sys::HResult GetClassID(sys::ClassId* out) override { return GetUserClassID(out); }
    sys::HResult IsDirty() override { return dirty ? sys::kResultOk : sys::kResultFalse; }
    sys::HResult InitNew(sys::Storage*) override { return sys::kResultOk; }
    sys::HResult Load(sys::Storage* s) override {
        sys::Stream* stream = nullptr;
        if (s->OpenStream(u"Picture", sys::kStgRead | sys::kStgShareExclusive, &stream) != sys::kResultOk) return sys::kStorageCorrupt;
        sys::ElementStat st;
        stream->Stat(&st);
        picture.resize(st.size);
        stream->Read(picture.data(), static_cast<std::uint32_t>(st.size), nullptr);
        stream->Release();
        dirty = false;
        return sys::kResultOk;
    }
    sys::HResult Save(sys::Storage* s, bool) override {
        sys::Stream* stream = nullptr;
        if (s->CreateStream(u"Picture", sys::kStgReadWrite | sys::kStgShareExclusive | sys::kStgCreate, &stream) != sys::kResultOk)
            return sys::kResultFail;
        stream->Write(picture.data(), static_cast<std::uint32_t>(picture.size()), nullptr);
        stream->Release();
        return sys::kResultOk;
    }
    sys::HResult SaveCompleted(sys::Storage*) override {
        dirty = false;
        return sys::kResultOk;
    }
    sys::HResult HandsOffStorage() override { return sys::kResultOk; }
    // The rendering: a bitmap, offered only when there is one.
    sys::HResult GetData(const sys::FormatDesc* f, sys::StorageMedium* out) override {
        if (QueryGetData(f) != sys::kResultOk) return sys::kDataFormatInvalid;
        const std::vector<std::uint8_t>& bytes = f->format == sys::kFormatMetafilePict ? metafile : picture;
        out->medium = f->format == sys::kFormatMetafilePict ? sys::kMediumMetafilePict : sys::kMediumGlobal;
        out->global = sys::GlobalFromBytes(bytes.data(), bytes.size());
        out->releaser = nullptr;
        return sys::kResultOk;
    }
    sys::HResult GetDataHere(const sys::FormatDesc*, sys::StorageMedium*) override { return sys::kDataFormatInvalid; }
    sys::HResult QueryGetData(const sys::FormatDesc* f) override {
        if (f && f->format == sys::kFormatMetafilePict) return metafile.empty() ? sys::kResultFalse : sys::kResultOk;
        return f && f->format == sys::kFormatDib && !picture.empty() ? sys::kResultOk : sys::kResultFalse;
    }
    sys::HResult GetCanonicalFormatEtc(const sys::FormatDesc*, sys::FormatDesc*) override { return sys::kDataSameFormat; }
    sys::HResult SetData(const sys::FormatDesc*, sys::StorageMedium*, bool) override { return sys::kResultNotImplemented; }
    sys::HResult EnumFormatEtc(std::uint32_t, sys::EnumFormats**) override { return sys::kResultNotImplemented; }
    sys::HResult DAdvise(const sys::FormatDesc*, std::uint32_t, sys::AdviseSink*, std::uint32_t* c) override {
        *c = 2;
        return sys::kResultOk;
    }
    sys::HResult DUnadvise(std::uint32_t) override { return sys::kResultOk; }
    sys::HResult EnumDAdvise(void**) override { return sys::kResultNotImplemented; }

    void SendDataChange() {
        sys::FormatDesc f{sys::kFormatDib, nullptr, sys::kAspectContent, -1, sys::kMediumGlobal};
        sys::StorageMedium m;
        GetData(&f, &m);
        sink->OnDataChange(&f, &m);
        sys::ReleaseStorageMedium(&m);
    }
};

class OleObjectsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        char pattern[] = "/tmp/vennar-oleobj-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        box = NewBox();
        ResetOleStorageState(0);
        sys::RegisterObjectClass({kTestClass, u"Test Drawing", [] { return static_cast<sys::OleObject*>(new TestServer); }, true});
    }
    void TearDown() override {
        for (PictureBoxRecord* b : boxes) DisposeOleObject(b);
        sys::UnregisterObjectClass(kTestClass);
        // Storages a test made by hand go too, so that names start afresh.
        std::vector<sys::ElementStat> left;
        OleRootStorage()->EnumElements(&left);
        for (auto& e : left) OleRootStorage()->DestroyElement(e.name);
        SetCurrentItem(nullptr);
        ModelTest::TearDown();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    PictureBoxRecord* NewBox() {
        auto* b = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(300), Pt(300)}));
        boxes.push_back(b);
        return b;
    }
    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string BitmapFile(const std::string& name, std::uint8_t grey) {
        std::vector<std::uint8_t> file{'B', 'M'};
        file.resize(14, 0);
        auto dib = Dib(6, 4, grey);
        file.insert(file.end(), dib.begin(), dib.end());
        return WriteFile(name, file);
    }
    bool Insert(PictureBoxRecord* b, std::uint32_t flags, const std::string& file = {}, sys::ClassId clsid = kTestClass) {
        if (NewOleObjectRecord(b) == kNoHandle) return false;
        InsertObjectRequest request;
        request.flags = flags;
        request.clsid = clsid;
        std::snprintf(request.fileName, sizeof request.fileName, "%s", file.c_str());
        if (InsertOleObject(b, request)) return true;
        DiscardOleRecord(b);
        return false;
    }
    static bool RootHas(const char* name) {
        std::vector<sys::ElementStat> list;
        OleRootStorage()->EnumElements(&list);
        for (auto& e : list)
            if (sys::Utf8FromUtf16(e.name) == name) return true;
        return false;
    }
    static std::uint8_t ShownGrey(PictureBoxRecord* b) {
        // The bitmap's first pixel in the converted data.
        if (b->content == kNoHandle) return 0;
        const std::uint8_t* p = DerefHandleAs<std::uint8_t>(b->content);
        std::int32_t size = GetHandleSize(b->content);
        return p[size - 1];
    }

    std::string dir;
    SpreadRecord* spread = nullptr;
    PictureBoxRecord* box = nullptr;
    std::vector<PictureBoxRecord*> boxes;
};

TEST_F(OleObjectsTest, StorageNamesCountAcrossWindowsAndLinkCountsNeverGoNegative) {
    sys::Storage* s = nullptr;
    char name[32];
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(CreateObjectStorage(kOleEmbedded, static_cast<std::int16_t>(i % 2), &s, name), sys::kResultOk);
        s->Release();
    }
    ASSERT_EQ(CreateObjectStorage(kOleLinked, 2, &s, name), sys::kResultOk);
    s->Release();
    EXPECT_STREQ(name, "002_00016");
    ASSERT_EQ(CreateObjectStorage(kOleLinked, 2, &s, name), sys::kResultOk);
    s->Release();
    EXPECT_STREQ(name, "002_00017");
    EXPECT_TRUE(RootHas("002_00017"));
    EXPECT_EQ(GetLinkCount(2), 2);
    EXPECT_TRUE(DocumentHasLinks(2));
    EXPECT_TRUE(DestroyObjectStorage("002_00017", kOleLinked, 2));
    EXPECT_TRUE(DestroyObjectStorage("002_00016", kOleLinked, 2));
    EXPECT_FALSE(DocumentHasLinks(2));
    EXPECT_FALSE(RootHas("002_00017"));
    // A second destruction finds nothing and leaves the count at 0.
    EXPECT_FALSE(DestroyObjectStorage("002_00016", kOleLinked, 2));
    EXPECT_EQ(GetLinkCount(2), 0);
    EXPECT_EQ(GetLinkCount(25), 0);
}

TEST_F(OleObjectsTest, TheRenderingIsMetafileThenBitmapThenDeviceBitmap) {
    struct Offers final : sys::DataObject {
        std::vector<std::uint16_t> formats;
        sys::HResult QueryInterface(const sys::InterfaceId&, void**) override { return sys::kResultNoInterface; }
        std::uint32_t AddRef() override { return 1; }
        std::uint32_t Release() override { return 1; }
        sys::HResult GetData(const sys::FormatDesc*, sys::StorageMedium*) override { return sys::kDataFormatInvalid; }
        sys::HResult GetDataHere(const sys::FormatDesc*, sys::StorageMedium*) override { return sys::kDataFormatInvalid; }
        sys::HResult QueryGetData(const sys::FormatDesc* f) override {
            return std::find(formats.begin(), formats.end(), f->format) != formats.end() ? sys::kResultOk : sys::kResultFalse;
        }
        sys::HResult GetCanonicalFormatEtc(const sys::FormatDesc*, sys::FormatDesc*) override { return 0; }
        sys::HResult SetData(const sys::FormatDesc*, sys::StorageMedium*, bool) override { return 0; }
        sys::HResult EnumFormatEtc(std::uint32_t, sys::EnumFormats**) override { return 0; }
        sys::HResult DAdvise(const sys::FormatDesc*, std::uint32_t, sys::AdviseSink*, std::uint32_t*) override { return 0; }
        sys::HResult DUnadvise(std::uint32_t) override { return 0; }
        sys::HResult EnumDAdvise(void**) override { return 0; }
    } offers;
    struct Case {
        std::vector<std::uint16_t> offered;
        std::uint16_t chosen;
        std::uint32_t medium;
    } cases[] = {
        {{2, 8, 3}, 3, sys::kMediumMetafilePict},
        {{2, 8}, 8, sys::kMediumGlobal},
        {{2}, 2, sys::kMediumGdi},
        {{1}, 2, sys::kMediumGdi},  // nothing offered: the bitmap request stays
    };
    for (const Case& c : cases) {
        offers.formats = c.offered;
        sys::FormatDesc f;
        ChooseRenderingFormat(&offers, &f);
        EXPECT_EQ(f.format, c.chosen);
        EXPECT_EQ(f.medium, c.medium);
        EXPECT_EQ(f.lindex, -1);
    }
}

TEST_F(OleObjectsTest, AnObjectOfAFileShowsItsPictureAndAPackageNeverRunsItsFile) {
    std::string bmp = BitmapFile("picture.bmp", 0x40);
    ASSERT_TRUE(Insert(box, kInsertCreateFromFile, bmp));
    OleObjectRecord* record = OleRecordOf(box);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(+record->kind, kOleEmbedded);
    EXPECT_EQ(+record->isNew, 0u);
    EXPECT_EQ(+record->useCount, 1u);
    EXPECT_STREQ(record->storageName, "000_00000");
    EXPECT_NE(+box->content, kNoHandle) << "the picture is shown at once";
    EXPECT_EQ(ShownGrey(box), 0x40);
    EXPECT_EQ(GetOleStatusCode(box), 51);

    // A package of a script: its verb offers the bytes to save, and the
    // script never runs.
    std::string marker = dir + "/ran";
    std::string script = "#!/bin/sh\ntouch '" + marker + "'\n";
    std::string path = WriteFile("run.sh", {script.begin(), script.end()});
    chmod(path.c_str(), 0755);
    PictureBoxRecord* second = NewBox();
    ASSERT_TRUE(Insert(second, kInsertCreateFromFile, path));
    static std::vector<std::uint8_t> saved;
    static std::u16string savedName;
    sys::SetPackageSaveHook([](std::u16string_view name, const std::vector<std::uint8_t>& bytes) {
        savedName = name;
        saved = bytes;
        return sys::kResultOk;
    });
    auto* object = OleFromId<sys::OleObject>(OleRecordOf(second)->object);
    for (std::int32_t verb : {0, -1, -2}) EXPECT_EQ(object->DoVerb(verb, nullptr, nullptr, 0, 0, nullptr), sys::kResultOk);
    sys::SetPackageSaveHook(nullptr);
    EXPECT_EQ(savedName, u"run.sh");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), script);
    struct stat st {};
    EXPECT_NE(stat(marker.c_str(), &st), 0) << "the carried file was run";
}

// A new package asks for the file it is to carry when it opens: the chosen
// file's picture arrives at once; a cancelled choice makes no object and
// leaves no storage.
TEST_F(OleObjectsTest, ANewPackageCarriesTheFileChosenAndACancelledChoiceMakesNothing) {
    static std::string chosen;
    static int asked = 0;
    chosen = BitmapFile("carried.bmp", 0x55);
    asked = 0;
    sys::SetPackageChooseHook([](std::string* path) {
        ++asked;
        if (chosen.empty()) return false;
        *path = chosen;
        return true;
    });
    ASSERT_TRUE(Insert(box, kInsertCreateNew, {}, sys::kClsidPackage));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ShownGrey(box), 0x55) << "the carried file's picture";
    EXPECT_EQ(+OleRecordOf(box)->isNew, 0u);
    EXPECT_EQ(OleObjectKindText(box), "Package");

    chosen.clear();
    PictureBoxRecord* second = NewBox();
    EXPECT_FALSE(Insert(second, kInsertCreateNew, {}, sys::kClsidPackage));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(second->embeddedObject, 0u);
    EXPECT_EQ(+second->content, kNoHandle);
    std::vector<sys::ElementStat> left;
    OleRootStorage()->EnumElements(&left);
    EXPECT_EQ(left.size(), 1u) << "only the first package's storage";
    sys::SetPackageChooseHook(nullptr);
}

TEST_F(OleObjectsTest, ANewObjectGetsItsPictureWhenItsServerSavesOrSendsData) {
    ASSERT_TRUE(Insert(box, kInsertCreateNew));
    TestServer* server = gLastServer;
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->verbs, std::vector<std::int32_t>{-1}) << "a new object opens in its server";
    EXPECT_EQ(+OleRecordOf(box)->isNew, 1u);
    EXPECT_EQ(+box->content, kNoHandle);

    server->picture = Dib(5, 5, 0x22);
    // The site asks for a metafile, which this server has not: the box waits.
    ASSERT_NE(+server->site, nullptr);
    EXPECT_EQ(server->site->SaveObject(), sys::kResultOk);
    EXPECT_EQ(+box->content, kNoHandle);
    server->SendDataChange();
    EXPECT_EQ(ShownGrey(box), 0x22);
    EXPECT_EQ(+OleRecordOf(box)->isNew, 0u);
    // The save put the object's data into its storage.
    sys::Storage* storage = OleFromId<sys::Storage>(OleRecordOf(box)->storage);
    sys::Stream* stream = nullptr;
    ASSERT_EQ(storage->OpenStream(u"Picture", sys::kStgRead | sys::kStgShareExclusive, &stream), sys::kResultOk);
    stream->Release();

    // Site and sink answer as one: the sink is their identity.
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(Query(server->site, sys::kIidUnknown, &a), sys::kResultOk);
    ASSERT_EQ(Query(server->sink, sys::kIidUnknown, &b), sys::kResultOk);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Query(server->site, sys::kIidOleLink, &a), sys::kResultNoInterface);
    EXPECT_EQ(a, nullptr);
}

TEST_F(OleObjectsTest, BoxesSharingARecordKeepTheObjectUntilTheLastGoes) {
    ASSERT_TRUE(Insert(box, kInsertCreateFromFile, BitmapFile("a.bmp", 9)));
    std::string name = OleRecordOf(box)->storageName;
    PictureBoxRecord* other = NewBox();
    other->embeddedObject = box->embeddedObject;
    AddOleObjectUse(box, other);
    EXPECT_EQ(+OleRecordOf(other)->useCount, 2u);

    DisposeOleObject(box);
    EXPECT_EQ(+box->embeddedObject, kNoHandle);
    ASSERT_NE(OleRecordOf(other), nullptr);
    EXPECT_EQ(+OleRecordOf(other)->useCount, 1u);
    EXPECT_TRUE(RootHas(name.c_str()));
    DisposeOleObject(other);
    EXPECT_FALSE(RootHas(name.c_str())) << "the last box destroys the storage";
    EXPECT_EQ(+other->embeddedObject, kNoHandle);
}

TEST_F(OleObjectsTest, LinksAreCountedForTheirWindowAndAManualLinkKeepsItsPicture) {
    std::string bmp = BitmapFile("linked.bmp", 0x30);
    ASSERT_TRUE(Insert(box, kInsertCreateFromFile | kInsertCheckLink, bmp));
    EXPECT_TRUE(IsLinkedOleObject(box));
    EXPECT_EQ(GetOleStatusCode(box), 49);
    EXPECT_EQ(+OleRecordOf(box)->linkValid, 1u);
    EXPECT_EQ(GetLinkCount(CurrentDocumentSlot), 1);
    EXPECT_EQ(ShownGrey(box), 0x30);

    auto* object = OleFromId<sys::OleObject>(OleRecordOf(box)->object);
    sys::OleLink* link = nullptr;
    ASSERT_EQ(object->QueryInterface(sys::kIidOleLink, reinterpret_cast<void**>(&link)), sys::kResultOk);
    ASSERT_EQ(link->SetUpdateOptions(sys::kUpdateOnCall), sys::kResultOk);
    link->Release();
    BitmapFile("linked.bmp", 0x50);
    ASSERT_EQ(object->Update(), sys::kResultOk);  // the link sends its new data
    EXPECT_EQ(ShownGrey(box), 0x30) << "a manual link is refreshed only when asked";

    DisposeOleObject(box);
    EXPECT_EQ(GetLinkCount(CurrentDocumentSlot), 0);
}

TEST_F(OleObjectsTest, ADuplicateHasItsOwnStorageAndObject) {
    ASSERT_TRUE(Insert(box, kInsertCreateNew));
    gLastServer->picture = Dib(3, 3, 0x11);
    gLastServer->SendDataChange();
    PictureBoxRecord* copy = NewBox();
    ASSERT_NE(NewOleObjectRecord(copy), kNoHandle);
    ASSERT_TRUE(DuplicateOleObject(box, copy, CurrentDocumentSlot));
    OleObjectRecord* a = OleRecordOf(box);
    OleObjectRecord* b = OleRecordOf(copy);
    EXPECT_STRNE(a->storageName, b->storageName);
    EXPECT_NE(+a->object, +b->object);
    EXPECT_EQ(+b->kind, kOleEmbedded);
    EXPECT_EQ(+b->isNew, 0u);
    EXPECT_EQ(ShownGrey(copy), 0x11) << "the copy shows the object's rendering";
    std::string copyName = b->storageName;
    DisposeOleObject(box);
    EXPECT_TRUE(RootHas(copyName.c_str()));
}

TEST_F(OleObjectsTest, AStoredImageLoadsBackAndDamagedOrForeignImagesAreRefused) {
    ASSERT_TRUE(Insert(box, kInsertCreateNew));
    gLastServer->picture = Dib(3, 3, 0x66);
    gLastServer->dirty = true;
    gLastServer->SendDataChange();
    sys::GlobalHandle image = SaveItemOleObject(box);
    ASSERT_NE(image, nullptr);
    std::vector<std::uint8_t> bytes(sys::GlobalLock(image), sys::GlobalLock(image) + sys::GlobalSize(image));
    sys::GlobalFree(image);

    PictureBoxRecord* read = NewBox();
    auto load = [&](const std::vector<std::uint8_t>& b) {
        sys::GlobalHandle g = sys::GlobalFromBytes(b.data(), b.size());
        bool ok = LoadItemOleObject(read, g);
        sys::GlobalFree(g);
        return ok;
    };
    ASSERT_TRUE(load(bytes));
    ASSERT_NE(OleRecordOf(read), nullptr);
    EXPECT_EQ(+OleRecordOf(read)->kind, kOleEmbedded);
    EXPECT_EQ(gLastServer->picture, Dib(3, 3, 0x66)) << "the object's own data came back";
    DisposeOleObject(read);

    // Truncated, looping, and of a class nobody serves: the box keeps no object.
    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    std::vector<std::uint8_t> looping = bytes;
    const std::uint32_t fatSector = looping[76] | looping[77] << 8;
    const std::size_t fat = (fatSector + 1) * 512;
    looping[fat] = 0;  // sector 0 follows itself
    looping[fat + 1] = looping[fat + 2] = looping[fat + 3] = 0;
    sys::UnregisterObjectClass(kTestClass);
    int which = 0;
    for (const auto* b : {&truncated, &looping, &bytes}) {
        SCOPED_TRACE(which++);
        std::uint32_t before = OleRunningNumber();
        EXPECT_FALSE(load(*b));
        EXPECT_EQ(+read->embeddedObject, kNoHandle);
        EXPECT_EQ(GetLinkCount(CurrentDocumentSlot), 0);
        // Whatever storage was made for the attempt is gone again.
        char name[32];
        std::snprintf(name, sizeof name, "%03d_%05u", CurrentDocumentSlot, before);
        EXPECT_FALSE(RootHas(name)) << name << " " << before;
    }
}

TEST_F(OleObjectsTest, OldStreamObjectsBecomeObjectsAndDamagedStreamsAreRefused) {
    std::vector<std::uint8_t> s;
    auto word = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto text = [&](const std::string& t) {
        word(static_cast<std::uint32_t>(t.size() + 1));
        s.insert(s.end(), t.begin(), t.end());
        s.push_back(0);
    };
    auto dib = Dib(2, 2, 0x77);
    word(0x0501);
    word(5);  // a static picture
    text("DIB");
    word(2);
    word(2);
    word(static_cast<std::uint32_t>(dib.size()));
    s.insert(s.end(), dib.begin(), dib.end());

    struct Reader {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at = 0;
    };
    auto read = [](void* c, void* out, std::uint32_t n) {
        auto* r = static_cast<Reader*>(c);
        if (r->bytes->size() - r->at < n) return false;
        std::memcpy(out, r->bytes->data() + r->at, n);
        r->at += n;
        return true;
    };
    Reader reader{&s};
    sys::OleStream stream{read, &reader};
    ASSERT_TRUE(LoadOle1Object(&stream, box));
    EXPECT_EQ(+OleRecordOf(box)->kind, kOleEmbedded);
    auto* view = OleFromId<sys::DataObject>(OleRecordOf(box)->dataView);
    ASSERT_NE(view, nullptr);
    sys::FormatDesc f{sys::kFormatDib, nullptr, sys::kAspectContent, -1, sys::kMediumGlobal};
    EXPECT_EQ(view->QueryGetData(&f), sys::kResultOk);

    std::vector<std::uint8_t> cut(s.begin(), s.end() - 10);
    Reader short_{&cut};
    sys::OleStream damaged{read, &short_};
    EXPECT_FALSE(LoadOle1Object(&damaged, box));
    EXPECT_EQ(+box->embeddedObject, kNoHandle);
}

}  // namespace

namespace {

TEST_F(OleObjectsTest, ADoubleClickRunsThePrimaryVerbUnlessThePictureIsLocked) {
    EXPECT_FALSE(OpenObjectOnDoubleClick(box)) << "a box without an object keeps its own double click";
    ASSERT_TRUE(Insert(box, kInsertCreateNew));
    TestServer* server = gLastServer;
    server->verbs.clear();
    EXPECT_TRUE(OpenObjectOnDoubleClick(box));
    EXPECT_EQ(server->verbs, std::vector<std::int32_t>{0});
    Handle lock = AllocateHandleClear(2);
    ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedContent, MakeTag("ZPLK"), lock), kTaggedDone);
    EXPECT_TRUE(OpenObjectOnDoubleClick(box));
    EXPECT_EQ(server->verbs.size(), 1u) << "a locked picture's object stays closed";
}

}  // namespace

#include "system/clipboard/clipboard.h"

namespace {

void PutTextOnClipboard() {
    ASSERT_TRUE(sys::OpenClipboard(0));
    sys::EmptyClipboard();
    sys::SetClipboardData(sys::kFormatText, "words", 6);
    sys::CloseClipboard();
}

TEST_F(OleObjectsTest, ACopiedObjectPastesAsAnObjectAndItsDataObjectIsFreedWhenLetGo) {
    ASSERT_TRUE(Insert(box, kInsertCreateFromFile, BitmapFile("copied.bmp", 0x44)));
    ASSERT_TRUE(sys::OpenClipboard(0));
    sys::EmptyClipboard();
    sys::CloseClipboard();
    const std::uint8_t pictureData[] = {1, 2, 3};
    CopyOleObjectToClipboard(box, pictureData, sizeof pictureData);
    const std::uint32_t dataId = OleRecordOf(box)->dataObject;
    auto* data = OleFromId<ItemDataObject>(dataId);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->count(), 2u) << "the record's and the clipboard's";
    for (std::uint16_t format : {sys::EmbeddedObjectFormat(), sys::kFormatDib, sys::RegisterOleFormat("VPRS 4.0 Picture Data")}) {
        sys::FormatDesc f{format, nullptr, sys::kAspectContent, -1, 0};
        EXPECT_EQ(data->QueryGetData(&f), sys::kResultOk) << format;
    }
    void* out = nullptr;
    EXPECT_EQ(data->QueryInterface(sys::kIidClientSite, &out), sys::kResultNoInterface) << "a copy answers for itself only";

    bool canPaste = false, canPasteSpecial = false, canLink = true;
    GetOleClipboardState(&canPaste, &canPasteSpecial, &canLink);
    EXPECT_TRUE(canPaste);
    EXPECT_TRUE(canPasteSpecial);
    EXPECT_FALSE(canLink);

    // Paste Link of a source that cannot be linked embeds, and counts no link.
    PictureBoxRecord* pasted = NewBox();
    ASSERT_NE(NewOleObjectRecord(pasted), kNoHandle);
    ASSERT_TRUE(CreateOleObjectFromClipboard(pasted, true));
    EXPECT_EQ(+OleRecordOf(pasted)->kind, kOleEmbedded);
    EXPECT_EQ(GetLinkCount(CurrentDocumentSlot), 0);
    EXPECT_EQ(ShownGrey(pasted), 0x44) << "its picture is the clipboard's rendering";
    PictureBoxRecord* plain = NewBox();
    EXPECT_TRUE(PasteOleObjectIntoPictureBox(plain));
    EXPECT_NE(OleRecordOf(plain), nullptr) << "an object that can be embedded wins";

    // Text replaces it: Paste Special is greyed while Paste has nothing of
    // an object, and the old data object is freed once the box lets go.
    PutTextOnClipboard();
    GetOleClipboardState(&canPaste, &canPasteSpecial, &canLink);
    EXPECT_FALSE(canPasteSpecial);
    EXPECT_FALSE(PasteOleObjectIntoPictureBox(plain));
    // Text beside a picture: Paste takes the picture, Paste Special stays greyed.
    ASSERT_TRUE(sys::OpenClipboard(0));
    const auto dib = Dib(2, 2, 0x10);
    sys::SetClipboardData(sys::kFormatDib, dib.data(), dib.size());
    sys::CloseClipboard();
    GetOleClipboardState(&canPaste, &canPasteSpecial, &canLink);
    EXPECT_TRUE(canPaste);
    EXPECT_FALSE(canPasteSpecial);
    DisposeOleObject(box);
    EXPECT_EQ(OleFromId<ItemDataObject>(dataId), nullptr);
}

}  // namespace

#include "pictures/ole/edit_links.h"

namespace {

TEST_F(OleObjectsTest, TheLinkWalkUpdateNowAndBreakLink) {
    EXPECT_EQ(NextLinkedPictureBox(true), nullptr) << "a document without links";
    EXPECT_EQ(UpdateLink(nullptr, false), sys::kResultFail);
    EXPECT_EQ(CancelLink(nullptr), sys::kResultFail);
    std::uint32_t option = 0;
    EXPECT_EQ(GetLinkUpdateOptions(nullptr, &option), sys::kResultFail);

    std::string file = BitmapFile("source.bmp", 0x20);
    ASSERT_TRUE(Insert(box, kInsertCreateFromFile | kInsertCheckLink, file));
    PictureBoxRecord* embedded = NewBox();
    ASSERT_TRUE(Insert(embedded, kInsertCreateFromFile, BitmapFile("other.bmp", 1)));
    EXPECT_EQ(NextLinkedPictureBox(true), box);
    EXPECT_EQ(NextLinkedPictureBox(false), nullptr) << "only linked boxes are walked";
    EXPECT_EQ(UpdateLink(embedded, false), sys::kResultNoInterface) << "an embedded object is no link";
    // The Links dialog opens on the link the user has selected.
    bool available = false, selected = false;
    SetCurrentItem(box);
    ASSERT_EQ(GetLinkSource(box, nullptr, nullptr, &available, &selected), sys::kResultOk);
    EXPECT_TRUE(selected);
    SetCurrentItem(embedded);
    ASSERT_EQ(GetLinkSource(box, nullptr, nullptr, &available, &selected), sys::kResultOk);
    EXPECT_FALSE(selected);

    // A manual link: not refreshed after opening, refreshed by Update Now.
    ASSERT_EQ(SetLinkUpdateOptions(box, sys::kUpdateOnCall), sys::kResultOk);
    ASSERT_EQ(GetLinkUpdateOptions(box, &option), sys::kResultOk);
    EXPECT_EQ(option, sys::kUpdateOnCall);
    sleep(1);  // a modification time of its own
    BitmapFile("source.bmp", 0x60);
    UpdateAutomaticLinks();
    EXPECT_EQ(ShownGrey(box), 0x20);
    EXPECT_EQ(UpdateLink(box, false), sys::kResultOk);
    EXPECT_EQ(ShownGrey(box), 0x60);
    EXPECT_EQ(+OleRecordOf(box)->linkValid, 1u);

    // Break Link: an ordinary picture box showing the last rendering.
    ASSERT_EQ(GetLinkCount(CurrentDocumentSlot), 1);
    EXPECT_EQ(CancelLink(box), sys::kResultOk);
    EXPECT_EQ(+box->embeddedObject, kNoHandle);
    EXPECT_EQ(ShownGrey(box), 0x60);
    EXPECT_EQ(GetLinkCount(CurrentDocumentSlot), 0);
}

}  // namespace

#include "system/ole/moniker.h"

namespace {

std::string DisplayName(sys::Moniker* m) {
    std::u16string name;
    m->GetDisplayName(&name);
    return sys::Utf8FromUtf16(name);
}

TEST_F(OleObjectsTest, ASourceNameSplitsIntoAFileAndAnItemAndChangesTheLink) {
    // Eight characters of file, then the item path after one delimiter.
    sys::Moniker* m = nullptr;
    ASSERT_TRUE(BuildSourceMoniker("book.xls!Sheet1!R1C1", 8, &m));
    std::uint32_t kind = 0;
    m->IsSystemMoniker(&kind);
    EXPECT_EQ(kind, sys::kMonikerGenericComposite);
    std::vector<sys::Moniker*> parts;
    m->Components(&parts);
    ASSERT_EQ(parts.size(), 2u);
    parts[0]->IsSystemMoniker(&kind);
    EXPECT_EQ(kind, sys::kMonikerFile);
    EXPECT_EQ(DisplayName(parts[0]), "book.xls");
    parts[1]->IsSystemMoniker(&kind);
    EXPECT_EQ(kind, sys::kMonikerItem);
    EXPECT_EQ(DisplayName(parts[1]), "!Sheet1!R1C1");
    for (sys::Moniker* p : parts) p->Release();
    EXPECT_EQ(SourceFileNameLength(m), 8u);
    m->Release();
    ASSERT_TRUE(BuildSourceMoniker("book.xls", 8, &m));
    m->IsSystemMoniker(&kind);
    EXPECT_EQ(kind, sys::kMonikerFile) << "no item without more name";
    m->Release();
    EXPECT_EQ(SourceFileNameLength(nullptr), 0u);

    // Change Source with validation: an existing file binds and the link follows it.
    ASSERT_TRUE(Insert(box, kInsertCreateFromFile | kInsertCheckLink, BitmapFile("first.bmp", 0x10)));
    const std::string second = BitmapFile("second.bmp", 0x70);
    std::uint32_t eaten = 0;
    EXPECT_EQ(SetLinkSource(box, second + "!Part", 0, &eaten, true), sys::kResultOk);
    EXPECT_EQ(eaten, second.size() + 5);
    EXPECT_EQ(+OleRecordOf(box)->linkValid, 1u);
    EXPECT_EQ(ShownGrey(box), 0x70);
    std::string name, type;
    bool available = false;
    ASSERT_EQ(GetLinkSource(box, &name, &type, &available), sys::kResultOk);
    EXPECT_EQ(name, (second + "!Part").substr(0, 79));
    EXPECT_EQ(type, "Linked File");
    // A source path longer than 79 bytes comes back whole, so that Change
    // Source offered it unchanged still finds it.
    const std::string deep = BitmapFile("a-source-picture-whose-name-alone-runs-past-the-eighty-byte-mark-of-the-block.bmp", 0x44);
    ASSERT_GT(deep.size(), 79u);
    ASSERT_EQ(SetLinkSource(box, deep, 0, &eaten, true), sys::kResultOk);
    ASSERT_EQ(GetLinkSource(box, &name, &type, &available), sys::kResultOk);
    EXPECT_EQ(name, deep);
    EXPECT_EQ(SetLinkSource(box, name, 0, &eaten, true), sys::kResultOk);
    EXPECT_EQ(+OleRecordOf(box)->linkValid, 1u);
    EXPECT_EQ(ShownGrey(box), 0x44);
    // A name that names no file: refused, and only the link-valid flag changes.
    EXPECT_EQ(SetLinkSource(box, dir + "/none.bmp", 0, &eaten, true), sys::kResultFail);
    EXPECT_EQ(+OleRecordOf(box)->linkValid, 0u);
    EXPECT_EQ(ShownGrey(box), 0x44);
}

}  // namespace

#include "system/draw/draw.h"
#include "system/draw/metafile.h"

namespace {

TEST_F(OleObjectsTest, ANewObjectShowsItsPictureWhenItsServerSaves) {
    ASSERT_TRUE(Insert(box, kInsertCreateNew));
    TestServer* server = gLastServer;
    // The server draws a filled square and saves.
    sys::DeviceContext dc = sys::NewMetafileContext();
    sys::DrawObject brush = sys::NewSolidBrush(sys::MakeColorRef(200, 30, 30));
    sys::SelectDrawingObject(dc, brush);
    sys::DrawRectangle(dc, 0, 0, 1000, 1000);
    const std::vector<std::uint8_t> records = sys::CloseMetafileContext(dc);
    sys::DeleteDrawingObject(brush);
    std::vector<std::uint8_t> picture(16, 0);
    const std::int32_t head[3] = {8, 2540, 2540};  // anisotropic, one inch square
    std::memcpy(picture.data(), head, sizeof head);
    picture.insert(picture.end(), records.begin(), records.end());
    server->metafile = picture;
    EXPECT_EQ(+box->content, kNoHandle);
    ASSERT_EQ(server->site->SaveObject(), sys::kResultOk);
    ASSERT_NE(+box->content, kNoHandle) << "the saved object's picture shows";
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(box->content)->kind, kPictureKindMetafile);
    EXPECT_EQ(+OleRecordOf(box)->isNew, 0u);
}

}  // namespace

#include "model/undo_recording.h"
#include "pictures/get_picture.h"

namespace {

TEST_F(OleObjectsTest, GetPictureReplacesTheBoxsObject) {
    ASSERT_TRUE(Insert(box, kInsertCreateFromFile, BitmapFile("object.bmp", 0x31)));
    const std::string name = OleRecordOf(box)->storageName;
    SetCurrentItem(box);
    ASSERT_EQ(GetPictureCommand(BitmapFile("plain.bmp", 0x52).c_str()), 0);
    EXPECT_EQ(+box->embeddedObject, kNoHandle) << "the file's picture took the object's place";
    EXPECT_NE(+box->pictureRecord, kNoHandle);
    EXPECT_TRUE(RootHas(name.c_str())) << "the Undo of the change still holds the object";
    PrepareUndo(kUndoNothing);
    EXPECT_FALSE(RootHas(name.c_str())) << "gone with the last use";
}

}  // namespace

#include "pictures/ole/drag_out.h"

namespace {

TEST_F(OleObjectsTest, ADraggedObjectIsOfferedWithItsStorageAndRenderingAndTheRecordKeepsTheLast) {
    ASSERT_TRUE(Insert(box, kInsertCreateFromFile, BitmapFile("dragged.bmp", 0x66)));
    // No desktop here: the drag is cancelled, but its data object is made
    // and kept by the record.
    EXPECT_FALSE(DragItemOut(box, 0));
    const std::uint32_t firstId = OleRecordOf(box)->dataObject;
    auto* data = OleFromId<ItemDataObject>(firstId);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->count(), 1u) << "the record's reference only";
    sys::FormatDesc embedded{sys::EmbeddedObjectFormat(), nullptr, sys::kAspectContent, -1, sys::kMediumStorage};
    sys::StorageMedium m;
    ASSERT_EQ(data->GetData(&embedded, &m), sys::kResultOk);
    sys::ClassId stored{};
    EXPECT_EQ(sys::ReadClassStg(m.storage, &stored), sys::kResultOk) << "the object was saved into the drag's storage";
    sys::ClassId own{};
    OleFromId<sys::OleObject>(OleRecordOf(box)->object)->GetUserClassID(&own);
    EXPECT_TRUE(stored == own) << "of the object's class";
    sys::ReleaseStorageMedium(&m);
    sys::FormatDesc rendering{sys::kFormatDib, nullptr, sys::kAspectContent, -1, sys::kMediumGlobal};
    EXPECT_EQ(data->QueryGetData(&rendering), sys::kResultOk);
    void* site = nullptr;
    EXPECT_EQ(data->QueryInterface(sys::kIidClientSite, &site), sys::kResultOk) << "a drag's data answers for its record";
    if (site) static_cast<sys::Unknown*>(site)->Release();
    // The next drag's data object replaces it.
    EXPECT_FALSE(DragItemOut(box, 0));
    EXPECT_EQ(OleFromId<ItemDataObject>(firstId), nullptr);
    EXPECT_NE(+OleRecordOf(box)->dataObject, firstId);
}

}  // namespace

#include "pictures/object_menu.h"
#include "system/menu/menu.h"
#include "ui/menu_utilities.h"

namespace {

// Links... follows the link count of the current window: greyed without a
// link, enabled while one is there, greyed again once it is deleted; links
// of another window do not count.
TEST_F(OleObjectsTest, TheLinksEntryFollowsTheWindowsLinkCount) {
    const sys::MenuHandle previous = GetMainMenuBar();
    const sys::MenuHandle bar = sys::NewMenuBar();
    const sys::MenuHandle edit = sys::NewPopupMenu();
    for (std::uint64_t id : {205u, 206u, 210u, 212u}) sys::AppendMenuItem(edit, 0, id, "x");
    sys::AppendMenuItem(bar, sys::kMenuPopup, static_cast<std::uint64_t>(edit), "Edit");
    SetMainMenuBar(bar);
    SetCurrentItem(box);
    auto linksGreyed = [&] {
        AdjustOleMenuItems(0, bar);
        return (sys::GetMenuState(edit, kCommandLinks, sys::kMenuByCommand) & sys::kMenuGrayed) != 0;
    };
    EXPECT_TRUE(linksGreyed()) << "no link";
    CountLinkedObject("", kOleLinked, static_cast<std::int16_t>(CurrentDocumentSlot + 1));
    EXPECT_TRUE(linksGreyed()) << "a link of another window";
    ASSERT_TRUE(Insert(box, kInsertCreateFromFile | kInsertCheckLink, BitmapFile("linked.bmp", 0x30)));
    EXPECT_FALSE(linksGreyed()) << "a link of this window";
    PictureBoxRecord* embedded = NewBox();
    ASSERT_TRUE(Insert(embedded, kInsertCreateFromFile, BitmapFile("embedded.bmp", 0x40)));
    DisposeOleObject(box);
    EXPECT_TRUE(linksGreyed()) << "only an embedded object is left";
    SetMainMenuBar(previous);
    sys::DestroyMenu(bar);
}

}  // namespace

#include "model/item_operations.h"

namespace {

// A copy of a linked box is counted for the window it is made for, and its
// release lowers that window's count, whichever window is current then.
TEST_F(OleObjectsTest, ACopiedLinkCountsForTheWindowItWasMadeFor) {
    ASSERT_TRUE(Insert(box, kInsertCreateFromFile | kInsertCheckLink, BitmapFile("linked.bmp", 0x30)));
    const std::int16_t here = CurrentDocumentSlot;
    ASSERT_EQ(GetLinkCount(here), 1);

    // The item copy the clipboard document keeps is no link of this window.
    ItemRecord* copy = nullptr;
    ASSERT_EQ(DuplicateItemRecord(here, kClipboardDocumentSlot, box, &copy), 0);
    ASSERT_NE(OleRecordOf(AsPictureBox(copy)), nullptr);
    EXPECT_EQ(GetLinkCount(here), 1);
    std::vector<ItemRecord*> copies{copy};
    DiscardItemCopies(copies);
    EXPECT_EQ(GetLinkCount(here), 1) << "the original link is still there";

    // A copy for window 3 counts there and is taken off there.
    const std::int16_t other = static_cast<std::int16_t>(here == 3 ? 4 : 3);
    PictureBoxRecord* elsewhere = NewBox();
    ASSERT_NE(NewOleObjectRecord(elsewhere), kNoHandle);
    ASSERT_TRUE(DuplicateOleObject(box, elsewhere, other));
    EXPECT_EQ(GetLinkCount(other), 1);
    DisposeOleObject(elsewhere);
    EXPECT_EQ(GetLinkCount(other), 0);
    EXPECT_EQ(GetLinkCount(here), 1);
    DisposeOleObject(box);
    EXPECT_EQ(GetLinkCount(here), 0);
}

}  // namespace

#include "system/draw/draw.h"
#include "ui/alert_answers.h"
#include "ui/pending_error.h"

namespace {

std::vector<std::int16_t> gAlerts;

// A rendering that is a device bitmap (the medium holds the bitmap object)
// shows its pixels; a medium naming no bitmap leaves the picture as it was.
TEST_F(OleObjectsTest, ADeviceBitmapRenderingShowsItsPixels) {
    ASSERT_TRUE(Insert(box, kInsertCreateNew));
    gLastServer->picture = Dib(3, 3, 0x11);
    gLastServer->SendDataChange();
    ASSERT_EQ(ShownGrey(box), 0x11);

    sys::BitmapInfoHeader header;
    header.width = 4;
    header.height = 3;
    header.bitCount = 32;
    std::uint8_t* bits = nullptr;
    const sys::DrawObject bitmap = sys::NewDibSection(header, nullptr, 0, nullptr, &bits);
    ASSERT_NE(bitmap, 0u);
    std::memset(bits, 0x77, 4 * 12);
    gAlerts.clear();
    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
        gAlerts.push_back(q.code);
        return kAlertButtonOk;
    });
    sys::AdviseSink* sink = nullptr;
    ASSERT_EQ(OleRecordQueryInterface(OleRecordOf(box), sys::kIidAdviseSink, reinterpret_cast<void**>(&sink)), sys::kResultOk);
    const sys::FormatDesc f{sys::kFormatBitmap, nullptr, sys::kAspectContent, -1, sys::kMediumGdi};
    sys::StorageMedium m;
    m.medium = sys::kMediumGdi;
    m.global = sys::GlobalFromBytes(&bitmap, sizeof bitmap);
    sink->OnDataChange(&f, &m);
    EXPECT_EQ(GetPictureFrameField(box).right, 4);
    EXPECT_EQ(GetPictureFrameField(box).bottom, 3);
    EXPECT_EQ(ShownGrey(box), 0x77);
    sys::ReleaseStorageMedium(&m);
    EXPECT_TRUE(gAlerts.empty());

    // A medium naming no bitmap: the picture stays and the error is shown.
    const sys::DrawObject none = 0;
    m.medium = sys::kMediumGdi;
    m.global = sys::GlobalFromBytes(&none, sizeof none);
    sink->OnDataChange(&f, &m);
    EXPECT_EQ(ShownGrey(box), 0x77);
    EXPECT_EQ(gAlerts.size(), 1u);
    sys::ReleaseStorageMedium(&m);
    SetAlertAnswerHook(previous);
    sink->Release();
    sys::DeleteDrawingObject(bitmap);
}

}  // namespace

namespace {

// A clipboard holding an object that can be embedded and its metafile
// rendering: Paste embeds the object and shows the metafile.
TEST_F(OleObjectsTest, AnEmbeddableObjectWithAMetafileIsPastedAsTheObject) {
    ASSERT_TRUE(Insert(box, kInsertCreateNew));
    sys::DeviceContext dc = sys::NewMetafileContext();
    sys::DrawObject brush = sys::NewSolidBrush(sys::MakeColorRef(30, 30, 200));
    sys::SelectDrawingObject(dc, brush);
    sys::DrawRectangle(dc, 0, 0, 1000, 1000);
    const std::vector<std::uint8_t> records = sys::CloseMetafileContext(dc);
    sys::DeleteDrawingObject(brush);
    std::vector<std::uint8_t> picture(16, 0);
    const std::int32_t head[3] = {8, 2540, 2540};
    std::memcpy(picture.data(), head, sizeof head);
    picture.insert(picture.end(), records.begin(), records.end());
    gLastServer->metafile = picture;
    ASSERT_EQ(gLastServer->site->SaveObject(), sys::kResultOk);
    ASSERT_TRUE(sys::OpenClipboard(0));
    sys::EmptyClipboard();
    sys::CloseClipboard();
    CopyOleObjectToClipboard(box, nullptr, 0);
    EXPECT_TRUE(CanCreateFromClipboard());

    PictureBoxRecord* pasted = NewBox();
    ASSERT_TRUE(PasteOleObjectIntoPictureBox(pasted));
    ASSERT_NE(OleRecordOf(pasted), nullptr) << "the object is embedded";
    EXPECT_EQ(+OleRecordOf(pasted)->kind, kOleEmbedded);
    EXPECT_STRNE(OleRecordOf(pasted)->storageName, OleRecordOf(box)->storageName);
    ASSERT_NE(+pasted->content, kNoHandle);
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(pasted->content)->kind, kPictureKindMetafile);
    EXPECT_EQ(GetLinkCount(CurrentDocumentSlot), 0);
}

}  // namespace
