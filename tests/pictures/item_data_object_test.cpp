// The data object offered for picture boxes: its three format slots, the
// enumerator over them, and when it and its media are freed.
#include <gtest/gtest.h>

#include "pictures/ole/item_data_object.h"
#include "system/ole/storage.h"

namespace {

// A release object that counts the media given back to it.
struct CountingReleaser final : sys::Unknown {
    int released = 0;
    sys::HResult QueryInterface(const sys::InterfaceId&, void** out) override {
        *out = nullptr;
        return sys::kResultNoInterface;
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override {
        ++released;
        return 1;
    }
};

sys::FormatDesc Format(std::uint16_t format, std::uint32_t aspect = sys::kAspectContent) {
    return {format, nullptr, aspect, -1, sys::kMediumGlobal};
}

sys::StorageMedium Global(std::uint8_t byte, sys::Unknown* releaser = nullptr) {
    sys::StorageMedium m;
    m.medium = sys::kMediumGlobal;
    m.global = sys::GlobalFromBytes(&byte, 1);
    m.releaser = releaser;
    if (releaser) {
        sys::GlobalFree(m.global);  // the releaser stands for the data
        m.global = nullptr;
    }
    return m;
}

class ItemDataObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = new ItemDataObject(nullptr);
        data->AddRef();  // the holder's reference
    }
    void TearDown() override {
        if (data) data->Release();
    }
    void Put(std::uint16_t format, std::uint8_t byte) {
        sys::FormatDesc f = Format(format);
        sys::StorageMedium m = Global(byte);
        ASSERT_EQ(data->SetData(&f, &m, true), sys::kResultOk);
    }
    ItemDataObject* data = nullptr;
};

TEST_F(ItemDataObjectTest, ThreeSlotsAFourthFormatFailsARepeatedOneReplaces) {
    CountingReleaser old;
    sys::FormatDesc f = Format(3);
    sys::StorageMedium first = Global(0, &old);
    ASSERT_EQ(data->SetData(&f, &first, true), sys::kResultOk);
    Put(8, 2);
    Put(2, 3);
    sys::FormatDesc fourth = Format(14);
    sys::StorageMedium m = Global(4);
    EXPECT_EQ(data->SetData(&fourth, &m, true), sys::kResultFail);
    sys::ReleaseStorageMedium(&m);
    EXPECT_EQ(data->QueryGetData(&fourth), sys::kResultFalse);

    sys::StorageMedium again = Global(9);
    EXPECT_EQ(data->SetData(&f, &again, true), sys::kResultOk);
    EXPECT_EQ(old.released, 1) << "the replaced medium is released";
    sys::StorageMedium out;
    ASSERT_EQ(data->GetData(&f, &out), sys::kResultOk);
    EXPECT_EQ(sys::GlobalLock(out.global)[0], 9);
    sys::ReleaseStorageMedium(&out);

    // Data it would not own is refused.
    sys::StorageMedium unowned = Global(5);
    EXPECT_EQ(data->SetData(&f, &unowned, false), sys::kResultFail);
    sys::ReleaseStorageMedium(&unowned);

    // So is data under no format, even with a slot emptied for it; the
    // caller keeps it.
    ASSERT_EQ(data->SetData(nullptr, nullptr, true), sys::kResultOk);
    CountingReleaser nameless;
    sys::FormatDesc none = Format(0);
    sys::StorageMedium given = Global(0, &nameless);
    EXPECT_EQ(data->SetData(&none, &given, true), sys::kResultFail);
    data->Release();
    data = nullptr;
    EXPECT_EQ(nameless.released, 0) << "not taken, so not released";
}

TEST_F(ItemDataObjectTest, GetDataMatchesFormatAndAspectAndKeepsTheData) {
    Put(8, 7);
    sys::FormatDesc icon = Format(8, sys::kAspectIcon);
    sys::StorageMedium out;
    EXPECT_EQ(data->GetData(&icon, &out), sys::kDataFormatInvalid);
    EXPECT_EQ(data->QueryGetData(&icon), sys::kResultOk) << "only the format is compared here";
    EXPECT_EQ(data->GetData(nullptr, &out), sys::kDataFormatInvalid);

    sys::FormatDesc f = Format(8);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(data->GetData(&f, &out), sys::kResultOk);
        EXPECT_EQ(out.releaser, static_cast<sys::DataObject*>(data));
        EXPECT_EQ(sys::GlobalLock(out.global)[0], 7);
        EXPECT_EQ(data->count(), 2u);
        sys::ReleaseStorageMedium(&out);  // drops the receiver's reference only
        EXPECT_EQ(data->count(), 1u);
    }
    EXPECT_EQ(data->GetCanonicalFormatEtc(&f, nullptr), sys::kDataSameFormat);
    EXPECT_EQ(data->DAdvise(&f, 0, nullptr, nullptr), sys::kResultFail);
}

