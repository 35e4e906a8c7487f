#include "print/eps_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "callbacks/callback_registry.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/item_delete.h"
#include "model/item_services.h"
#include "model/view_state.h"
#include "platform/file_manager.h"
#include "colour/builtin_models.h"
#include "colour/colour_helpers.h"
#include "colour/colour_info.h"
#include "colour/item_trap.h"
#include "model/item_bounds.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "pictures/item_offscreen.h"
#include "platform/dates.h"
#include "platform/offscreen.h"
#include "print/eps_preview.h"
#include "print/item_drawing.h"
#include "print/opi_comments.h"
#include "print/page_output.h"
#include "print/page_survey.h"
#include "print/page_walk.h"
#include "print/plates.h"
#include "print/postscript_drawing.h"
#include "print/postscript_framing.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "print/postscript_text.h"
#include "print/print_document.h"
#include "ui/pending_error.h"
#include "ui/program_version.h"
#include "ui/progress.h"

namespace {

constexpr std::int16_t kAlertTexts = 507;
constexpr std::int16_t kReplacePlateFile = 11;
constexpr std::int16_t kFileExists = -48;
constexpr std::int16_t kCallbackJobEnds = 390;
constexpr FourCharCode kPlateCreator = MakeFourCharCode("VPR3");

// The files this export made, in the order made, and the files of the
// same names it set aside: an export that does not finish puts them back.
std::vector<std::string> gMade;
struct SetAside {
    std::string path, kept;
};
std::vector<SetAside> gSetAside;

// Moves an existing file of the path aside (beside it, hidden) so that the
// export can write the name; 0 when there was none or it moved.
std::int16_t SetAsideExisting(const std::string& path) {
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) return 0;
    const std::size_t slash = path.rfind('/');
    const std::string kept = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".replaced";
    if (const FileError e = MoveClosedFileOver(path.c_str(), kept.c_str())) return e;
    gSetAside.push_back({path, kept});
    return 0;
}

const char* ProcessPlateName(std::int16_t plate) {
    switch (plate) {
        case 5: return "Cyan";
        case 6: return "Magenta";
        case 7: return "Yellow";
        case 1: return "Black";
        default: return nullptr;
    }
}

// The plate's name for DSC: a process ink's, or the colour's.
std::string PlateName(std::int16_t plate) {
    if (const char* name = ProcessPlateName(plate)) return name;
    char name[256] = {};
    GetColorName(GetCurrentColorList(), ColorId(plate), 0, sizeof name, name);
    return name;
}

std::string OutputPath(const PageOutputRecord& request) {
    const std::string& chosen = request.chosenName.empty()
                                    ? std::string(request.fileName, strnlen(request.fileName, sizeof request.fileName))
                                    : request.chosenName;
    if (!chosen.empty() && chosen[0] == '/') return chosen;
    std::string path;
    if (BuildFullPath(std::int16_t(request.folderRef), request.directoryId, chosen.c_str(), path) != kFileOk) return chosen;
    return path;
}

void SplitFolder(const std::string& path, std::string* folder, std::string* name) {
    const std::size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

FileError CreateAt(const std::string& path, FourCharCode type) {
    return CreateEmptyFile(0, kRootDirectoryId, path.c_str(), kPlateCreator, type);
}

std::int16_t WriteTextAt(std::int16_t fileRef, std::int32_t position, const std::string& text) {
    if (const FileError e = SetFilePosition(fileRef, 1, position)) return e;
    std::int32_t count = std::int32_t(text.size());
    if (const FileError e = WriteToFile(fileRef, &count, text.data())) return e;
    return count == std::int32_t(text.size()) ? 0 : -36;
}

std::int32_t RoundToPoint(Fixed value) { return (value + 0x8000) >> 16; }

}  // namespace

FourCharCode EpsFileType(const PageOutputRecord& request) {
    return MakeFourCharCode(request.previewKind == kPreviewTiff ? "EPSP" : "EPSF");
}

std::string MakePlateFileName(const std::string& baseName, std::int16_t plate) {
    const std::size_t dot = baseName.rfind('.');
    const std::string stem = dot == std::string::npos ? baseName : baseName.substr(0, dot);
    const std::string suffix = dot == std::string::npos ? std::string() : baseName.substr(dot);
    std::string mark;
    switch (plate) {
        case 5: mark = "C"; break;
        case 6: mark = "M"; break;
        case 7: mark = "Y"; break;
        case 1: mark = "K"; break;
        default: mark = std::to_string(plate); break;
    }
    return stem + "_" + mark + suffix;
}

std::string PlateFilePath(const PageOutputRecord& request, std::int16_t plate) {
    std::string folder, name;
    SplitFolder(OutputPath(request), &folder, &name);
    return folder + MakePlateFileName(name, plate);
}

std::int16_t ConfirmPlateFileReplace(const PageOutputRecord& request, std::int16_t plate) {
    const std::string path = PlateFilePath(request, plate);
    const FileError made = CreateAt(path, EpsFileType(request));
    if (made == kFileExists) {
        std::string folder, name;
        SplitFolder(path, &folder, &name);
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(name.c_str()), 0, 0);
        SetAlertTextsFromList(0, kReplacePlateFile, 0, 0);
        return AlertWithWarningIcon(kAlertCaution, nullptr) == kAlertButtonOk ? 0 : kEpsCancelled;
    }
    if (made != kFileOk) return made;
    return DeleteFileByName(0, kRootDirectoryId, path.c_str());
}

