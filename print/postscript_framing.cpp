#include "print/postscript_framing.h"
#include "colour/item_trap.h"
#include "print/postscript_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "callbacks/host_options.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "model/page_numbering.h"
#include "pictures/picture_box.h"
#include "pictures/preview_colour.h"
#include "platform/memory.h"
#include "print/plates.h"
#include "print/postscript_drawing.h"
#include "print/postscript_job_header.h"
#include "print/postscript_screens.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "print/printer_description.h"
#include "ui/application_preferences.h"

namespace {

constexpr std::int32_t kFirstFlagsOffset = 0;
constexpr std::int32_t kResolutionOffset = 18;
constexpr std::int32_t kFrequencyOffset = 20;
constexpr std::int32_t kCachedFontOffset = 414;
constexpr std::int32_t kJobFontCountOffset = 426;
constexpr std::int32_t kJobTableOffset = 476;
constexpr std::int32_t kJobCompanionOffset = 480;
constexpr std::int32_t kJobFontsOffset = 484;
constexpr std::int32_t kPaperRectOffset = 560;
constexpr std::uint32_t kLevel2Device = 0x2;
constexpr std::int32_t kJobTableSize = 4096;
constexpr std::int16_t kCallbackOutputEnd = 201;
constexpr std::int16_t kCallbackPageStart = 195;
constexpr std::int16_t kCallbackPageEnd = 196;
// The printer description's code for the start and the end of a page.
constexpr std::int16_t kPageStartCode = 6;
constexpr std::int16_t kPageEndCode = 7;

std::uint8_t* Settings() { return DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()); }
template <typename T>
T Field(std::int32_t offset) {
    T value{};
    if (const std::uint8_t* r = Settings()) std::memcpy(&value, r + offset, sizeof value);
    return value;
}
template <typename T>
void Store(std::int32_t offset, T value) {
    if (std::uint8_t* r = Settings()) std::memcpy(r + offset, &value, sizeof value);
}

// The page rectangle of the page being written; not set between pages.
bool gPageRectSet = false;
std::int16_t gPageRect[4] = {};

void Word(std::int16_t group, std::int16_t index, std::int16_t flags = kPsLineAfter) {
    WritePsOperator(group, index, flags);
}

// Parameter records begin with the dispatcher's two words.
void Callback(std::int16_t callback, std::uint32_t first = 0, std::uint32_t second = 0) {
    std::uint32_t record[4] = {0, 0, first, second};
    DispatchModuleCallback(kTargetEveryone, callback, record);
}

void FreeField(std::int32_t offset) {
    const Handle h = Field<Handle>(offset);
    if (h != kNoHandle) FreeHandle(h);
    Store<Handle>(offset, kNoHandle);
}

bool Separating() { return GetPsOutputFlags() & kPsOutputSeparations; }
bool CompositeColour() { return Field<std::uint32_t>(kFirstFlagsOffset) & 1; }

// A black-and-white or grey picture's own halftone screen: what it sets of
// frequency, angle and spot function (the page's frequency, 45 degrees and
// the dot where it sets only some), and the transfer curve for it.
void WritePictureScreen(const PictureBoxRecord* box, Fixed frequency) {
    std::uint16_t kind = GetPictureColorClass(const_cast<PictureBoxRecord*>(box));
    if (kind == 0) kind = GetDataColorClass(box->content);
    if (kind != 1 && kind != 2) return;
    const std::uint8_t own = box->pictureSettings[picture_fields::kHalftoneFlags];
    if ((own & 7) == 0) return;
    ScreenSpec spec;
    spec.frequency = (own & 1) ? GetPictureField(box, picture_fields::kScreenFrequency) : frequency;
    spec.angle = (own & 2) ? GetPictureField(box, picture_fields::kScreenAngle) : IntToFixed(45);
    if (own & 1) spec.frequencyKind = 2;
    if (own & 2) spec.angleKind = 2;
    if (own & 4) spec.functionKind = SpotFunctionKind(box->pictureSettings[picture_fields::kHalftoneFunction], true);
    const std::int16_t plate = Separating() ? GetColorPrintState().plate : std::int16_t(-1);
    WritePlateScreen(plate, true, spec);
    WriteTransferCurve(spec, false, plate);
}

const char* ProcessPlateName(std::int16_t plate) {
    switch (plate) {
        case 1: return "Black";
        case 5: return "Cyan";
        case 6: return "Magenta";
        case 7: return "Yellow";
        default: return nullptr;
    }
}

constexpr std::size_t kMostPlateNameChars = 100;
constexpr std::int32_t kHalftoningShift = 16;
constexpr std::int32_t kTilingShift = 11;
constexpr std::uint32_t kTilingAutomatic = 2;
constexpr std::uint16_t kPrefersSettingsPageRect = 0x1000;  // bit 4 of byte 27
constexpr std::uint32_t kHalftoningConventional = 0;
constexpr std::uint32_t kHalftoningNamed = 2;

