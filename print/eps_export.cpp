#include "print/eps_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/item_delete.h"
#include "model/item_services.h"
#include "model/view_state.h"
#include "platform/file_manager.h"
#include "print/item_drawing.h"
#include "print/page_survey.h"
#include "print/postscript_stream.h"
#include "ui/pending_error.h"
#include "ui/progress.h"

namespace {

constexpr std::int16_t kAlertTexts = 507;
constexpr std::int16_t kReplacePlateFile = 11;
constexpr std::int16_t kFileExists = -48;
constexpr std::int16_t kCallbackJobEnds = 390;
constexpr FourCharCode kPlateCreator = MakeFourCharCode("VPR3");

// The files this export made, in the order made.
std::vector<std::string> gMade;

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
    if (mode == kEpsDcs1) {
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
        if (mode == kEpsDcs2Separate) {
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
    DeleteFileByName(0, kRootDirectoryId, path.c_str());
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

void EndEpsExport() {
    PageOutputRecord* request = GetPageOutputRecord();
    PrintSettingsRecord* settings = PrintSettings();
    FreePageResourceRecords();
    if (settings && (settings->jobOptions & kOptionEndCallbackOwed)) {
        CallbackHeader empty{};
        DispatchModuleCallback(kTargetEveryone, kCallbackJobEnds, &empty);
        settings->jobOptions &= ~kOptionEndCallbackOwed;
    }
    if (EpsOutputMode != 0) {
        PrintDeviceKind() = kDeviceScreen;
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
        UpdateProgressBar(100, 100);
    }
    gMade.clear();
}
