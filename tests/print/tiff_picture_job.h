// Pictures linked to TIFF files written for a test, printed on a page of
// a PostScript job that Ghostscript runs.
#pragma once

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "colour/default_colours.h"
#include "model/item_services.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "pictures/picture_import.h"
#include "tests/model/item_document_test.h"
#include "tests/pictures/tiff_builder.h"
#include "tests/print/ps_job_fixture.h"

namespace tiffjob {

// An uncompressed TIFF of mid-grey samples in one strip, min-is-black
// unless it is bilevel; the extra entries are added as they are.
inline std::vector<std::uint8_t> GreyTiff(int w, int h, int samples, int bits,
                                   const std::vector<TiffBuilder::Entry>& extra = {}) {
    const int rowBytes = (w * samples * bits + 7) / 8;
    std::vector<std::uint8_t> pixels(std::size_t(rowBytes) * h, 0x80);
    TiffBuilder b;
    b.Long(256, std::uint32_t(w)).Long(257, std::uint32_t(h)).Short(259, 1);
    b.Short(262, bits == 1 ? 0 : samples == 3 ? 2 : 1);
    if (samples == 3) b.Add(258, 3, {std::uint32_t(bits), std::uint32_t(bits), std::uint32_t(bits)});
    else b.Short(258, std::uint32_t(bits));
    b.Short(277, std::uint32_t(samples)).Long(278, std::uint32_t(h)).Long(273, 8192);
    b.Long(279, std::uint32_t(pixels.size()));
    b.Add(282, 5, {144, 1}).Add(283, 5, {144, 1}).Short(296, 2);
    for (const TiffBuilder::Entry& e : extra) b.Add(e.tag, e.type, e.values);
    b.Data(8192, pixels);
    return b.Build();
}

inline TiffBuilder::Entry AsciiEntry(std::uint16_t tag, const std::string& text) {
    TiffBuilder::Entry e{tag, 2, {}};
    for (const char c : text) e.values.push_back(std::uint8_t(c));
    e.values.push_back(0);
    return e;
}

// A 24-bit DIB of black pixels: the preview kept in the document.
inline std::vector<std::uint8_t> BlackDib(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    return dib;
}

class TiffPictureJob : public psjob::PsJobOn<ItemDocumentTest> {
protected:
    void SetUp() override {
        psjob::PsJobOn<ItemDocumentTest>::SetUp();
        InstallPictureDisplay();
        if (CurrentDocument->colorList == kNoHandle) CurrentDocument->colorList = NewDocumentColorList();
        folder_ = std::string(VENNAR_TEST_OUTPUT_DIR) + "/tiff_pictures_" + std::to_string(getpid());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        psjob::PsJobOn<ItemDocumentTest>::TearDown();
    }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // A 100 x 100 pt box at (10, 10) linked to a TIFF file of the colour
    // class, its preview laid over the box's inside.
    PictureBoxRecord* TiffBox(const std::string& path, std::uint8_t colourClass) {
        auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(110), Pt(110)}));
        const std::vector<std::uint8_t> dib = BlackDib(100, 100);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeTiff;
        head.boundsBottom = IntToFixed(100);
        head.boundsRight = IntToFixed(100);
        box->pictureRecord = NewPictureFileRecord(head, path.c_str());
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        box->pictureContentType = colourClass;
        box->flags |= 0x0001;  // no background
        return box;
    }
    // Prints the box on a page; Ghostscript must run the job.
    std::string Print(ItemRecord* box) {
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        std::string job = Take();
        if (psjob::HaveGhostscript()) psjob::ExpectRefereed(job, kWidth, kHeight);
        return job;
    }
    std::string folder_;
};

}  // namespace tiffjob