bool IsProcessPlate(std::int16_t plate) { return plate == 1 || plate == 5 || plate == 6 || plate == 7; }

// The process screen a plate takes: cyan 0, magenta 1, yellow 2, black 3;
// a spot plate the one its plate record names.
int PlateScreenIndex(std::int16_t plate) {
    switch (plate) {
        case 5: return 0;
        case 6: return 1;
        case 7: return 2;
        case 1: return 3;
        default: {
            PlateRecord record{};
            return NextPlate(0, plate, 3, &record) >= 0 ? std::min<int>(record.halftone, 3) : 3;
        }
    }
}

// A plate's screen as a spec that sets frequency, angle and dot; a plate
// without a frequency leaves the device's screen.
ScreenSpec SpecOfPlate(const PlateRecord& plate) {
    ScreenSpec spec;
    if (plate.frequency <= 0) return spec;
    spec.frequencyKind = spec.angleKind = 2;
    spec.frequency = plate.frequency;
    spec.angle = plate.angle;
    spec.functionKind = SpotFunctionKind(plate.function, false);
    return spec;
}

}  // namespace

bool PsExportingEps() { return GetOutputToFile(); }

std::int16_t BeginPsOutput() {
    if (!AllocatePsBuffer()) return 0;
    std::uint8_t flags = std::uint8_t(GetPsStreamFlags() & ~kPsStreamRunLength);
    const std::uint32_t format = (GetPsOutputFlags() >> kPsDataFormatShift) & 3;
    if (!PsExportingEps() && format == kPsDataBinary && (Field<std::uint32_t>(kFirstFlagsOffset) & kLevel2Device))
        flags |= kPsStreamRunLength;
    SetPsStreamFlags(flags);
    return 1;
}

void EndPsOutput() {
    FreePsBuffers();
    Callback(kCallbackOutputEnd);
}

std::int16_t BeginPsJob(std::int16_t pageNumber) {
    const Handle table = AllocateHandle(kJobTableSize);
    const Handle companion = AllocateHandle(0);
    if (table == kNoHandle || companion == kNoHandle) {
        if (table != kNoHandle) FreeHandle(table);
        if (companion != kNoHandle) FreeHandle(companion);
        return -108;
    }
    std::memset(DerefHandle(table), 0, kJobTableSize);
    Store<Handle>(kJobTableOffset, table);
    Store<Handle>(kJobCompanionOffset, companion);
    Store<std::int16_t>(kCachedFontOffset, -1);
    Store<std::int16_t>(kCachedFontOffset + 2, -1);
    Store<std::uint32_t>(kCachedFontOffset + 4, 0xFFFF0000u);
    Store<std::uint32_t>(kCachedFontOffset + 8, 0xFFFF0000u);
    Store<std::int16_t>(kJobFontCountOffset, 0);
    ForgetPsPageFonts();
    ForgetResidentPsFonts();
    PsJobHeader(PsExportingEps() ? kPsHeaderProlog | kPsHeaderSetup : kPsHeaderDriverBlock, pageNumber, 0);
    return 0;
}

void EndPsJob() {
    FreeField(kJobTableOffset);
    FreeField(kJobCompanionOffset);
    if (!PsExportingEps()) FreeField(kJobFontsOffset);
}

void BeginPsPage(std::int16_t pageNumber, bool first, const std::int16_t* pageRect) {
    ResetTrapOperatorState();
    const bool printing = !PsExportingEps();
    const std::int16_t plate = GetColorPrintState().plate;
    if (printing && first) PsJobHeader(kPsHeaderProlog | kPsHeaderSetup, 0, 0);
    if (printing) {
        Word(803, 36, kPsSpaceAfter);
        WritePsLine(GetPageNumberText(pageNumber).c_str());
        if (Separating()) {
            if (const char* name = ProcessPlateName(plate)) {
                Word(803, 26, kPsSpaceAfter);
                WritePsLine(name);
            } else if (plate > 0) {
                // A spot plate is named for its colour, in DSC text.
                char name[256] = {};
                GetColorName(GetCurrentColorList(), ColorId(plate), 0, sizeof name, name);
                name[kMostPlateNameChars] = 0;
                if (name[0]) {
                    std::string text;
                    for (const char* c = name; *c; ++c)
                        if (static_cast<unsigned char>(*c) >= 0x20) text += *c == '(' || *c == ')' || *c == '\\' ? std::string("\\") + *c : std::string(1, *c);
                    Word(803, 26, kPsSpaceAfter);
                    WritePsLine(text.find(' ') == std::string::npos && text[0] != '(' ? text.c_str() : ("(" + text + ")").c_str());
                }
            }
        }
    }
    Callback(kCallbackPageStart, std::uint32_t(std::uint16_t(pageNumber)), std::uint32_t(std::uint16_t(plate)));
    if (printing) {
        WritePsText(BuildProcSetName(false, false).c_str());
        Word(801, 10, kPsSpaceBefore | kPsLineAfter);
        Word(800, 99);
        WriteDescriptionCode(kPageStartCode);
    }
    // The stream holds nothing of the last page's state.
    GraphicsPort* port = CurrentPort();
    ResetPsDrawingState(port);
    InvalidatePsColorCache();
    FinishPsOutput();
    Word(801, 83, 0);
    Word(800, 29, kPsSpaceAfter);
    WritePsIntegerPair(port ? port->penSize.v : 1, port ? port->penSize.h : 1);
    Word(800, 107);
    // The settings' page rectangle stands in for the one given when the
    // preferences ask for it, except under automatic tiling.
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    const bool settingsRect = preferences && (preferences->flags26 & kPrefersSettingsPageRect) &&
                              ((GetPsOutputFlags() >> kTilingShift) & 3) != kTilingAutomatic;
    std::int16_t rect[4];
    if (pageRect && !(printing && settingsRect)) std::memcpy(rect, pageRect, sizeof rect);
    else std::memcpy(rect, Settings() + kPaperRectOffset, sizeof rect);
    std::memcpy(gPageRect, rect, sizeof rect);
    gPageRectSet = true;
    if (printing) {
        Word(802, 11, 0);
        WritePsIntegerPair(rect[1], rect[0]);
        WritePsIntegerPair(rect[3], rect[2]);
        Word(800, 90);
        Word(800, 62, kPsSpaceAfter);
        LoadScreenFrequencies(nullptr);
        Word(800, 137);
        Word(800, 61);
    } else {
        Word(800, 78);
        Word(802, 11, 0);
        WritePsIntegerPair(rect[1], rect[0]);
        WritePsIntegerPair(rect[3], rect[2]);
        Word(800, 102);
        // An EPS file holds no "calcbnd": the procedure keeps the clip's
        // bounds for printer marks, and its procedure set goes only to a
        // printer.
        Word(801, 98);
    }
    ForgetPsPageFonts();
}

