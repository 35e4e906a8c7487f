#include "system/ole/storage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using sys::HResult;

std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 131 + seed * 7) ^ (i >> 8));
    return v;
}

void PutStream(sys::Storage* s, const char* name, const std::vector<std::uint8_t>& data) {
    sys::Stream* stream = nullptr;
    ASSERT_EQ(s->CreateStream(sys::Utf16FromUtf8(name), sys::kStgReadWrite | sys::kStgShareExclusive | sys::kStgCreate, &stream),
              sys::kResultOk);
    std::uint32_t written = 0;
    ASSERT_EQ(stream->Write(data.data(), static_cast<std::uint32_t>(data.size()), &written), sys::kResultOk);
    EXPECT_EQ(written, data.size());
    stream->Release();
}

std::vector<std::uint8_t> GetStream(sys::Storage* s, const char* name) {
    sys::Stream* stream = nullptr;
    if (s->OpenStream(sys::Utf16FromUtf8(name), sys::kStgRead | sys::kStgShareExclusive, &stream) != sys::kResultOk) return {};
    sys::ElementStat st;
    stream->Stat(&st);
    std::vector<std::uint8_t> data(st.size);
    std::uint32_t read = 0;
    stream->Read(data.data(), static_cast<std::uint32_t>(data.size()), &read);
    data.resize(read);
    stream->Release();
    return data;
}

sys::Storage* SubStorage(sys::Storage* s, const char* name, bool create, bool write = false) {
    sys::Storage* out = nullptr;
    std::uint32_t mode = (create || write ? sys::kStgReadWrite : sys::kStgRead) | sys::kStgShareExclusive | (create ? sys::kStgCreate : 0);
    HResult r = create ? s->CreateStorage(sys::Utf16FromUtf8(name), mode, &out) : s->OpenStorage(sys::Utf16FromUtf8(name), mode, &out);
    return r == sys::kResultOk ? out : nullptr;
}

constexpr sys::ClassId kClass{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

// Fills a storage with what every reader must get back: small streams in the
// mini stream, large ones in sectors of their own, an empty one, nested
// storages with a class, and enough siblings for a deep directory tree.
void FillSample(sys::Storage* root) {
    PutStream(root, "Small", Pattern(100, 1));
    PutStream(root, "Large", Pattern(70000, 2));
    PutStream(root, "Empty", {});
    PutStream(root, "AtCutoff", Pattern(4096, 3));
    sys::Storage* a = SubStorage(root, "002_00017", true);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->SetClass(kClass), sys::kResultOk);
    PutStream(a, "\x01Ole", Pattern(20, 4));
    sys::Storage* b = SubStorage(a, "Inner", true);
    PutStream(b, "Contents", Pattern(5000, 5));
    b->Release();
    a->Release();
    for (int i = 0; i < 40; ++i) PutStream(root, ("S" + std::to_string(i)).c_str(), Pattern(static_cast<std::size_t>(i * 37), 10 + i));
}

void CheckSample(sys::Storage* root) {
    EXPECT_EQ(GetStream(root, "Small"), Pattern(100, 1));
    EXPECT_EQ(GetStream(root, "large"), Pattern(70000, 2));  // names ignore case
    EXPECT_TRUE(GetStream(root, "Empty").empty());
    EXPECT_EQ(GetStream(root, "AtCutoff"), Pattern(4096, 3));
    sys::Storage* a = SubStorage(root, "002_00017", false);
    ASSERT_NE(a, nullptr);
    sys::ElementStat st;
    a->Stat(&st);
    EXPECT_TRUE(st.clsid == kClass);
    EXPECT_EQ(GetStream(a, "\x01Ole"), Pattern(20, 4));
    sys::Storage* b = SubStorage(a, "Inner", false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetStream(b, "Contents"), Pattern(5000, 5));
    b->Release();
    a->Release();
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(GetStream(root, ("S" + std::to_string(i)).c_str()), Pattern(static_cast<std::size_t>(i * 37), 10 + i)) << i;
}

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vennar-ole-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // What the independent reader makes of a file: one line per element,
    // "path type size checksum clsid".
    std::map<std::string, std::string> ReadWithOlefile(const std::string& file) {
        std::string script = dir_ + "/list.py";
        std::ofstream(script) << "import olefile, sys, zlib\n"
                                 "ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
                                 "for e in ole.listdir(streams=True, storages=True):\n"
                                 "    p = '/'.join(e)\n"
                                 "    t = ole.get_type(e)\n"
                                 "    if t == olefile.STGTY_STREAM:\n"
                                 "        d = ole.openstream(e).read()\n"
                                 "        print(p, 'stream', len(d), zlib.crc32(d))\n"
                                 "    else:\n"
                                 "        print(p, 'storage', ole.getclsid(e))\n";
        std::string out = dir_ + "/out.txt";
        int rc = std::system(("/usr/bin/python3 '" + script + "' '" + file + "' > '" + out + "' 2>&1").c_str());
        std::ifstream in(out);
        std::map<std::string, std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            auto space = line.find(' ');
            lines[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
        }
        if (rc != 0) lines["error"] = std::to_string(rc);
        return lines;
    }
    static bool HaveOlefile() { return std::system("/usr/bin/python3 -c 'import olefile' >/dev/null 2>&1") == 0; }
    static std::string Crc(const std::vector<std::uint8_t>& d) {
        // zlib's CRC-32, to compare with the reader's.
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::uint8_t b : d) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        return std::to_string(c ^ 0xFFFFFFFFu);
    }
    std::vector<std::uint8_t> FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string dir_;
};