void WriteDcsPlateComment(const PageOutputRecord& request, std::int16_t plate,
                          std::vector<DcsPlateOffset>* offsetTable) {
    const std::int16_t mode = EpsOutputMode;
    if (mode == kEpsModeDcs1) {
        // DCS 1.0 names files for the four process plates only; a spot
        // plate's file is written and named by a comment of its own kind.
        if (const char* name = ProcessPlateName(plate)) {
            WritePsText(("%%" + std::string(name) + "Plate: ").c_str());
        } else {
            WritePsText("%%ZVKSpotPlate: ");
            WritePsText(MakePsString(PlateName(plate).c_str(), true).c_str());
            WritePsText(" ");
        }
    } else {
        WritePsText("%%PlateFile: ");
        WritePsText(MakePsString(PlateName(plate).c_str(), true).c_str());
        WritePsText(" EPS ");
        if (mode == kEpsModeDcs2Files) {
            WritePsText("Local ");
        } else {
            FinishPsOutput();
            std::int32_t length = 0;
            GetFileLength(GetPsOutputFileReference(), &length);
            if (offsetTable) offsetTable->push_back(DcsPlateOffset{std::uint16_t(plate), std::uint32_t(length + 1)});
            WritePsLine(("#" + std::string(21, ' ')).c_str());
            return;
        }
    }
    std::string folder, name;
    SplitFolder(PlateFilePath(request, plate), &folder, &name);
    WritePsLine(name.c_str());
}

std::int16_t BeginDcsFilePlate(std::int16_t fileRef, const std::vector<DcsPlateOffset>& table,
                               std::uint16_t plate, DcsPlateWriting* writing) {
    const auto entry = std::find_if(table.begin(), table.end(), [&](const DcsPlateOffset& e) { return e.plate == plate; });
    std::int32_t length = 0;
    if (const FileError e = GetFileLength(fileRef, &length)) return e;
    if (entry != table.end()) {
        const std::string offset = std::to_string(length);
        if (const std::int16_t e = WriteTextAt(fileRef, std::int32_t(entry->position), offset)) return e;
        if (const std::int16_t e = EndDcsFilePlates(fileRef, writing)) return e;
        writing->lengthPlace = std::int32_t(entry->position + offset.size() + 1);
    }
    writing->start = length;
    return SetFilePosition(fileRef, 2, 0);
}

std::int16_t EndDcsFilePlates(std::int16_t fileRef, DcsPlateWriting* writing) {
    if (writing->start < 0 || writing->lengthPlace < 0) return 0;
    std::int32_t length = 0;
    if (const FileError e = GetFileLength(fileRef, &length)) return e;
    const std::int16_t e = WriteTextAt(fileRef, writing->lengthPlace, std::to_string(length - writing->start));
    writing->lengthPlace = -1;
    if (e) return e;
    return SetFilePosition(fileRef, 2, 0);
}

std::int16_t CreatePlateFile(const PageOutputRecord& request, std::int16_t plate, std::int16_t* fileRef) {
    const std::string path = PlateFilePath(request, plate);
    if (const std::int16_t e = SetAsideExisting(path)) return e;
    if (const FileError e = CreateAt(path, EpsFileType(request))) return e;
    NoteEpsExportFile(path);
    return OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, fileRef);
}

void NoteEpsExportFile(const std::string& path) {
    if (std::find(gMade.begin(), gMade.end(), path) == gMade.end()) gMade.push_back(path);
}
const std::vector<std::string>& EpsExportFiles() { return gMade; }

EpsPageGeometry ComputeEpsPageGeometry(const FixedRect& area, Fixed bleed, Fixed scale) {
    EpsPageGeometry g{};
    g.outputArea = FixedRect{area.top - bleed, area.left - bleed, area.bottom + bleed, area.right + bleed};
    const std::int32_t left = RoundToPoint(area.left), top = RoundToPoint(area.top);
    const std::int32_t right = RoundToPoint(area.right), bottom = RoundToPoint(area.bottom);
    g.page[0] = std::int16_t(left), g.page[1] = std::int16_t(top);
    g.page[2] = std::int16_t(right), g.page[3] = std::int16_t(bottom);
    const std::int32_t b = (std::max<Fixed>(bleed, 0) + 0xFFFF) >> 16;
    g.bleed = std::int16_t(b);
    g.clip[0] = std::int16_t(left - b), g.clip[1] = std::int16_t(top - b);
    g.clip[2] = std::int16_t(right + b), g.clip[3] = std::int16_t(bottom + b);
    g.translateH = IntToFixed(-left);
    g.translateV = IntToFixed(-bottom);
    const double s = double(scale ? scale : kFixedOne) / 65536.0;
    const auto scaled = [s](std::int32_t v) { return std::int32_t(v * s + (v < 0 ? -0.5 : 0.5)); };
    g.boundingBox[0] = scaled(-b);
    g.boundingBox[1] = scaled(-b);
    g.boundingBox[2] = scaled(right - left + b);
    g.boundingBox[3] = scaled(bottom - top + b);
    return g;
}

