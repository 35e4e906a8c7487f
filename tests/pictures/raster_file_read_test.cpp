// Large pictures read from their files, whose strips come through a window
// mapped onto the file: the same rows, reads and errors as the same bytes
// read from memory, and a file cut short under the window ends the read
// with the end of the file instead of ending the program.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pictures/raster_reader.h"
#include "platform/file_manager.h"
#include "referee.h"
#include "tiff_builder.h"

namespace {

constexpr std::uint32_t kWidth = 1000;
constexpr std::uint32_t kFirstStrip = 4096;

struct Layout {
    const char* name;
    std::uint32_t height, rowsPerStrip;
    std::uint32_t gap;  // bytes between one strip and the next in the file
    bool fromTheLast;   // the strips lie in the file from the last one up
    bool packBits;
    std::uint32_t width = kWidth;
};

std::vector<std::uint8_t> RowPixels(std::uint32_t y, std::uint32_t width = kWidth) {
    std::vector<std::uint8_t> row(width);
    for (std::uint32_t x = 0; x < width; ++x) row[x] = std::uint8_t((x / 7 + y * 3) ^ (x * y));
    return row;
}

// Literal runs of up to 128 bytes: every stored row longer than its pixels.
std::vector<std::uint8_t> PackBits(const std::vector<std::uint8_t>& row) {
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at < row.size(); at += 128) {
        const std::size_t n = std::min<std::size_t>(128, row.size() - at);
        out.push_back(std::uint8_t(n - 1));
        out.insert(out.end(), row.begin() + std::ptrdiff_t(at), row.begin() + std::ptrdiff_t(at + n));
    }
    return out;
}

std::vector<std::uint8_t> Picture(const Layout& l) {
    const std::uint32_t strips = (l.height + l.rowsPerStrip - 1) / l.rowsPerStrip;
    std::vector<std::vector<std::uint8_t>> data(strips);
    for (std::uint32_t y = 0; y < l.height; ++y) {
        const std::vector<std::uint8_t> row = RowPixels(y, l.width);
        const std::vector<std::uint8_t> stored = l.packBits ? PackBits(row) : row;
        data[y / l.rowsPerStrip].insert(data[y / l.rowsPerStrip].end(), stored.begin(), stored.end());
    }
    std::vector<std::uint32_t> offsets(strips), counts(strips);
    std::uint32_t at = kFirstStrip;
    for (std::uint32_t k = 0; k < strips; ++k) {
        const std::uint32_t i = l.fromTheLast ? strips - 1 - k : k;
        offsets[i] = at;
        counts[i] = std::uint32_t(data[i].size());
        at += counts[i] + l.gap;
    }
    TiffBuilder b;
    b.Long(256, l.width).Long(257, l.height).Short(258, 8).Short(262, 1).Long(278, l.rowsPerStrip);
    if (l.packBits) b.Short(259, 32773);
    b.Add(273, 4, offsets).Add(279, 4, counts);
    for (std::uint32_t i = 0; i < strips; ++i) b.Data(offsets[i], data[i]);
    return b.Build();
}

// Whether the process has a mapping of the file.
bool Mapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) return true;
    return false;
}