TEST_F(StorageTest, FileRoundTripsAndTheIndependentReaderAgrees) {
    std::string path = dir_ + "/sample.stg";
    sys::Storage* root = nullptr;
    ASSERT_EQ(sys::StgCreateDocfile(path, sys::kStgReadWrite | sys::kStgShareExclusive | sys::kStgCreate, &root), sys::kResultOk);
    FillSample(root);
    ASSERT_EQ(root->Commit(0), sys::kResultOk);
    root->Release();

    root = nullptr;
    ASSERT_EQ(sys::StgOpenStorage(path, sys::kStgRead | sys::kStgShareExclusive, &root), sys::kResultOk);
    CheckSample(root);
    root->Release();

    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    auto listed = ReadWithOlefile(path);
    EXPECT_EQ(listed.count("error"), 0u) << listed["error"];
    EXPECT_EQ(listed["Small"], "stream 100 " + Crc(Pattern(100, 1)));
    EXPECT_EQ(listed["Large"], "stream 70000 " + Crc(Pattern(70000, 2)));
    EXPECT_EQ(listed["Empty"], "stream 0 0");
    EXPECT_EQ(listed["AtCutoff"], "stream 4096 " + Crc(Pattern(4096, 3)));
    EXPECT_EQ(listed["002_00017"], "storage 12345678-9ABC-DEF0-0102-030405060708");
    EXPECT_EQ(listed["002_00017/\x01Ole"], "stream 20 " + Crc(Pattern(20, 4)));
    EXPECT_EQ(listed["002_00017/Inner/Contents"], "stream 5000 " + Crc(Pattern(5000, 5)));
    EXPECT_EQ(listed["S39"], "stream 1443 " + Crc(Pattern(1443, 49)));
    EXPECT_EQ(listed.size(), 4u + 4 + 40);
}

// Past 109 allocation-table sectors the table is listed in extension sectors.
TEST_F(StorageTest, LargeFileUsesTableExtensionSectors) {
    std::string path = dir_ + "/large.stg";
    sys::Storage* root = nullptr;
    ASSERT_EQ(sys::StgCreateDocfile(path, sys::kStgReadWrite | sys::kStgShareExclusive | sys::kStgCreate, &root), sys::kResultOk);
    auto big = Pattern(9 * 1024 * 1024, 9);
    PutStream(root, "Big", big);
    root->Release();
    auto bytes = FileBytes(path);
    ASSERT_GT(bytes.size(), 512u);
    EXPECT_EQ(bytes[72], 1) << "one extension sector";  // header: count of extension sectors

    ASSERT_EQ(sys::ReadCompoundFile(bytes.data(), bytes.size(), &root), sys::kResultOk);
    EXPECT_EQ(GetStream(root, "Big"), big);
    root->Release();

    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    auto listed = ReadWithOlefile(path);
    EXPECT_EQ(listed["Big"], "stream " + std::to_string(big.size()) + " " + Crc(big));
}