// ---- The export ----------------------------------------------------------------------

namespace {

// The job record: picture data flags, language level, the DCS names, the
// output model, the plate flags and its four lists.
constexpr std::int32_t kJobDataFlags = 0;
constexpr std::int32_t kJobLevel = 2;
constexpr std::int32_t kJobDcsSpotPicture = 4;
constexpr std::int32_t kJobDcsMissingPicture = 260;
constexpr std::int32_t kJobDcsMissingPlate = 516;
constexpr std::int32_t kJobModel = 772;
constexpr std::int32_t kJobLists = 780;
constexpr std::int32_t kJobEpsFontNames = 784;
constexpr std::uint16_t kDataBinary = 0x1, kDataClean8Bit = 0x4, kDataCertainlyBinary = 0x8;
constexpr std::uint32_t kPlateFlagsEpsInks = 0xF;
constexpr std::uint32_t kPlateFlagsAllPlates = 0x40;
constexpr int kComponentShift = 7;

constexpr std::int16_t kAlertSixInks = 545;
constexpr std::int16_t kAnswerSixInksOnly = 1, kAnswerCancel = 2;
constexpr std::int16_t kTextBinaryData = 9, kTextMaybeBinaryData = 10, kTextDcsSpot = 12, kTextDcsMissing = 13;

constexpr std::int16_t kCallbackHeader = 190, kCallbackBeforeJob = 191, kCallbackAfterJob = 193,
                       kCallbackAfterPage = 194;
constexpr std::int16_t kWords = 801, kHeaderWords = 802, kComments = 803;
constexpr std::int16_t kOutOfMemory = -108;
constexpr std::int16_t kFurtherProcSets = 998;

template <typename T>
T JobField(std::int32_t offset) {
    T value{};
    const Handle job = GetEpsJobRecord();
    if (job != kNoHandle && offset + std::int32_t(sizeof value) <= GetHandleSize(job))
        std::memcpy(&value, DerefHandleAs<const std::uint8_t>(job) + offset, sizeof value);
    return value;
}
std::string JobText(std::int32_t offset) {
    const Handle job = GetEpsJobRecord();
    if (job == kNoHandle || offset + 256 > GetHandleSize(job)) return {};
    const char* text = DerefHandleAs<const char>(job) + offset;
    return std::string(text, strnlen(text, 256));
}
template <typename T>
std::vector<T> ListEntries(Handle list, std::int32_t skip = 0) {
    const std::int32_t size = list != kNoHandle ? GetHandleSize(list) - skip : 0;
    std::vector<T> out(std::size_t(std::max<std::int32_t>(size, 0)) / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), DerefHandleAs<const std::uint8_t>(list) + skip, out.size() * sizeof(T));
    return out;
}
Handle NewCleared(std::int32_t size) {
    const Handle h = AllocateHandle(size);
    if (h != kNoHandle && size > 0) std::memset(DerefHandle(h), 0, std::size_t(size));
    return h;
}
void FreeSettingsList(Handle& field) {
    if (field != kNoHandle) FreeHandle(field);
    field = kNoHandle;
}

// The job-wide tables of the survey and the job record with its lists.
bool CreateJobTables(PrintSettingsRecord& s) {
    ResetPageResourceRecords();
    s.jobOptions &= ~kOptionHexachromePictures;
    for (Handle* field : {&s.jobFonts, &s.missingScreenFonts, &s.plateColorIds, &s.fourthList}) FreeSettingsList(*field);
    s.jobFonts = NewCleared(0);
    s.missingScreenFonts = NewCleared(2);
    s.plateColorIds = NewCleared(0);
    s.fourthList = NewCleared(0);
    s.epsFlags = 0;
    const Handle job = GetEpsJobRecord();
    auto* bytes = DerefHandleAs<std::uint8_t>(job);
    if (!bytes || s.jobFonts == kNoHandle || s.missingScreenFonts == kNoHandle || s.plateColorIds == kNoHandle ||
        s.fourthList == kNoHandle)
        return false;
    std::memset(bytes, 0, std::size_t(GetHandleSize(job)));
    for (int i = 0; i < 4; ++i) {
        const Handle list = NewCleared(i == 1 ? 2 : 0);
        if (list == kNoHandle) return false;
        std::memcpy(DerefHandleAs<std::uint8_t>(job) + kJobLists + 4 * i, &list, 4);
    }
    return true;
}
void FreeJobTables() {
    if (PrintSettingsRecord* s = PrintSettings())
        for (Handle* field : {&s->jobFonts, &s->missingScreenFonts, &s->plateColorIds, &s->fourthList})
            FreeSettingsList(*field);
    const Handle job = GetEpsJobRecord();
    if (job == kNoHandle || GetHandleSize(job) < kJobLists + 16) return;
    for (int i = 0; i < 4; ++i) {
        Handle list = kNoHandle;
        std::memcpy(&list, DerefHandleAs<std::uint8_t>(job) + kJobLists + 4 * i, 4);
        if (list != kNoHandle) FreeHandle(list);
    }
    std::memset(DerefHandle(job), 0, std::size_t(GetHandleSize(job)));
}