// The picture's bytes in a file of their own, opened through the file layer.
class PictureFile {
public:
    PictureFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
        : path_(referee::Folder() + "/" + name) {
        referee::WriteBytes(name, bytes);
        FileSpec where{};
        MakeFileSpec(0, 0, path_.c_str(), &where);
        opened_ = OpenFileReference(where.volume, where.directoryId, where.name, kPermissionRead, &reference_) == kFileOk;
    }
    ~PictureFile() {
        if (opened_) CloseFileReference(reference_);
        std::remove(path_.c_str());
    }
    bool Opened() const { return opened_; }
    std::int16_t Reference() const { return reference_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::int16_t reference_ = 0;
    bool opened_ = false;
};

// What one read of every row gave: the rows up to the first error, that
// error (0 none), the file reads made, and whether the file was mapped.
struct Outcome {
    std::int16_t openError = 0;
    std::vector<std::vector<std::uint8_t>> rows;
    std::int16_t error = 0;
    std::int32_t reads = 0;
    bool mapped = false;
    std::vector<std::uint32_t> refillRows;  // rows during which the file was read
};

Outcome ReadAll(PictureStream& stream, const std::string& mappedPath = {}) {
    Outcome o;
    o.openError = ReadRasterPicture(stream, 0, 0, kPictureTypeTiff);
    if (o.openError != 0) return o;
    ResetRasterStrips();
    const RasterReadSummary s = GetRasterReadSummary();
    std::vector<std::uint8_t> row(std::size_t(s.totalRowBytes) + 16);
    for (std::uint32_t y = 0; y < s.height; ++y) {
        const std::int32_t before = RasterFileReadCount();
        o.error = ReadRasterFileRow(row.data(), true);
        if (RasterFileReadCount() != before) o.refillRows.push_back(y);
        if (o.error != 0) break;
        o.rows.emplace_back(row.begin(), row.begin() + s.totalRowBytes);
        if (y == s.height / 2 && !mappedPath.empty()) o.mapped = Mapped(mappedPath);
    }
    o.reads = RasterFileReadCount();
    EndRasterRead();
    return o;
}

// A 64 KB read buffer, as for placement: every picture here is several
// buffer-fulls.
struct SmallBuffer {
    SmallBuffer() { SetRasterBufferLimit(0x10000); }
    ~SmallBuffer() { SetRasterBufferLimit(0); }
};

TEST(TiffFileRead, RowsAndReadsEqualThoseOfTheSameBytesInMemory) {
    const Layout layouts[] = {
        {"contiguous", 400, 10, 0, false, false},
        {"neighbours 64 bytes apart", 400, 10, 64, false, false},
        {"neighbours 65 bytes apart", 400, 10, 65, false, false},
        {"strips from the last", 400, 10, 0, true, false},
        {"one strip of many buffer-fulls", 400, 400, 0, false, false},
        {"packbits", 400, 7, 0, false, true},
    };
    SmallBuffer small;
    for (const Layout& l : layouts) {
        const std::vector<std::uint8_t> bytes = Picture(l);
        MemoryPictureStream memory(bytes.data(), bytes.size());
        const Outcome want = ReadAll(memory);
        ASSERT_EQ(want.openError, 0) << l.name;
        ASSERT_EQ(want.error, 0) << l.name;
        ASSERT_EQ(want.rows.size(), l.height) << l.name;
        for (std::uint32_t y = 0; y < l.height; ++y) ASSERT_EQ(want.rows[y], RowPixels(y)) << l.name << " row " << y;

        PictureFile file("mapped.tif", bytes);
        ASSERT_TRUE(file.Opened());
        FilePictureStream stream(file.Reference());
        const Outcome got = ReadAll(stream, file.Path());
        ASSERT_EQ(got.openError, 0) << l.name;
        EXPECT_TRUE(got.mapped) << l.name;
        EXPECT_EQ(got.error, 0) << l.name;
        EXPECT_EQ(got.reads, want.reads) << l.name;
        EXPECT_EQ(got.refillRows, want.refillRows) << l.name;
        EXPECT_TRUE(got.rows == want.rows) << l.name;
        EXPECT_FALSE(Mapped(file.Path())) << l.name << ": the release unmaps the file";
    }
}

// Wide rows are read with no window: rows of 20,000 bytes as many whole
// rows at a time as fit in 256 KB (13) and the strip holds, through the
// buffer, and rows of 70,000 bytes straight into the row. Either way the
// same rows, reads, refills and errors as the same bytes in memory, whether
// the strips lie in file order, apart, from the last one up, or end inside
// a row of a file cut short; and each of those reads can fail like any
// other, ending the read at its row (rows taken from the buffer read
// nothing that could fail).
TEST(TiffFileRead, WideRowsReadAsFromMemoryAFewAtATimeOrStraightIntoTheRow) {
    constexpr std::uint32_t kWide = 20000, kWider = 70000;
    struct Case {
        Layout layout;
        std::size_t cut;  // the file's length, 0: whole
        // The rows that read the file, for whole files of strips in file
        // order; their reads are failed one by one.
        std::vector<std::uint32_t> reads;
    };
    std::vector<std::uint32_t> everyRow(24);
    for (std::uint32_t y = 0; y < 24; ++y) everyRow[y] = y;
    const Case cases[] = {
        {{"contiguous", 40, 7, 0, false, false, kWide}, 0, {0, 7, 14, 21, 28, 35}},
        {{"neighbours 65 bytes apart", 40, 7, 65, false, false, kWide}, 0, {}},
        {{"strips from the last", 40, 7, 0, true, false, kWide}, 0, {}},
        {{"one strip", 40, 40, 0, false, false, kWide}, 0, {0, 13, 26, 39}},
        {{"cut inside row 23", 40, 7, 0, false, false, kWide}, kFirstStrip + 23 * kWide + 4321, {}},
        {{"cut at the start of row 30", 40, 7, 0, false, false, kWide}, kFirstStrip + 30 * kWide, {}},
        {{"wider, contiguous", 24, 7, 0, false, false, kWider}, 0, everyRow},
        {{"wider, strips from the last", 24, 7, 0, true, false, kWider}, 0, {}},
        {{"wider, cut inside row 11", 24, 7, 0, false, false, kWider}, kFirstStrip + 11 * kWider + 4321, {}},
    };
    for (const Case& c : cases) {
        const Layout& l = c.layout;
        std::vector<std::uint8_t> bytes = Picture(l);
        if (c.cut) bytes.resize(c.cut);
        MemoryPictureStream memory(bytes.data(), bytes.size());
        const Outcome want = ReadAll(memory);
        ASSERT_EQ(want.openError, 0) << l.name;
        const std::uint32_t whole = c.cut ? std::uint32_t((c.cut - kFirstStrip) / l.width) : l.height;
        ASSERT_EQ(want.rows.size(), whole) << l.name;
        EXPECT_EQ(want.error, c.cut ? kErrorEndOfFile : 0) << l.name;
        for (std::uint32_t y = 0; y < whole; ++y) ASSERT_EQ(want.rows[y], RowPixels(y, l.width)) << l.name << " row " << y;

        PictureFile file("wide.tif", bytes);
        ASSERT_TRUE(file.Opened());
        {
            FilePictureStream stream(file.Reference());
            const Outcome got = ReadAll(stream, file.Path());
            ASSERT_EQ(got.openError, 0) << l.name;
            EXPECT_FALSE(got.mapped) << l.name;
            EXPECT_EQ(got.error, want.error) << l.name;
            EXPECT_EQ(got.reads, want.reads) << l.name;
            EXPECT_EQ(got.refillRows, want.refillRows) << l.name;
            EXPECT_TRUE(got.rows == want.rows) << l.name;
        }
        if (c.reads.empty()) continue;
        ASSERT_EQ(want.refillRows, c.reads) << l.name;
        std::vector<std::uint32_t> failedRows;
        for (int n = 0; n < 60 && failedRows.size() < want.refillRows.size(); ++n) {
            FilePictureStream stream(file.Reference());
            FailFileTransfersAfter(n, 1, EIO);
            const Outcome o = ReadAll(stream);
            FailFileTransfersAfter(0, 0, 0);
            if (o.openError != 0) continue;  // the header's reads
            ASSERT_EQ(o.error, MapSystemErrorCode(SystemErrorFromErrno(EIO))) << l.name << ": failure after " << n;
            failedRows.push_back(std::uint32_t(o.rows.size()));
        }
        EXPECT_EQ(failedRows, want.refillRows) << l.name;
    }
}

// Strips stored one after the other by byte counts short of their rows: a
// row goes on past its strip's count into the bytes that follow, up to the
// end of the range planned, whatever the width of the rows, and those read
// a few at a time among them (short by a whole row, and by half a row: more
// than a narrow row's bytes).
TEST(TiffFileRead, WideRowsOfStripsShortOfTheirRowsReadOnIntoTheBytesAfter) {
    constexpr std::uint32_t kHeight = 28, kRowsPerStrip = 7, kStrips = kHeight / kRowsPerStrip;
    struct Case {
        std::uint32_t width, counted;  // a strip's byte count
    };
    const Case cases[] = {{10000, 60000}, {20000, 120000}, {40000, 260000}, {70000, 420000}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> data;
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            const std::vector<std::uint8_t> row = RowPixels(y, c.width);
            data.insert(data.end(), row.begin(), row.end());
        }
        std::vector<std::uint32_t> offsets(kStrips), counts(kStrips, c.counted);
        for (std::uint32_t k = 0; k < kStrips; ++k) offsets[k] = kFirstStrip + k * c.counted;
        TiffBuilder b;
        b.Long(256, c.width).Long(257, kHeight).Short(258, 8).Short(262, 1).Long(278, kRowsPerStrip);
        b.Add(273, 4, offsets).Add(279, 4, counts);
        b.Data(kFirstStrip, data);
        const std::vector<std::uint8_t> bytes = b.Build();
        MemoryPictureStream memory(bytes.data(), bytes.size());
        const Outcome o = ReadAll(memory);
        ASSERT_EQ(o.openError, 0) << c.width;
        // The last strip's last row begins past the end of the range.
        EXPECT_EQ(o.error, kErrorEndOfFile) << c.width;
        ASSERT_EQ(o.rows.size(), kHeight - 1) << c.width;
        for (std::uint32_t y = 0; y + 1 < kHeight; ++y) {
            const std::size_t at = offsets[y / kRowsPerStrip] + std::size_t(y % kRowsPerStrip) * c.width;
            ASSERT_TRUE(std::equal(o.rows[y].begin(), o.rows[y].end(), bytes.begin() + std::ptrdiff_t(at)))
                << c.width << " row " << y;
        }
    }
}