TEST_F(StorageTest, MemoryImageCopyDestroyAndCommit) {
    sys::LockBytes* bytes = nullptr;
    ASSERT_EQ(sys::CreateLockBytesOnGlobal(nullptr, false, &bytes), sys::kResultOk);
    sys::Storage* image = nullptr;
    ASSERT_EQ(sys::StgCreateDocfileOnLockBytes(bytes, sys::kStgReadWrite | sys::kStgShareExclusive | sys::kStgCreate, &image),
              sys::kResultOk);
    FillSample(image);
    image->Release();
    sys::GlobalHandle block = nullptr;
    ASSERT_EQ(sys::GetGlobalFromLockBytes(bytes, &block), sys::kResultOk);
    bytes->Release();
    ASSERT_GT(sys::GlobalSize(block), 512u);

    // Opened again from the block and copied into a sub-storage of another file.
    ASSERT_EQ(sys::CreateLockBytesOnGlobal(block, true, &bytes), sys::kResultOk);
    ASSERT_EQ(sys::StgOpenStorageOnLockBytes(bytes, sys::kStgReadWrite | sys::kStgShareExclusive, &image), sys::kResultOk);
    bytes->Release();
    sys::Storage* temp = nullptr;
    ASSERT_EQ(sys::StgCreateDocfile("", sys::kStgReadWrite | sys::kStgShareExclusive | sys::kStgCreate | sys::kStgDeleteOnRelease, &temp),
              sys::kResultOk);
    std::string tempPath = sys::StorageFilePath(temp);
    struct stat st {};
    EXPECT_EQ(stat(tempPath.c_str(), &st), 0);
    sys::Storage* copy = SubStorage(temp, "001_00000", true);
    ASSERT_EQ(image->CopyTo(copy), sys::kResultOk);
    image->Release();
    CheckSample(copy);
    // A storage cannot be copied into itself or below itself.
    sys::Storage* a = SubStorage(copy, "002_00017", false, true);
    EXPECT_EQ(copy->CopyTo(a), sys::kStorageAccessDenied);
    a->Release();
    EXPECT_EQ(copy->Commit(0), sys::kResultOk);
    copy->Release();

    EXPECT_EQ(temp->DestroyElement(u"001_00000"), sys::kResultOk);
    EXPECT_EQ(temp->DestroyElement(u"001_00000"), sys::kStorageFileNotFound);
    std::vector<sys::ElementStat> left;
    temp->EnumElements(&left);
    EXPECT_TRUE(left.empty());
    temp->Release();
    EXPECT_NE(stat(tempPath.c_str(), &st), 0) << "a delete-on-release file goes with its root";
}