bool GetPsPageRect(std::int16_t out[4]) {
    if (gPageRectSet) std::memcpy(out, gPageRect, sizeof gPageRect);
    else if (Settings()) std::memcpy(out, Settings() + kPaperRectOffset, sizeof gPageRect);
    else std::memset(out, 0, sizeof gPageRect);
    return gPageRectSet;
}

void EndPsPage() {
    gPageRectSet = false;
    const bool printing = !PsExportingEps();
    if (printing) WriteDescriptionCode(kPageEndCode);
    Word(801, 11);
    Callback(kCallbackPageEnd);
    if (printing) Word(803, 37);
    FinishPsOutput();
}

Fixed LoadScreenFrequencies(const void* item) {
    const Fixed frequency = Field<Fixed>(kFrequencyOffset);
    if (item) {
        WritePictureScreen(static_cast<const PictureBoxRecord*>(item), frequency);
        return frequency;
    }
    // Printer halftoning leaves the device's screens; a named screen is the
    // printer description's own code for it.
    const std::uint32_t halftoning = (GetPsOutputFlags() >> kHalftoningShift) & 3;
    if (halftoning == kHalftoningNamed) {
        WriteHalftoneCode(LoadDescriptionSettings().halftoneName);
        return frequency;
    }
    if (halftoning != kHalftoningConventional) return frequency;
    const std::int16_t plate = GetColorPrintState().plate;
    // Pages take the screen records of the device's resolution, from the
    // table in use; without one that fits, the job's plate screens.
    const HostOptionRecord* options = GetHostOptionRecord();
    const std::int16_t table = options && options->cell0 ? std::int16_t(*options->cell0) : kScreenTableId;
    ScreenSpec specs[4];
    ScreenRecord record{};
    if (FindScreenRecord(table, Field<std::int16_t>(kResolutionOffset), frequency, &record)) {
        ScreenSpecsFromRecord(record, specs);
    } else {
        const bool composite = CompositeColour() && !Separating();
        for (std::int16_t screen = 0; screen < 4; ++screen) {
            PlateRecord plateScreen{};
            const bool found =
                composite || !Separating() ? PlateScreenSettings(screen, kPlateGetDefault, 0, &plateScreen) == 0
                : IsProcessPlate(plate)    ? PlateScreenSettings(screen, kPlateGetEffective, 1, &plateScreen) == 0
                                           : NextPlate(0, plate, 3, &plateScreen) >= 0;
            if (found) specs[screen] = SpecOfPlate(plateScreen);
        }
    }
    if (CompositeColour() && !Separating()) {
        WriteColorScreens(specs);
        ScreenSpec combined;
        for (const ScreenSpec& s : specs) {
            if (s.frequencyKind != 1) combined.frequencyKind = s.frequencyKind, combined.frequency = s.frequency;
            if (s.functionKind != 1) combined.functionKind = s.functionKind;
        }
        WriteTransferCurve(combined, true, plate);
        return frequency;
    }
    const ScreenSpec& spec = specs[Separating() ? PlateScreenIndex(plate) : 3];
    WritePlateScreen(Separating() ? plate : -1, false, spec);
    WriteTransferCurve(spec, true, plate);
    return frequency;
}