// A picture larger than one window is read through one window after
// another, the way its strips are stored: the same rows and reads as from
// memory, in file order and from the last strip up. Rows are compared by a
// hash of them all, to keep the test's memory small.
TEST(TiffFileRead, APictureLargerThanAWindowReadsAsFromMemory) {
    const std::uint32_t height = 72000, rowsPerStrip = 100;  // 72 MB of strips
    const std::uint32_t first = 16384;  // past the tags' arrays
    for (const bool fromTheLast : {false, true}) {
        const std::uint32_t strips = height / rowsPerStrip;
        std::vector<std::uint32_t> offsets(strips), counts(strips, rowsPerStrip * kWidth);
        for (std::uint32_t i = 0; i < strips; ++i)
            offsets[i] = first + (fromTheLast ? strips - 1 - i : i) * rowsPerStrip * kWidth;
        TiffBuilder b;
        b.Long(256, kWidth).Long(257, height).Short(258, 8).Short(262, 1).Long(278, rowsPerStrip);
        b.Add(273, 4, offsets).Add(279, 4, counts);
        for (std::uint32_t i = 0; i < strips; ++i) {
            std::vector<std::uint8_t> strip;
            for (std::uint32_t y = i * rowsPerStrip; y < (i + 1) * rowsPerStrip; ++y) {
                const std::vector<std::uint8_t> row = RowPixels(y);
                strip.insert(strip.end(), row.begin(), row.end());
            }
            b.Data(offsets[i], strip);
        }
        const std::vector<std::uint8_t> bytes = b.Build();
        struct Read {
            std::int16_t error = 0;
            std::uint32_t rows = 0;
            std::uint64_t hash = 14695981039346656037u;
            std::int32_t reads = 0;
        };
        auto readAll = [](PictureStream& stream) {
            Read out;
            if ((out.error = ReadRasterPicture(stream, 0, 0, kPictureTypeTiff)) != 0) return out;
            ResetRasterStrips();
            std::vector<std::uint8_t> row(kWidth + 16);
            for (; out.rows < height; ++out.rows) {
                if ((out.error = ReadRasterFileRow(row.data(), true)) != 0) break;
                for (std::uint32_t x = 0; x < kWidth; ++x) out.hash = (out.hash ^ row[x]) * 1099511628211u;
            }
            out.reads = RasterFileReadCount();
            EndRasterRead();
            return out;
        };
        MemoryPictureStream memory(bytes.data(), bytes.size());
        const Read want = readAll(memory);
        ASSERT_EQ(want.error, 0);
        PictureFile file("large.tif", bytes);
        ASSERT_TRUE(file.Opened());
        FilePictureStream stream(file.Reference());
        const Read got = readAll(stream);
        EXPECT_EQ(got.error, 0) << fromTheLast;
        EXPECT_EQ(got.rows, height) << fromTheLast;
        EXPECT_EQ(got.hash, want.hash) << fromTheLast;
        EXPECT_EQ(got.reads, want.reads) << fromTheLast;
    }
}