TEST_F(StorageTest, RefusesBadNamesModesAndMissingElements) {
    sys::Storage* root = nullptr;
    ASSERT_EQ(sys::StgCreateDocfile("", sys::kStgReadWrite | sys::kStgShareExclusive | sys::kStgCreate | sys::kStgDeleteOnRelease, &root),
              sys::kResultOk);
    sys::Stream* s = nullptr;
    struct Case {
        std::u16string name;
        HResult expected;
    } cases[] = {
        {u"", sys::kStorageInvalidName},
        {u"a/b", sys::kStorageInvalidName},
        {u"a!b", sys::kStorageInvalidName},
        {std::u16string(32, u'x'), sys::kStorageInvalidName},
        {std::u16string(31, u'x'), sys::kResultOk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(root->CreateStream(c.name, sys::kStgReadWrite | sys::kStgShareExclusive, &s), c.expected);
        if (s) s->Release(), s = nullptr;
    }
    EXPECT_EQ(root->CreateStream(std::u16string(31, u'X'), sys::kStgReadWrite | sys::kStgShareExclusive, &s), sys::kStorageAlreadyExists);
    EXPECT_EQ(root->OpenStream(u"missing", sys::kStgRead | sys::kStgShareExclusive, &s), sys::kStorageFileNotFound);
    EXPECT_EQ(root->OpenStorage(std::u16string(31, u'x'), sys::kStgRead | sys::kStgShareExclusive, nullptr), sys::kResultPointer);
    ASSERT_EQ(root->OpenStream(std::u16string(31, u'x'), sys::kStgRead | sys::kStgShareExclusive, &s), sys::kResultOk);
    EXPECT_EQ(s->Write("x", 1, nullptr), sys::kStorageAccessDenied);
    s->Release();
    root->Release();
    EXPECT_EQ(sys::StgOpenStorage(dir_ + "/none.stg", sys::kStgRead, &root), sys::kStorageFileNotFound);
}

// A small file of known layout: header, then sector 0 the stream's data
// ("Data", 5000 bytes: sectors 0-9), sector 10 the directory, sector 11 the
// allocation table.
class DamagedFileTest : public StorageTest {
public:
    void SetUp() override {
        StorageTest::SetUp();
        sys::Storage* root = nullptr;
        ASSERT_EQ(sys::StgCreateDocfile("", sys::kStgReadWrite | sys::kStgShareExclusive | sys::kStgCreate | sys::kStgDeleteOnRelease, &root),
                  sys::kResultOk);
        PutStream(root, "Data", Pattern(5000, 1));
        PutStream(root, "Tiny", Pattern(10, 2));
        ASSERT_EQ(sys::WriteCompoundFile(root, &image_), sys::kResultOk);
        root->Release();
    }
    std::uint32_t Word(std::size_t at) const {
        return image_[at] | image_[at + 1] << 8 | image_[at + 2] << 16 | std::uint32_t(image_[at + 3]) << 24;
    }
    void SetWord(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) image_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::size_t SectorOffset(std::uint32_t s) const { return (std::size_t(s) + 1) * 512; }
    std::size_t FatEntry(std::uint32_t s) const { return SectorOffset(Word(76)) + 4 * std::size_t(s); }
    std::size_t DirEntry(std::uint32_t id) const { return SectorOffset(Word(48)) + 128 * std::size_t(id); }
    std::vector<std::uint8_t> image_;
};

TEST_F(DamagedFileTest, EveryDamageIsRefusedWithoutReadingPastIt) {
    sys::Storage* root = nullptr;
    ASSERT_EQ(sys::ReadCompoundFile(image_.data(), image_.size(), &root), sys::kResultOk);
    EXPECT_EQ(GetStream(root, "Data"), Pattern(5000, 1));
    root->Release();
    // Entries: 0 root, then the streams in creation order.
    std::uint32_t data = 1, tiny = 2;
    ASSERT_EQ(Word(DirEntry(data) + 116), 0u);

    struct Case {
        const char* what;
        std::function<void(DamagedFileTest&)> damage;
        HResult expected;
    } cases[] = {
        {"signature", [](DamagedFileTest& t) { t.image_[0] = 0; }, sys::kStorageInvalidHeader},
        {"sector size", [](DamagedFileTest& t) { t.image_[30] = 10; }, sys::kStorageInvalidHeader},
        {"shorter than a header", [](DamagedFileTest& t) { t.image_.resize(300); }, sys::kStorageInvalidHeader},
        {"chain loops back", [](DamagedFileTest& t) { t.SetWord(t.FatEntry(5), 2); }, sys::kStorageCorrupt},
        {"chain points at itself", [](DamagedFileTest& t) { t.SetWord(t.FatEntry(3), 3); }, sys::kStorageCorrupt},
        {"chain ends early", [](DamagedFileTest& t) { t.SetWord(t.FatEntry(4), 0xFFFFFFFEu); }, sys::kStorageCorrupt},
        {"sector past the end", [&](DamagedFileTest& t) { t.SetWord(t.DirEntry(data) + 116, 100000); }, sys::kStorageCorrupt},
        {"size past the file", [&](DamagedFileTest& t) { t.SetWord(t.DirEntry(data) + 120, 0x7FFFFFFF); }, sys::kStorageCorrupt},
        {"truncated file", [](DamagedFileTest& t) { t.image_.resize(t.image_.size() - 1024); }, sys::kStorageCorrupt},
        {"directory past the end", [](DamagedFileTest& t) { t.SetWord(48, 5000); }, sys::kStorageCorrupt},
        {"table sector past the end", [](DamagedFileTest& t) { t.SetWord(76, 777); }, sys::kStorageCorrupt},
        {"sibling is itself", [&](DamagedFileTest& t) { t.SetWord(t.DirEntry(tiny) + 68, tiny); }, sys::kStorageCorrupt},
        {"sibling past the directory", [&](DamagedFileTest& t) { t.SetWord(t.DirEntry(tiny) + 72, 4000); }, sys::kStorageCorrupt},
        {"mini chain past the mini stream", [&](DamagedFileTest& t) { t.SetWord(t.DirEntry(tiny) + 116, 60); }, sys::kStorageCorrupt},
        {"name length odd", [&](DamagedFileTest& t) { t.image_[t.DirEntry(tiny) + 64] = 9; }, sys::kStorageCorrupt},
    };
    std::vector<std::uint8_t> good = image_;
    for (const Case& c : cases) {
        image_ = good;
        c.damage(*this);
        root = nullptr;
        EXPECT_EQ(sys::ReadCompoundFile(image_.data(), image_.size(), &root), c.expected) << c.what;
        EXPECT_EQ(root, nullptr) << c.what;
        if (root) root->Release();
    }
}

}  // namespace