// Caution with a text of the alert list and its parameters; true for OK.
bool Confirm(std::int16_t text, const std::string& first = {}, const std::string& second = {}) {
    SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(first.c_str()),
                     reinterpret_cast<std::intptr_t>(second.c_str()), 0);
    SetAlertTextsFromList(0, text, 0, 0);
    return AlertWithWarningIcon(kAlertCaution, nullptr) == kAlertButtonOk;
}

void Line(std::int16_t group, std::int16_t index) { WritePsOperator(group, index, kPsLineAfter); }
void Comment(std::int16_t index, const std::string& rest) {
    WritePsOperator(kComments, index, 0);
    WritePsLine((" " + rest).c_str());
}
// A comment and its continuation lines ("%%+"), one value each.
void CommentList(std::int16_t index, const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        WritePsOperator(kComments, i == 0 ? index : 1, 0);
        WritePsLine((" " + values[i]).c_str());
    }
}

std::string FixedText(Fixed value, int decimals) {
    std::string text = FormatPsFixed(value, decimals);
    return text.empty() ? "0" : text;
}

// The plates of a separated export in the order they are written, and the
// order they are checked in before (the model's components last to first).
struct PlateOrder {
    std::vector<std::int16_t> written;
    std::vector<std::int16_t> checked;
};
PlateOrder PlatesOfPage(Handle usage) {
    PlateOrder order;
    std::int16_t phase = 0, index = -1, plate = 0;
    std::vector<std::int16_t> inks, components, spots;
    for (int guard = 0; guard < 256; ++guard) {
        NextPrintPlate(usage, &phase, &index, &plate, false);
        if (plate < 0) break;
        (phase == 0 ? inks : phase == 1 ? components : spots).push_back(plate);
    }
    order.written = inks;
    order.written.insert(order.written.end(), components.begin(), components.end());
    order.written.insert(order.written.end(), spots.begin(), spots.end());
    order.checked = inks;
    order.checked.insert(order.checked.end(), components.rbegin(), components.rend());
    order.checked.insert(order.checked.end(), spots.begin(), spots.end());
    return order;
}

// The exported area rendered for the preview at the scale: 8 bits for
// colour output, 1 for black-only; none when it cannot be made.
Handle RenderPreview(const PageOutputRecord& r, Fixed scale, bool colour) {
    if (!r.spread) return kNoHandle;
    ItemRecord* spread = reinterpret_cast<ItemRecord*>(r.spread);
    FixedRect bounds{};
    GetItemBounds(spread, &bounds, false, 0);
    ShortRect screen{};
    const Fixed saved = CurrentDocument ? CurrentDocument->settings.viewScale : kFixedOne;
    if (CurrentDocument) CurrentDocument->settings.viewScale = scale;
    GetItemScreenRect(spread, &screen, false, 0);
    if (CurrentDocument) CurrentDocument->settings.viewScale = saved;
    const auto at = [scale](Fixed distance) { return std::int32_t((std::int64_t(distance) * scale + (1ll << 31)) >> 32); };
    const EpsPageGeometry g = ComputeEpsPageGeometry(r.area, PrintSettings()->bleed, kFixedOne);
    const FixedRect& area = g.outputArea;
    ShortRect window{std::int16_t(screen.left + at(area.left - bounds.left)), std::int16_t(screen.top + at(area.top - bounds.top)),
                     std::int16_t(screen.left + at(area.right - bounds.left)),
                     std::int16_t(screen.top + at(area.bottom - bounds.top))};
    if (window.right <= window.left || window.bottom <= window.top) return kNoHandle;
    const PixelFormat format = colour ? PixelFormat(8 | kFormatIndexed | kFormatSection)
                                      : PixelFormat(1 | kFormatDirect | kFormatSection);
    return RenderItemsOffscreen(spread, nullptr, scale, &window, kRenderReturnBuffer, format, nullptr, nullptr);
}

std::string TitleLine(const PageOutputRecord& r, const PrintSettingsRecord& s) {
    std::string title = GetPrintDocumentTitle() + " (Page " + GetPageNumberText(std::int16_t(r.pageNumber));
    if ((s.jobFlags & kJobSpreads) && r.spread) {
        const std::int32_t pages = CountSpreadPages(r.spread);
        PageLocation at{};
        LocatePage(&at, std::int16_t(r.pageNumber), false);
        const std::int32_t first = r.pageNumber - at.pageIndex;
        title = GetPrintDocumentTitle() + " (Page " + GetPageNumberText(std::int16_t(first));
        if (pages > 1) title += " - " + GetPageNumberText(std::int16_t(first + pages - 1));
    }
    return title + ")";
}