// Strips that run past the end of a short file: the same rows, then the
// same error, as from memory.
TEST(TiffFileRead, AFileShorterThanItsStripsGivesTheEndOfTheFile) {
    SmallBuffer small;
    std::vector<std::uint8_t> bytes = Picture({"contiguous", 400, 10, 0, false, false});
    bytes.resize(kFirstStrip + 250 * kWidth + 300);
    MemoryPictureStream memory(bytes.data(), bytes.size());
    const Outcome want = ReadAll(memory);
    ASSERT_EQ(want.error, kErrorEndOfFile);
    PictureFile file("short.tif", bytes);
    ASSERT_TRUE(file.Opened());
    FilePictureStream stream(file.Reference());
    const Outcome got = ReadAll(stream);
    EXPECT_EQ(got.error, kErrorEndOfFile);
    EXPECT_EQ(got.rows.size(), want.rows.size());
    EXPECT_TRUE(got.rows == want.rows);
}

// Cut short while its pages are mapped, the file would make the next row
// fault with a bus error and end the program; the row gives the end of the
// file instead, as do the rows after it, and the rows before are intact.
TEST(TiffFileRead, AFileCutShortWhileMappedEndsTheReadAndNotTheProgram) {
    SmallBuffer small;
    const Layout l{"contiguous", 400, 10, 0, false, false};
    PictureFile file("cut.tif", Picture(l));
    ASSERT_TRUE(file.Opened());
    FilePictureStream stream(file.Reference());
    ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kPictureTypeTiff), 0);
    ResetRasterStrips();
    std::vector<std::uint8_t> row(kWidth + 16);
    for (std::uint32_t y = 0; y < 50; ++y) {
        ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << y;
        ASSERT_TRUE(std::equal(row.begin(), row.begin() + kWidth, RowPixels(y).begin())) << y;
    }
    ASSERT_TRUE(Mapped(file.Path()));
    // The 50 rows read lie in the buffer-full of rows 0 to 59; the cut is
    // at the page boundary inside row 53.
    const long page = sysconf(_SC_PAGESIZE);
    const off_t cut = off_t(kFirstStrip + 54 * kWidth) / page * page;
    ASSERT_GT(cut, off_t(kFirstStrip + 50 * kWidth));
    ASSERT_EQ(truncate(file.Path().c_str(), cut), 0);
    std::uint32_t y = 50;
    std::int16_t error = 0;
    for (; y < l.height && error == 0; ++y) {
        error = ReadRasterFileRow(row.data(), true);
        if (error == 0) {
            EXPECT_TRUE(std::equal(row.begin(), row.begin() + kWidth, RowPixels(y).begin())) << y;
        }
    }
    EXPECT_EQ(error, kErrorEndOfFile);
    EXPECT_EQ(y - 1, std::uint32_t(cut - kFirstStrip) / kWidth) << "the row that crosses the cut";
    EXPECT_NE(ReadRasterFileRow(row.data(), true), 0) << "the rows after the cut";
    EndRasterRead();
}

