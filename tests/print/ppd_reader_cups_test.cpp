// The PPD reader beside libcups on the installed printer packages' PPD files
// that cupstestppd passes: page sizes with their imageable areas and paper
// dimensions, the custom size's maxima, ColorDevice and DefaultResolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "print/ppd_reader.h"
#include "print/printer_description.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace fs = std::filesystem;

namespace {

template <typename T>
const T* Field(Handle record, std::uint32_t selector) {
    const std::int32_t offset = GetPrinterDescriptionField(record, selector, nullptr);
    return offset ? reinterpret_cast<const T*>(DerefHandleAs<std::uint8_t>(record) + offset) : nullptr;
}

int Resolution(const char* text) {
    int x = 0, y = 0;
    if (std::sscanf(text, "%dx%d", &x, &y) < 2) y = 0;
    return std::max(x, y);
}

TEST(PpdReaderBesideCups, AgreesOnFilesCupsAccepts) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    // VENNAR_PPD_CORPUS names another folder to read instead (a corpus of
    // printer packages' descriptions unpacked beside the installed ones).
    std::vector<std::string> roots = {"/usr/share/ppd", "/usr/share/cups/model", "/usr/share/ghostscript"};
    if (const char* corpus = std::getenv("VENNAR_PPD_CORPUS")) roots = {corpus};
    std::vector<fs::path> files;
    for (const std::string& root : roots) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error))
            if (it->is_regular_file() && strcasecmp(it->path().extension().c_str(), ".ppd") == 0) files.push_back(it->path());
    }
    if (files.empty()) GTEST_SKIP() << "no PPD files installed";
    int compared = 0, refused = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        // Every file gives a record or a code, and never both.
        {
            PpdReadResult any;
            const std::int16_t code = ReadPpdFileAtPath(file.string(), any, nullptr);
            EXPECT_EQ(code == kPpdOk, any.record != kNoHandle) << "code " << code;
            if (code != kPpdOk) {
                ++refused;
                std::printf("code %d: %s\n", code, file.c_str());
            }
            PoolDispose(any.record);
        }
        const std::string check = "cupstestppd -q '" + file.string() + "' >/dev/null 2>&1";
        if (std::system(check.c_str()) != 0) continue;
        ppd_file_t* ppd = ppdOpenFile(file.c_str());
        if (!ppd) continue;
        PpdReadResult result;
        if (ReadPpdFileAtPath(file.string(), result, nullptr) != kPpdOk) {
            ADD_FAILURE() << "a file cupstestppd passes is refused";
            ppdClose(ppd);
            continue;
        }
        ++compared;
        const auto* device = Field<DescriptionDevice>(result.record, kSelectDevice);
        EXPECT_EQ(device->colourKind != kColourKindBlackWhite, ppd->color_device != 0);
        if (ppd_attr_t* attr = ppdFindAttr(ppd, "DefaultResolution", nullptr); attr && attr->value) {
            EXPECT_EQ(device->resolution, Resolution(attr->value));
        }
        int unmatched = 0;
        for (std::uint32_t n = 0; const auto* size = Field<DescriptionPageSize>(result.record, kSelectPageSize + n); ++n) {
            bool found = false;
            for (int i = 0; i < ppd->num_sizes && !found; ++i) {
                const ppd_size_t& s = ppd->sizes[i];
                found = std::lround(s.width - s.left) == size->paper[2] && std::lround(s.top) == size->paper[3] &&
                        std::lround(s.right - s.left) == size->imageable[2] && std::lround(s.top - s.bottom) == size->imageable[3];
            }
            if (!found) ++unmatched;
        }
        EXPECT_EQ(unmatched, 0);
        const auto* setup = Field<DescriptionPageSetup>(result.record, kSelectPageSetup);
        if (setup->customSize) {
            EXPECT_TRUE(ppd->variable_sizes);
            if (setup->parameters[kCustomWidth].maximum) {
                EXPECT_EQ(std::lround(ppd->custom_max[0]), std::lround(setup->parameters[kCustomWidth].maximum / 65536.0));
            }
            if (setup->parameters[kCustomHeight].maximum) {
                EXPECT_EQ(std::lround(ppd->custom_max[1]), std::lround(setup->parameters[kCustomHeight].maximum / 65536.0));
            }
            // The five parameters: operand order and range, in points (or
            // whole numbers for the orientation).
            ppd_coption_t* custom = ppdFindCustomOption(ppd, "PageSize");
            ASSERT_NE(custom, nullptr);
            const char* names[] = {"Width", "Height", "WidthOffset", "HeightOffset", "Orientation"};
            for (int i = 0; i < 5; ++i) {
                SCOPED_TRACE(names[i]);
                const ppd_cparam_t* param = ppdFindCustomParam(custom, names[i]);
                const CustomSizeParameter& ours = setup->parameters[i];
                if (!param) {
                    // No parameter lines: the usual order, no limits.
                    EXPECT_EQ(ppdFindCustomParam(custom, names[0]), nullptr);
                    // The record is packed: values, not references to its fields.
                    EXPECT_EQ(+ours.order, i + 1);
                    EXPECT_EQ(+ours.minimum, 0);
                    EXPECT_EQ(+ours.maximum, 0);
                    continue;
                }
                EXPECT_EQ(+ours.order, param->order);
                const bool points = param->type == PPD_CUSTOM_POINTS;
                const double low = points ? param->minimum.custom_points : param->minimum.custom_int;
                const double high = points ? param->maximum.custom_points : param->maximum.custom_int;
                // A value beyond a Fixed's range (100,000 points, say) is not kept.
                if (std::fabs(low) < 32768) { EXPECT_EQ(std::lround(ours.minimum / 65536.0), std::lround(low)); }
                if (std::fabs(high) < 32768) { EXPECT_EQ(std::lround(ours.maximum / 65536.0), std::lround(high)); }
            }
        }
        PoolDispose(result.record);
        ppdClose(ppd);
    }
    EXPECT_GT(compared, 0);
    std::printf("%zu files read, %d refused with a code, %d compared with libcups\n", files.size(), refused, compared);
}

}  // namespace

#pragma GCC diagnostic pop