void WriteHeaderComments(const PageOutputRecord& r, const PrintSettingsRecord& s, const EpsPageGeometry& g,
                         bool composite, bool separations, const std::vector<std::int16_t>& plates,
                         std::vector<DcsPlateOffset>* offsets) {
    Line(kComments, 2);
    WritePsOperator(kComments, 12, kPsSpaceAfter);
    WritePsOperator(kHeaderWords, 18, kPsSpaceAfter);
    WritePsLine(GetProgramVersionText().text.c_str());
    Comment(27, TitleLine(r, s));
    char date[260] = {}, time[260] = {};
    const std::uint32_t now = GetCurrentDateSeconds();
    FormatDateString(now, 0, date);
    FormatTimeString(now, false, time);
    Comment(11, std::string(date) + " " + time);
    std::vector<std::string> procSets{BuildProcSetName(true, true)};
    // The separation procedure set's name and version, as its prolog names it.
    if (separations && PsJobHasEpsSeparation()) procSets.push_back(GetIndexedString(kFurtherProcSets, 2));
    CommentList(16, procSets);
    CommentList(17, procSets);
    const bool colour = s.blockFlags & kBlockCompositeColour;
    const std::uint32_t flags = s.epsFlags;
    if (composite && colour) {
        static const char* const kInks[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        const FourCharCode model = JobField<FourCharCode>(kJobModel);
        const bool onSixInks = s.jobOptions & kOptionHexachromePictures;
        std::string inks;
        for (int i = 0; i < 4; ++i) {
            const bool used = model == kModelCmyk || model == 0 ? (flags >> (kComponentShift + i)) & 1
                                                                  : !onSixInks && ((flags >> i) & 1);
            if (used) inks += std::string(" ") + kInks[i];
        }
        if (!inks.empty()) {
            WritePsOperator(kComments, 15, 0);
            WritePsLine(inks.c_str());
        }
        std::vector<std::string> names, cmyk;
        for (const std::uint16_t id : ListEntries<std::uint16_t>(s.plateColorIds)) {
            const std::string name = MakePsString(PlateName(std::int16_t(id)).c_str(), true);
            names.push_back(name);
            std::uint16_t values[4] = {};
            GetColorCmykValues(GetCurrentColorList(), ColorId(id), kFixedOne, values);
            std::string text;
            for (const std::uint16_t v : values)
                text += (v == 0xFFFF ? std::string("1") : FixedText(Fixed((std::uint32_t(v) * 0x10000u + 0x7FFF) / 0xFFFF), 3)) + " ";
            cmyk.push_back(text + name);
        }
        CommentList(13, names);
        CommentList(10, cmyk);
        if (flags & kPlateFlagsAllPlates) Line(kComments, 40);
    }
    std::vector<std::string> fonts;
    for (const std::uint32_t pair : ListEntries<std::uint32_t>(s.jobFonts)) {
        std::string name;
        std::int16_t synthesis = 0;
        GetPsFontName(std::int16_t(pair & 0xFFFF), std::int16_t(pair >> 16), &name, &synthesis);
        if (!name.empty() && std::find(fonts.begin(), fonts.end(), name) == fonts.end()) fonts.push_back(name);
    }
    // The placed EPS files' fonts: a 16-bit count, then NUL-terminated names.
    const Handle epsFonts = JobField<Handle>(kJobEpsFontNames);
    if (epsFonts != kNoHandle && GetHandleSize(epsFonts) > 2) {
        const char* at = DerefHandleAs<const char>(epsFonts) + 2;
        const char* end = DerefHandleAs<const char>(epsFonts) + GetHandleSize(epsFonts);
        while (at < end && *at) {
            const std::string name(at, strnlen(at, std::size_t(end - at)));
            if (std::find(fonts.begin(), fonts.end(), name) == fonts.end()) fonts.push_back(name);
            at += name.size() + 1;
        }
    }
    CommentList(14, fonts);
    const std::uint32_t form = (s.jobFlags & kJobDataMask) >> 24;
    const std::uint16_t data = JobField<std::uint16_t>(kJobDataFlags);
    if (form == 1 || (data & (kDataBinary | kDataCertainlyBinary))) Line(kComments, 22);
    else if (form == 2 || (data & kDataClean8Bit)) Line(kComments, 35);
    else Line(kComments, 4);
    const std::int16_t level = JobField<std::int16_t>(kJobLevel);
    Comment(34, std::to_string(level > 0 ? level : 1));
    WritePsOperator(kComments, 9, kPsSpaceAfter);
    for (int i = 0; i < 4; ++i) WritePsInteger(g.boundingBox[i]);
    WritePsLine("");
    CallbackHeader empty{};
    DispatchModuleCallback(kTargetEveryone, kCallbackHeader, &empty);
    if (composite && separations)
        for (const std::int16_t plate : plates) WriteDcsPlateComment(r, plate, offsets);
    Line(kComments, 19);
}

bool Failed() { return GetPsStreamError() != 0; }

GraphicsPort gEpsPort{};
DrawingProcs gEpsProcs{};
bool gEpsPortOpen = false;
GraphicsPort* gDocumentPort = nullptr;

}  // namespace