// Cut inside a page, the file keeps that page mapped with zeros past its new
// end, and no bus error tells of it: no row comes back with those zeros. A
// cut ahead of the rows read ends the read at the row that crosses it, in
// file order and from the last strip up; bytes of the file's last page,
// read before the cut, stand as read.
TEST(TiffFileRead, AFileCutInsideAPageWhileMappedGivesNoRowOfZeros) {
    const std::int64_t page = sysconf(_SC_PAGESIZE);
    const std::int64_t end = kFirstStrip + 400 * kWidth;
    struct Case {
        const char* name;
        Layout layout;
        std::uint32_t rowsBefore;  // rows read before the cut
        std::int64_t cut;
        std::int64_t crossing;     // the row that crosses the cut, -1: not asked
    };
    const Layout inOrder{"contiguous", 400, 10, 0, false, false};
    const Layout fromTheLast{"strips from the last", 400, 10, 0, true, false};
    const std::int64_t ahead = 14 * page + page / 2, below = 2 * page + page / 2;
    const std::int64_t inLastPage = end / page * page + (end % page) / 2;
    const Case cases[] = {
        {"ahead, in file order", inOrder, 50, ahead, (ahead - kFirstStrip) / kWidth},
        {"ahead, from the last", fromTheLast, 391, below, 390 + (below - kFirstStrip) / kWidth},
        {"in the file's last page", inOrder, std::uint32_t((end / page * page - kFirstStrip) / kWidth), inLastPage, -1},
    };
    for (const Case& c : cases) {
        SmallBuffer small;
        PictureFile file("cut-in-page.tif", Picture(c.layout));
        ASSERT_TRUE(file.Opened());
        FilePictureStream stream(file.Reference());
        ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kPictureTypeTiff), 0);
        ResetRasterStrips();
        std::vector<std::uint8_t> row(kWidth + 16);
        std::uint32_t y = 0;
        for (; y < c.rowsBefore; ++y) ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << c.name << y;
        ASSERT_TRUE(Mapped(file.Path())) << c.name;
        ASSERT_EQ(truncate(file.Path().c_str(), off_t(c.cut)), 0);
        std::int16_t error = 0;
        bool rowsTrue = true;
        for (; y < c.layout.height && rowsTrue; ++y) {
            if ((error = ReadRasterFileRow(row.data(), true)) != 0) break;
            rowsTrue = std::equal(row.begin(), row.begin() + kWidth, RowPixels(y).begin());
            EXPECT_TRUE(rowsTrue) << c.name << " row " << y;
        }
        if (c.crossing >= 0) {
            EXPECT_EQ(error, kErrorEndOfFile) << c.name;
            EXPECT_EQ(y, std::uint32_t(c.crossing)) << c.name << ": the row that crosses the cut";
        } else if (error != 0) {
            EXPECT_EQ(error, kErrorEndOfFile) << c.name;
        }
        EndRasterRead();
    }
}

// Where the process maps a byte of a file: the address, null if unmapped.
std::uint8_t* MappedAddress(const std::string& path, std::int64_t offset) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.size() < path.size() || line.compare(line.size() - path.size(), path.size(), path) != 0) continue;
        unsigned long long from = 0, to = 0, at = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx %*s %llx", &from, &to, &at) != 3) continue;
        if (std::uint64_t(offset) >= at && std::uint64_t(offset) - at < to - from) {
            return reinterpret_cast<std::uint8_t*>(from + (std::uint64_t(offset) - at));
        }
    }
    return nullptr;
}

// Puts in place of the mapped page of a file that holds an offset one that
// faults with a bus error, as a page the disk fails to read does: a page of
// an empty memory file.
bool MakePageUnreadable(const std::string& path, std::int64_t offset) {
    const long page = sysconf(_SC_PAGESIZE);
    std::uint8_t* at = MappedAddress(path, offset / page * page);
    if (!at) return false;
    const int handle = memfd_create("unreadable", MFD_CLOEXEC);
    if (handle < 0) return false;
    const bool made = mmap(at, std::size_t(page), PROT_READ, MAP_SHARED | MAP_FIXED, handle, 0) != MAP_FAILED;
    close(handle);
    return made;
}

// What a read of a file gives when the disk fails it.
std::int16_t FailingReadError() {
    PictureFile file("failing-read.bin", std::vector<std::uint8_t>(64, 1));
    std::uint8_t bytes[64];
    std::int32_t count = 64;
    FailFileTransfersAfter(0, 1, EIO);
    const std::int16_t error = ReadFromFile(file.Reference(), &count, bytes);
    FailFileTransfersAfter(0, 0, 0);
    return error;
}