TEST_F(ItemDataObjectTest, TheEnumeratorListsTheFilledSlotsAndEndsWithFalse) {
    Put(3, 1);
    Put(8, 2);
    sys::FormatDesc f = Format(2);
    sys::StorageMedium m = Global(3);
    ASSERT_EQ(data->SetData(&f, &m, true), sys::kResultOk);
    sys::EnumFormats* e = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(sys::kDataDirSet, &e), sys::kResultFail);
    ASSERT_EQ(data->EnumFormatEtc(sys::kDataDirGet, &e), sys::kResultOk);
    EXPECT_EQ(data->count(), 2u) << "the enumerator holds its data object";

    sys::FormatDesc got[5];
    std::uint32_t fetched = 9;
    EXPECT_EQ(e->Next(5, got, &fetched), sys::kResultFalse);
    EXPECT_EQ(fetched, 3u);
    EXPECT_EQ(e->Next(1, got, &fetched), sys::kResultFalse);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(e->Next(2, got, nullptr), sys::kResultPointer);
    e->Release();

    // Two formats: Next(1) twice, then false; Skip past the end is false.
    ASSERT_EQ(data->SetData(nullptr, nullptr, true), sys::kResultOk);
    Put(3, 1);
    Put(8, 2);
    ASSERT_EQ(data->EnumFormatEtc(sys::kDataDirGet, &e), sys::kResultOk);
    EXPECT_EQ(e->Next(1, got, nullptr), sys::kResultOk);
    EXPECT_EQ(got[0].format, 3);
    EXPECT_EQ(e->Next(1, got, &fetched), sys::kResultOk);
    EXPECT_EQ(got[0].format, 8);
    EXPECT_EQ(e->Next(1, got, &fetched), sys::kResultFalse);
    EXPECT_EQ(e->Reset(), sys::kResultOk);
    EXPECT_EQ(e->Skip(1), sys::kResultOk);
    sys::EnumFormats* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), sys::kResultOk);
    e->Release();
    EXPECT_EQ(clone->Next(1, got, &fetched), sys::kResultOk) << "a clone starts where it was made";
    EXPECT_EQ(got[0].format, 8);
    EXPECT_EQ(clone->Reset(), sys::kResultOk);
    EXPECT_EQ(clone->Skip(5), sys::kResultFalse);
    clone->Release();
    EXPECT_EQ(data->count(), 1u) << "enumerators give back every reference they took";
}