std::int16_t AskEpsExportQuestions(bool separations, Handle pageUsage) {
    PrintSettingsRecord& s = *PrintSettings();
    const FourCharCode model = JobField<FourCharCode>(kJobModel);
    std::uint32_t pageFlags = s.epsFlags;
    const bool pageRecord = pageUsage != kNoHandle && GetHandleSize(pageUsage) >= 4;
    if (pageRecord) std::memcpy(&pageFlags, DerefHandle(pageUsage), 4);
    if (separations && model == kModelHexachrome && (pageFlags & kPlateFlagsEpsInks)) {
        const std::int16_t answer = RunAlert(kIconCaution, kAlertSixInks, nullptr);
        if (answer == kAnswerCancel || answer <= 0) return kEpsCancelled;
        if (answer == kAnswerSixInksOnly) {
            // The inks move to the six-ink model's cyan, magenta, yellow and
            // black, on the page (whose flags the plates are taken from) and
            // job-wide (whose flags the header names).
            s.jobOptions |= kOptionHexachromePictures;
            const auto onSixInks = [](std::uint32_t flags) {
                return (flags & ~kPlateFlagsEpsInks) | ((flags & kPlateFlagsEpsInks) << kComponentShift);
            };
            s.epsFlags = onSixInks(s.epsFlags);
            if (pageRecord) {
                pageFlags = onSixInks(pageFlags);
                std::memcpy(DerefHandle(pageUsage), &pageFlags, 4);
            }
        }
    }
    const std::string missing = JobText(kJobDcsMissingPicture);
    if (!missing.empty() && !Confirm(kTextDcsMissing, JobText(kJobDcsMissingPlate), missing)) return kEpsCancelled;
    const std::string spot = JobText(kJobDcsSpotPicture);
    if (!spot.empty() && !Confirm(kTextDcsSpot, spot)) return kEpsCancelled;
    const std::uint32_t form = (s.jobFlags & kJobDataMask) >> 24;
    const std::uint16_t data = JobField<std::uint16_t>(kJobDataFlags);
    if (form != 1) {
        if (data & kDataCertainlyBinary) {
            if (!Confirm(kTextBinaryData)) return kEpsCancelled;
        } else if (((data & (kDataBinary | kDataClean8Bit)) && form == 0) || ((data & kDataBinary) && form == 2)) {
            if (!Confirm(kTextMaybeBinaryData)) return kEpsCancelled;
        }
    }
    return 0;
}