// A page of the window that faults while the file still reaches it is an
// I/O error of the disk, not the end of the file: the row that runs into
// it gives what a failed read of the file gives. Cut short there too, the
// file gives the end of the file. Found by the check ahead of the rows,
// before any row took its bytes, the page is read from the file instead.
TEST(TiffFileRead, APageThatCannotBeReadWhileTheFileHoldsItIsAnIOError) {
    const std::int64_t page = sysconf(_SC_PAGESIZE);
    const std::int64_t broken = 14 * page;  // inside row 53
    const std::uint32_t crossing = std::uint32_t((broken - kFirstStrip) / kWidth);
    struct Case {
        const char* name;
        std::uint32_t rowsBefore;  // rows read before the page fails
        bool cut;                  // the file is cut short at the page too
        std::int16_t error;
        std::uint32_t errorRow;
    };
    const std::int16_t ioError = FailingReadError();
    ASSERT_NE(ioError, 0);
    ASSERT_NE(ioError, kErrorEndOfFile);
    const Case cases[] = {
        {"a row runs into it", crossing, false, ioError, crossing},
        {"the file cut short there", crossing, true, kErrorEndOfFile, crossing},
        {"found ahead of the rows", crossing - 4, false, 0, 400},
    };
    for (const Case& c : cases) {
        SmallBuffer small;
        PictureFile file("unreadable.tif", Picture({"contiguous", 400, 10, 0, false, false}));
        ASSERT_TRUE(file.Opened());
        FilePictureStream stream(file.Reference());
        ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kPictureTypeTiff), 0);
        ResetRasterStrips();
        std::vector<std::uint8_t> row(kWidth + 16);
        std::uint32_t y = 0;
        for (; y < c.rowsBefore; ++y) ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << c.name << y;
        ASSERT_TRUE(MakePageUnreadable(file.Path(), broken)) << c.name;
        if (c.cut) {
            ASSERT_EQ(truncate(file.Path().c_str(), off_t(broken)), 0);
        }
        std::int16_t error = 0;
        for (; y < 400; ++y) {
            if ((error = ReadRasterFileRow(row.data(), true)) != 0) break;
            ASSERT_TRUE(std::equal(row.begin(), row.begin() + kWidth, RowPixels(y).begin())) << c.name << " row " << y;
        }
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(y, c.errorRow) << c.name;
        EndRasterRead();
    }
}

// A row longer than a page that runs into a page that cannot be read and
// then past the end of the buffer-full: the refill does not read the rest
// of the row from the file as if the bytes before were sound.
TEST(TiffFileRead, AnIOErrorBeforeARefillInsideARowEndsThatRow) {
    constexpr std::uint32_t width = 5000, height = 100;
    auto pixels = [](std::uint32_t y) {
        std::vector<std::uint8_t> row(width);
        for (std::uint32_t x = 0; x < width; ++x) row[x] = std::uint8_t(x * 7 + y * 13 + 1);
        return row;
    };
    std::vector<std::uint8_t> strip;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::vector<std::uint8_t> row = pixels(y);
        strip.insert(strip.end(), row.begin(), row.end());
    }
    TiffBuilder b;
    b.Long(256, width).Long(257, height).Short(258, 8).Short(262, 1).Long(278, height);
    b.Add(273, 4, {kFirstStrip}).Add(279, 4, {std::uint32_t(strip.size())});
    b.Data(kFirstStrip, strip);
    SmallBuffer small;
    const std::int64_t page = sysconf(_SC_PAGESIZE);
    const std::int64_t refillEnd = kFirstStrip + 0x10000;  // the first buffer-full's end
    ASSERT_EQ(refillEnd % page, 0);
    const std::uint32_t spanning = std::uint32_t((refillEnd - kFirstStrip) / width);
    ASSERT_GT(kFirstStrip + spanning * width, refillEnd - page) << "the row starts in the page before the refill's end";
    PictureFile file("wide.tif", b.Build());
    ASSERT_TRUE(file.Opened());
    FilePictureStream stream(file.Reference());
    ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kPictureTypeTiff), 0);
    ResetRasterStrips();
    std::vector<std::uint8_t> row(width + 16);
    for (std::uint32_t y = 0; y < spanning; ++y) {
        ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << y;
        ASSERT_TRUE(std::equal(row.begin(), row.begin() + width, pixels(y).begin())) << y;
    }
    ASSERT_TRUE(MakePageUnreadable(file.Path(), refillEnd - page));
    EXPECT_EQ(ReadRasterFileRow(row.data(), true), FailingReadError());
    EndRasterRead();
}

// A refill taken from the window stands for a read of the file: a failure
// the file layer's test hook makes at the n-th read ends the read at the
// row of the n-th refill, as it would with copies.
TEST(TiffFileRead, EveryRefillFromTheWindowCanFailLikeARead) {
    SmallBuffer small;
    PictureFile file("failing.tif", Picture({"contiguous", 400, 10, 0, false, false}));
    ASSERT_TRUE(file.Opened());
    std::vector<std::uint32_t> refillRows;
    {
        FilePictureStream stream(file.Reference());
        const Outcome o = ReadAll(stream);
        ASSERT_EQ(o.error, 0);
        refillRows = o.refillRows;
        ASSERT_GT(refillRows.size(), 3u);
    }
    std::vector<std::uint32_t> failedRows;
    for (int n = 0; n < 40 && failedRows.size() < refillRows.size(); ++n) {
        FilePictureStream stream(file.Reference());
        FailFileTransfersAfter(n, 1, EIO);
        const Outcome o = ReadAll(stream);
        FailFileTransfersAfter(0, 0, 0);
        if (o.openError != 0) continue;  // the header's reads
        ASSERT_NE(o.error, 0) << "failure after " << n << " reads";
        failedRows.push_back(std::uint32_t(o.rows.size()));
    }
    EXPECT_EQ(failedRows, refillRows);
}