// GetDataHere copies a stored storage or stream into the receiver's own;
// a request for a medium the slot does not hold is refused, never copied
// from what the slot holds instead.
TEST_F(ItemDataObjectTest, GetDataHereCopiesIntoTheReceiversStorageOrStream) {
    constexpr std::uint32_t kTemporary = 0x4011012;
    constexpr std::uint32_t kNew = sys::kStgReadWrite | sys::kStgShareExclusive | sys::kStgCreate;
    sys::Storage* stored = nullptr;
    ASSERT_EQ(sys::StgCreateDocfile("", kTemporary, &stored), sys::kResultOk);
    sys::Stream* inside = nullptr;
    ASSERT_EQ(stored->CreateStream(u"Picture", kNew, &inside), sys::kResultOk);
    inside->Write("abc", 3, nullptr);
    inside->Release();
    sys::StorageMedium storage;
    storage.medium = sys::kMediumStorage;
    storage.storage = stored;
    sys::FormatDesc asStorage{5, nullptr, sys::kAspectContent, -1, sys::kMediumStorage};
    ASSERT_EQ(data->SetData(&asStorage, &storage, true), sys::kResultOk);

    sys::Storage* stage = nullptr;
    ASSERT_EQ(sys::StgCreateDocfile("", kTemporary, &stage), sys::kResultOk);
    sys::Stream* source = nullptr;
    ASSERT_EQ(stage->CreateStream(u"Data", kNew, &source), sys::kResultOk);
    source->Write("hello", 5, nullptr);
    sys::StorageMedium stream;
    stream.medium = sys::kMediumStream;
    stream.stream = source;
    sys::FormatDesc asStream{6, nullptr, sys::kAspectContent, -1, sys::kMediumStream};
    ASSERT_EQ(data->SetData(&asStream, &stream, true), sys::kResultOk);
    Put(3, 7);  // a metafile picture in global memory

    sys::Storage* mine = nullptr;
    ASSERT_EQ(sys::StgCreateDocfile("", kTemporary, &mine), sys::kResultOk);
    sys::StorageMedium into;
    into.storage = mine;
    EXPECT_EQ(data->GetDataHere(&asStorage, &into), sys::kResultOk);
    EXPECT_EQ(into.medium, sys::kMediumStorage);
    sys::Stream* copied = nullptr;
    ASSERT_EQ(mine->OpenStream(u"Picture", sys::kStgReadWrite | sys::kStgShareExclusive, &copied), sys::kResultOk);
    char bytes[8] = {};
    std::uint32_t read = 0;
    copied->Read(bytes, sizeof bytes, &read);
    EXPECT_EQ(std::string(bytes, read), "abc");
    copied->Release();

    sys::Stream* target = nullptr;
    ASSERT_EQ(mine->CreateStream(u"Here", kNew, &target), sys::kResultOk);
    sys::StorageMedium toStream;
    toStream.stream = target;
    // A request for either medium of a slot that holds a stream.
    sys::FormatDesc either{6, nullptr, sys::kAspectContent, -1, sys::kMediumStorage | sys::kMediumStream};
    EXPECT_EQ(data->GetDataHere(&either, &toStream), sys::kResultOk);
    EXPECT_EQ(toStream.medium, sys::kMediumStream);
    target->Seek(0, sys::kSeekSet, nullptr);
    target->Read(bytes, sizeof bytes, &read);
    EXPECT_EQ(std::string(bytes, read), "hello") << "the whole stream, wherever its position was";

    // Requests the slots cannot answer in kind.
    sys::FormatDesc pictureAsStorage{3, nullptr, sys::kAspectContent, -1, sys::kMediumStorage};
    sys::FormatDesc pictureAsStream{3, nullptr, sys::kAspectContent, -1, sys::kMediumStream};
    sys::FormatDesc streamAsStorage{6, nullptr, sys::kAspectContent, -1, sys::kMediumStorage};
    sys::FormatDesc storageAsGlobal{5, nullptr, sys::kAspectContent, -1, sys::kMediumGlobal};
    sys::FormatDesc absent{9, nullptr, sys::kAspectContent, -1, sys::kMediumStorage};
    into.storage = mine;
    for (const sys::FormatDesc* f : {&pictureAsStorage, &streamAsStorage, &storageAsGlobal, &absent})
        EXPECT_EQ(data->GetDataHere(f, &into), sys::kDataFormatInvalid) << "format " << f->format << " medium " << f->medium;
    toStream.stream = target;
    EXPECT_EQ(data->GetDataHere(&pictureAsStream, &toStream), sys::kDataFormatInvalid);
    EXPECT_EQ(data->GetDataHere(&asStorage, nullptr), sys::kDataFormatInvalid);
    target->Release();
    mine->Release();
    stage->Release();
}

// The object is freed, with its media, when its last holder lets go.
TEST(ItemDataObjectLifetime, TheLastReleaseFreesTheObjectAndItsMedia) {
    CountingReleaser media;
    auto* data = new ItemDataObject(nullptr);
    data->AddRef();
    sys::FormatDesc f = Format(8);
    sys::StorageMedium m = Global(0, &media);
    ASSERT_EQ(data->SetData(&f, &m, true), sys::kResultOk);
    data->AddRef();  // a second holder (the clipboard)
    EXPECT_EQ(data->Release(), 1u);
    EXPECT_EQ(media.released, 0);
    EXPECT_EQ(data->Release(), 0u);
    EXPECT_EQ(media.released, 1);
}

}  // namespace