std::int16_t ExportPageAsEps() {
    PageOutputRecord* request = GetPageOutputRecord();
    PrintSettingsRecord* settings = PrintSettings();
    if (!request || !settings || !request->spread || GetEpsJobRecord() == kNoHandle) return -1;
    PageOutputRecord& r = *request;
    PrintSettingsRecord& s = *settings;
    const bool separations = s.jobFlags & kJobSeparations;
    const bool colour = s.blockFlags & kBlockCompositeColour;
    const Fixed scale = s.scale > 0 ? s.scale : kFixedOne;
    const EpsPageGeometry g = ComputeEpsPageGeometry(r.area, s.bleed, scale);
    GraphicsPort* documentPort = CurrentPort();
    // OPI comments place pictures in the EPS file's own coordinates.
    SetOpiEpsExportArea(r.area, scale);

    // The survey of the page.
    if (!CreateJobTables(s)) SetPsStreamError(kOutOfMemory);
    if (!Failed()) {
        PrintDeviceKind() = kDevicePostScript;
        CheckPagePictures(r.spread, &g.outputArea, kWalkEpsExport);
        const bool resolveToProcess = !separations || (GetColorPrintState().printFlags & 0x8000u);
        // The survey draws the page's pictures through the port the page is
        // written through, as the output will.
        if (gEpsPortOpen) SetSurveyPort(&gEpsPort);
        CollectPageResources(r.spread, &g.outputArea, resolveToProcess, separations, colour, true, 1);
        SetSurveyPort(nullptr);
    }
    const PageEntry* page = GetPageEntry(r.spread, r.pageIndex);
    const Handle usage = page ? PageResourceRecordOf(page) : kNoHandle;
    if (!Failed()) SetPsStreamError(AskEpsExportQuestions(separations, usage));
    if (Failed()) {
        EndEpsExport();
        return GetPsStreamError();
    }
    if (CurrentDocument) SetDocViewScale(kFixedOne);
    const PlateOrder plates = separations ? PlatesOfPage(usage) : PlateOrder{};
    const std::int32_t steps = (r.previewKind ? 1 : 0) + 1 + std::int32_t(plates.written.size());
    std::int32_t step = 0;
    if (r.previewKind) UpdateProgressBar(0, steps);

    // The preview and the binary header's place.
    EpsPreviewHeader header;
    const std::int16_t compositeFile = std::int16_t(r.fileRef);
    if (r.previewKind == kPreviewTiff) {
        const std::uint8_t placeholder[kEpsPreviewHeaderSize] = {};
        std::int32_t count = kEpsPreviewHeaderSize;
        if (const FileError e = WriteToFile(compositeFile, &count, placeholder)) SetPsStreamError(e);
        const Handle buffer = Failed() ? kNoHandle : RenderPreview(r, scale, colour);
        if (CurrentDocument) SetDocViewScale(kFixedOne);
        if (!Failed() && buffer == kNoHandle) {
            AlertErrorCode(kOutOfMemory);
        } else if (!Failed()) {
            if (WriteTiffPreview(compositeFile, buffer, true) == 0) {
                std::int32_t length = 0;
                GetFileLength(compositeFile, &length);
                header.tiffStart = kEpsPreviewHeaderSize;
                header.tiffLength = std::uint32_t(length - kEpsPreviewHeaderSize);
                header.postScriptStart = std::uint32_t(length);
            }
        }
        if (buffer != kNoHandle) DisposeOffscreenBuffer(buffer);
        UpdateProgressBar(++step, steps);
    }

    // An existing plate file is replaced only when the user agrees.
    if (!Failed() && separations && (EpsOutputMode == kEpsModeDcs1 || EpsOutputMode == kEpsModeDcs2Files)) {
        if (CurrentDocument && r.savedViewScale) SetDocViewScale(Fixed(r.savedViewScale));
        for (const std::int16_t plate : plates.checked)
            if (const std::int16_t e = ConfirmPlateFileReplace(r, plate)) {
                SetPsStreamError(e);
                break;
            }
        if (CurrentDocument) SetDocViewScale(kFixedOne);
    }

    if (!Failed()) {
        s.resolution = 3000;
        s.frequency = IntToFixed(200);
        const std::uint32_t savedJobFlags = s.jobFlags;
        s.jobFlags &= ~kJobSeparations;
        if (!BeginPsOutput()) SetPsStreamError(kOutOfMemory);
        std::vector<DcsPlateOffset> offsets;
        DcsPlateWriting writing;
        std::size_t next = 0;
        std::int16_t plate = kCompositePlate;
        for (;;) {
            const bool composite = plate == kCompositePlate;
            CurrentPrintPlate() = plate;
            ColorPrintState& inks = GetColorPrintState();
            inks.plate = composite ? -1 : plate;
            inks.printFlags = composite ? inks.printFlags & ~4u : inks.printFlags | 4u;
            WriteHeaderComments(r, s, g, composite, separations, plates.written, &offsets);
            CallbackHeader empty{};
            DispatchModuleCallback(kTargetEveryone, kCallbackBeforeJob, &empty);
            if (const std::int16_t e = BeginPsJob(std::int16_t(r.pageNumber)); e && !Failed()) SetPsStreamError(e);
            DispatchModuleCallback(kTargetEveryone, kCallbackAfterJob, &empty);
            WritePsPoint(g.translateH, g.translateV, 2);
            WritePsFixed(scale, 2);
            WritePsOperator(kWords, 88, kPsLineAfter);
            // The port clipped to the page and its bleed.
            gEpsPort.portRect = ShortRect{g.clip[0], g.clip[1], g.clip[2], g.clip[3]};
            SetCurrentPort(&gEpsPort);
            if (const sys::DrawObject clip = sys::NewRectRegion(g.clip[0], g.clip[1], g.clip[2], g.clip[3])) {
                SetClipRegion(clip);
                sys::DeleteDrawingObject(clip);
            }
            BeginPsPage(std::int16_t(r.pageNumber), true, g.clip);
            UpdateProgressBar(++step, steps);
            const Fixed spreadWidth = (s.jobFlags & kJobSpreads) ? r.area.right - r.area.left : 0;
            DrawPageItemsForPrint(std::int16_t(r.drawPageNumber), spreadWidth);
            EndPsPage();
            if (documentPort) SetCurrentPort(documentPort);
            DispatchModuleCallback(kTargetEveryone, kCallbackAfterPage, &empty);
            EndPsJob();
            Line(kWords, 29);
            Line(kComments, 28);
            FinishPsOutput();
            if (composite && separations) {
                EndPsOutput();
                s.jobFlags = savedJobFlags;
                if (!BeginPsOutput()) SetPsStreamError(kOutOfMemory);
            }
            if (composite && r.previewKind == kPreviewTiff && !Failed()) {
                std::int32_t length = 0;
                GetFileLength(compositeFile, &length);
                header.postScriptLength = std::uint32_t(length) - header.postScriptStart;
                if (const std::int16_t e = WriteEpsPreviewHeader(compositeFile, header)) SetPsStreamError(e);
            }
            if (Failed()) break;
            plate = next < plates.written.size() ? plates.written[next++] : std::int16_t(0x8000);
            if (plate >= 0) {
                if (EpsOutputMode == kEpsModeDcs1 || EpsOutputMode == kEpsModeDcs2Files) {
                    CloseFileReference(std::int16_t(r.fileRef));
                    r.fileRef = 0;
                    std::int16_t ref = 0;
                    if (const std::int16_t e = CreatePlateFile(r, plate, &ref)) {
                        SetPsStreamError(e);
                        break;
                    }
                    r.fileRef = std::uint16_t(ref);
                    SetPsOutputFileReference(ref);
                } else if (const std::int16_t e = BeginDcsFilePlate(std::int16_t(r.fileRef), offsets, std::uint16_t(plate), &writing)) {
                    SetPsStreamError(e);
                    break;
                }
                continue;
            }
            if (EpsOutputMode == kEpsModeSingleFile && separations)
                if (const std::int16_t e = EndDcsFilePlates(std::int16_t(r.fileRef), &writing)) {
                    SetPsStreamError(e);
                    break;
                }
            if (const FileError e = CloseFileReference(std::int16_t(r.fileRef)); e && !Failed()) SetPsStreamError(e);
            if (!Failed()) r.fileRef = 0;
            break;
        }
        s.jobFlags = savedJobFlags;
        EndPsOutput();
    }
    const std::int16_t result = GetPsStreamError();
    EndEpsExport();
    return result;
}