// A handler of the test's own that puts a zero page where a bus error
// struck, and counts the errors it saw.
volatile std::sig_atomic_t gBusErrorsSeen = 0;
void CountBusError(int, siginfo_t* info, void*) {
    gBusErrorsSeen = gBusErrorsSeen + 1;
    const long page = sysconf(_SC_PAGESIZE);
    void* at = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(info->si_addr) & ~std::uintptr_t(page - 1));
    mmap(at, std::size_t(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
}

// While a picture's window is mapped, a bus error elsewhere (a mapping of
// another file cut short) still reaches the handler that was there before;
// once the read is released that handler is back in place.
TEST(TiffFileRead, BusErrorsOutsideTheWindowGoToTheHandlerBefore) {
    struct sigaction mine {}, before {};
    mine.sa_sigaction = CountBusError;
    mine.sa_flags = SA_SIGINFO;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGBUS, &mine, &before), 0);
    gBusErrorsSeen = 0;
    SmallBuffer small;
    PictureFile file("window.tif", Picture({"contiguous", 400, 10, 0, false, false}));
    PictureFile other("other.bin", std::vector<std::uint8_t>(1 << 16, 5));
    ASSERT_TRUE(file.Opened());
    FilePictureStream stream(file.Reference());
    ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kPictureTypeTiff), 0);
    ResetRasterStrips();
    std::vector<std::uint8_t> row(kWidth + 16);
    ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0);
    ASSERT_TRUE(Mapped(file.Path()));
    const int handle = open(other.Path().c_str(), O_RDONLY);
    ASSERT_GE(handle, 0);
    void* bytes = mmap(nullptr, 1 << 16, PROT_READ, MAP_PRIVATE, handle, 0);
    ASSERT_NE(bytes, MAP_FAILED);
    ASSERT_EQ(truncate(other.Path().c_str(), 0), 0);
    EXPECT_EQ(static_cast<volatile const std::uint8_t*>(bytes)[40000], 0);
    EXPECT_EQ(gBusErrorsSeen, 1);
    // The picture reads on.
    for (std::uint32_t y = 1; y < 400; ++y) ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << y;
    EndRasterRead();
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGBUS, &before, &now), 0);
    EXPECT_TRUE((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == CountBusError);
    munmap(bytes, 1 << 16);
    close(handle);
}

// A bus error while a window is mapped, with the action that was there
// before ours: one of the system's own ends the program with that signal,
// whether it came from a fault elsewhere or was sent; one that ignores it
// keeps ignoring a sent one. The action is as a program may have set it,
// the flag of a handler with details among them.
struct ActionBefore {
    const char* name;
    int flags;
    void (*action)(int);
    bool sent;  // raised, not a fault
    int killedBy;  // 0: the program goes on
};

// In a child process: the picture opened and its first row read, through
// a reference of the child's own.
bool StartReading(const std::string& picture) {
    FileSpec where{};
    MakeFileSpec(0, 0, picture.c_str(), &where);
    std::int16_t reference = 0;
    if (OpenFileReference(where.volume, where.directoryId, where.name, kPermissionRead, &reference) != kFileOk) return false;
    static FilePictureStream* stream = nullptr;
    delete stream;
    stream = new FilePictureStream(reference);
    std::vector<std::uint8_t> row(kWidth + 16);
    if (ReadRasterPicture(*stream, 0, 0, kPictureTypeTiff) != 0) return false;
    ResetRasterStrips();
    return ReadRasterFileRow(row.data(), true) == 0 && std::equal(row.begin(), row.begin() + kWidth, RowPixels(0).begin());
}

// A bus error from a mapping of another file cut short.
void FaultElsewhere(const std::string& other) {
    const int handle = open(other.c_str(), O_RDONLY);
    void* bytes = mmap(nullptr, 1 << 16, PROT_READ, MAP_PRIVATE, handle, 0);
    if (handle < 0 || bytes == MAP_FAILED || truncate(other.c_str(), 0) != 0) _exit(7);
    (void)static_cast<volatile const std::uint8_t*>(bytes)[40000];
}

void BusErrorWhileMapped(const ActionBefore& before, const std::string& picture, const std::string& other) {
    // A handler that returned to the fault for ever would hang the test.
    alarm(5);
    struct sigaction action {};
    action.sa_handler = before.action;
    action.sa_flags = before.flags;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, nullptr) != 0) _exit(3);
    if (!StartReading(picture) || !Mapped(picture)) _exit(4);
    if (before.sent) raise(SIGBUS);
    else FaultElsewhere(other);
    _exit(0);
}

