// The few entries of a PPD file that the printer contexts answer from: page
// sizes with their imageable areas, input slots, resolution, colour and the
// resident fonts. Not a general PPD reader (the printing subsystem has its
// own); unknown or malformed lines are skipped.
#pragma once

#include <string>
#include <vector>

namespace sys {

struct PpdPageSize {
    std::string name;
    double width = 0, height = 0;                        // points
    double left = 0, bottom = 0, right = 0, top = 0;     // imageable area, points from the lower left
    bool hasImageableArea = false;  // an area given the right way round
};

struct PpdSummary {
    std::vector<PpdPageSize> pageSizes;
    std::string defaultPageSize;
    std::vector<std::string> inputSlots;     // option keywords, in file order
    std::vector<std::string> inputSlotTexts; // their translations ("Tray 1")
    std::string defaultInputSlot;
    int resolution = 0;                      // dots per inch, 0 when not given
    bool colorDevice = false;
    std::vector<std::string> fonts;          // resident fonts
    // False when the queue has filters and none of them starts from
    // PostScript ("*cupsFilter: "application/vnd.cups-raster 0 ...""): a
    // printer driven with raster pages.
    bool postScript = true;
    const PpdPageSize* FindPageSize(const std::string& name) const;
};

bool ParsePpd(const std::string& text, PpdSummary& summary);
// Also reads the files that "*Include" names in the file's own folder.
bool ReadPpdFile(const std::string& path, PpdSummary& summary);
// The "*FileVersion" of a PPD file as up to four numbers ("1.1" gives 1, 1,
// 0, 0); false when the file is no PPD or gives no version.
bool ReadPpdFileVersion(const std::string& path, unsigned version[4]);

}  // namespace sys