bool SetEpsExportPage(std::int16_t pageNumber, bool spread, const std::string& chosenName) {
    PageOutputRecord* r = GetPageOutputRecord();
    if (!r || !CurrentDocument) return false;
    PageLocation at{};
    if (!LocatePage(&at, pageNumber, false)) return false;
    SpreadRecord* record = GetSpreadByIndex(std::int16_t(at.spreadIndex));
    const PageEntry* page = record ? GetPageEntry(record, at.pageIndex) : nullptr;
    if (!page) return false;
    // The rulers' zero lies a point into the page entry's rectangle.
    FixedRect area{page->rect.top + kFixedOne, page->rect.left + kFixedOne, page->rect.bottom + kFixedOne,
                   page->rect.right + kFixedOne};
    std::int16_t drawn = pageNumber;
    std::uint16_t index = std::uint16_t(at.pageIndex);
    if (spread) {
        const PageEntry* first = GetPageEntry(record, 0);
        const PageEntry* last = GetPageEntry(record, CountSpreadPages(record) - 1);
        area.left = first->rect.left + kFixedOne;
        area.right = last->rect.right + kFixedOne;
        drawn = std::int16_t(pageNumber - at.pageIndex);
        index = 0;
    }
    r->area = area;
    r->spread = record;
    r->pageIndex = index;
    r->pageNumber = std::uint16_t(pageNumber);
    r->drawPageNumber = std::uint16_t(drawn);
    r->chosenName = chosenName;
    std::string folder, name;
    SplitFolder(chosenName, &folder, &name);
    std::snprintf(r->fileName, sizeof r->fileName, "%s", name.c_str());
    r->folderRef = 0;
    r->directoryId = kRootDirectoryId;
    return true;
}

std::int16_t RunEpsExport(std::int16_t mode) {
    PageOutputRecord* request = GetPageOutputRecord();
    if (!request || mode < kEpsModeSingleFile || mode > kEpsModeDcs2Files) return -1;
    SetPsStreamError(0);
    const std::string path = OutputPath(*request);
    std::int16_t ref = 0;
    FileError e = SetAsideExisting(path);
    if (e == kFileOk) e = CreateAt(path, EpsFileType(*request));
    if (e == kFileOk) {
        NoteEpsExportFile(path);
        e = OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &ref);
    }
    if (e != kFileOk) {
        EndEpsExport();
        return e;
    }
    request->fileRef = std::uint16_t(ref);
    request->savedViewScale = CurrentDocument ? std::uint32_t(CurrentDocument->settings.viewScale) : kFixedOne;
    EpsOutputMode = mode;
    SetOutputToFile(true);
    SetPsOutputFileReference(ref);
    gDocumentPort = CurrentPort();
    OpenGraphicsPort(&gEpsPort);
    gEpsPortOpen = true;
    if (gDocumentPort) SetCurrentPort(gDocumentPort);
    InitDrawingProcs(&gEpsProcs);
    InstallPsDrawingProcs(&gEpsProcs);
    gEpsPort.drawingProcs = &gEpsProcs;
    return ExportPageAsEps();
}

void CloseEpsOutputPort() {
    if (!gEpsPortOpen) return;
    if (CurrentPort() == &gEpsPort) SetCurrentPort(gDocumentPort);
    gEpsPort.drawingProcs = nullptr;
    CloseGraphicsPort(&gEpsPort);
    gEpsPortOpen = false;
}

void EndEpsExport() {
    PageOutputRecord* request = GetPageOutputRecord();
    PrintSettingsRecord* settings = PrintSettings();
    FreeTrapCaches();
    FreePageResourceRecords();
    FreeJobTables();
    SetOpiEpsExportArea(FixedRect{}, 0);
    if (settings && (settings->jobOptions & kOptionEndCallbackOwed)) {
        CallbackHeader empty{};
        DispatchModuleCallback(kTargetEveryone, kCallbackJobEnds, &empty);
        settings->jobOptions &= ~kOptionEndCallbackOwed;
    }
    if (EpsOutputMode != 0) {
        CloseEpsOutputPort();
        PrintDeviceKind() = kDeviceScreen;
        CurrentPrintPlate() = kPlateBeforeFirst;
        GetColorPrintState().plate = -1;
        GetColorPrintState().printFlags &= ~4u;
        if (request && CurrentDocument && request->savedViewScale > 0) SetDocViewScale(Fixed(request->savedViewScale));
        EpsOutputMode = 0;
        SetOutputToFile(false);
        // An export that did not finish leaves none of its files: neither
        // the one still open nor the plate files it already wrote.
        const bool unfinished = (request && request->fileRef != 0) || GetPsStreamError() != 0;
        if (request && request->fileRef != 0) {
            CloseFileReference(std::int16_t(request->fileRef));
            request->fileRef = 0;
        }
        SetPsOutputFileReference(0);
        if (unfinished)
            for (const std::string& path : gMade) DeleteFileByName(0, kRootDirectoryId, path.c_str());
        // The files of those names that were there before: back in their
        // places after a failure, gone after a finished export.
        for (const SetAside& file : gSetAside) {
            if (unfinished) MoveClosedFileOver(file.kept.c_str(), file.path.c_str());
            else DeleteFileByName(0, kRootDirectoryId, file.kept.c_str());
        }
        UpdateProgressBar(100, 100);
        // The export's error has been answered; a print job after it starts clear.
        SetPsStreamError(0);
    }
    gMade.clear();
    gSetAside.clear();
}