TEST(TiffFileRead, ABusErrorOutsideTheWindowEndsTheProgramAsBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ActionBefore cases[] = {
        {"default, a fault", 0, SIG_DFL, false, SIGBUS},
        {"default, sent", 0, SIG_DFL, true, SIGBUS},
        {"default with the details flag, a fault", SA_SIGINFO, SIG_DFL, false, SIGBUS},
        {"default with the details flag, sent", SA_SIGINFO, SIG_DFL, true, SIGBUS},
        {"ignored with the details flag, a fault", SA_SIGINFO, SIG_IGN, false, SIGBUS},
        {"ignored, sent", 0, SIG_IGN, true, 0},
    };
    SmallBuffer small;
    for (const ActionBefore& c : cases) {
        PictureFile file("dying.tif", Picture({"contiguous", 400, 10, 0, false, false}));
        PictureFile other("dying.bin", std::vector<std::uint8_t>(1 << 16, 5));
        if (c.killedBy != 0) {
            EXPECT_EXIT(BusErrorWhileMapped(c, file.Path(), other.Path()), testing::KilledBySignal(c.killedBy), "")
                << c.name;
        } else {
            EXPECT_EXIT(BusErrorWhileMapped(c, file.Path(), other.Path()), testing::ExitedWithCode(0), "") << c.name;
        }
    }
}

// A handler put in after ours that hands the signals it does not take to
// the one it found, ours, as a crash reporter would.
struct sigaction gFoundBefore {};
void HandToTheOneFound(int signal, siginfo_t* info, void* context) {
    if (gFoundBefore.sa_handler == SIG_DFL || gFoundBefore.sa_handler == SIG_IGN) {
        sigaction(SIGBUS, &gFoundBefore, nullptr);
        return;
    }
    if (gFoundBefore.sa_flags & SA_SIGINFO) gFoundBefore.sa_sigaction(signal, info, context);
    else gFoundBefore.sa_handler(signal);
}

// Such a handler stays when the window goes, and still calls ours: the
// next picture is not mapped under it (ours over it would call it back
// without end), it reads from the file, and a bus error elsewhere ends the
// program with that signal.
TEST(TiffFileRead, AHandlerPutInAfterOursKeepsItsPlace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SmallBuffer small;
    PictureFile file("chained.tif", Picture({"contiguous", 400, 10, 0, false, false}));
    PictureFile other("chained.bin", std::vector<std::uint8_t>(1 << 16, 5));
    EXPECT_EXIT(
        {
            alarm(5);
            signal(SIGBUS, SIG_DFL);
            if (!StartReading(file.Path()) || !Mapped(file.Path())) _exit(3);
            struct sigaction chained {};
            chained.sa_sigaction = HandToTheOneFound;
            chained.sa_flags = SA_SIGINFO;
            sigemptyset(&chained.sa_mask);
            if (sigaction(SIGBUS, &chained, &gFoundBefore) != 0) _exit(4);
            EndRasterRead();
            if (!StartReading(file.Path())) _exit(5);
            if (Mapped(file.Path())) _exit(6);
            std::vector<std::uint8_t> row(kWidth + 16);
            for (std::uint32_t y = 1; y < 400; ++y)
                if (ReadRasterFileRow(row.data(), true) != 0 ||
                    !std::equal(row.begin(), row.begin() + kWidth, RowPixels(y).begin()))
                    _exit(7);
            FaultElsewhere(other.Path());
            _exit(0);
        },
        testing::KilledBySignal(SIGBUS), "");
}

}  // namespace

// A child forked while a window is mapped has no copy of the thread that
// maps its pages in: it lets the read go and reads through a window of its
// own, starting no thread, and the parent's read goes on.
TEST(TiffFileRead, AChildForkedWhileAWindowIsMappedReadsThroughItsOwn) {
    SmallBuffer small;
    PictureFile file("forked.tif", Picture({"contiguous", 400, 10, 0, false, false}));
    ASSERT_TRUE(file.Opened());
    FilePictureStream stream(file.Reference());
    ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kPictureTypeTiff), 0);
    ResetRasterStrips();
    std::vector<std::uint8_t> row(kWidth + 16);
    ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0);
    ASSERT_TRUE(Mapped(file.Path()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A wait on the parent's thread would hang the child (the time is
        // ample for a slow machine or a run under valgrind).
        alarm(30);
        EndRasterRead();
        const bool read = StartReading(file.Path()) && Mapped(file.Path());
        std::size_t threads = 0;
        for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
        EndRasterRead();
        _exit(!read ? 1 : threads != 1 ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (std::uint32_t y = 1; y < 400; ++y) {
        ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << y;
        ASSERT_TRUE(std::equal(row.begin(), row.begin() + kWidth, RowPixels(y).begin())) << y;
    }
    EndRasterRead();
}
