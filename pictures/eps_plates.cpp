#include "pictures/eps_plates.h"

#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/value_conversion.h"
#include "model/item.h"
#include "pictures/picture_box.h"
#include "platform/file_manager.h"
#include "plugins/include/vennar_plugin.h"

namespace {

constexpr std::uint32_t kColorAttributeOwnPlate = 106;
constexpr std::uint32_t kColorAttributeProcessInk = 107;
constexpr std::uint32_t kSeparationsSetting = 4;
constexpr std::uint32_t kOutputFlagBit15 = 0x8000;

ColorId FoundColor(const char* name) {
    const std::uint32_t id = FindColorByPlateName(name);
    return id == kNoColorId || (id & kColorIdEndBit) ? ColorId(0) : ColorId(id);
}

std::size_t LeafStart(const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\:");
    return slash == std::string::npos ? 0 : slash + 1;
}

// Whether a relative name stays inside the folder it is joined to.
bool StaysInside(const std::string& name) {
    std::size_t at = 0;
    while (at <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", at), name.size());
        if (name.compare(at, end - at, "..") == 0 && end - at == 2) return false;
        at = end + 1;
    }
    return true;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

EpsPlateEntry* EntryAt(EpsInfoRecord* record, std::uint32_t offset) {
    const std::int32_t size = record->plateEntries == kNoHandle ? 0 : GetHandleSize(record->plateEntries);
    if (size <= 0 || std::uint64_t(offset) + sizeof(EpsPlateEntry) > std::uint64_t(size)) return nullptr;
    return reinterpret_cast<EpsPlateEntry*>(DerefHandleAs<std::uint8_t>(record->plateEntries) + offset);
}

std::uint32_t EntryCount(const EpsInfoRecord& record) {
    const std::int32_t size = record.plateEntries == kNoHandle ? 0 : GetHandleSize(record.plateEntries);
    return size <= 0 ? 0 : std::uint32_t(size) / sizeof(EpsPlateEntry);
}

}  // namespace

void ClassifyEpsPlates(const EpsInfoRecord& record, std::int16_t* kind, std::uint32_t model, std::uint32_t* offset) {
    *kind = kEpsPlatesProcessOnly;
    *offset = 0;
    const Handle list = GetCurrentColorList();
    const std::int16_t plate = GetColorPrintState().plate;
    const std::vector<EpsPlateEntry> entries = EpsPlateEntries(record);
    bool found = false, mix = false;
    std::uint32_t current = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t at = std::uint32_t(i * sizeof(EpsPlateEntry));
        const ColorId id = FoundColor(entries[i].plateName);
        if (id == 0) {
            *kind = kEpsPlateUnknownColor;
            *offset = at;
            return;
        }
        if (plate >= 0 && id == ColorId(plate)) found = true, current = at;
        const ColorId ink = MapProcessColorId(list, id);
        bool stop = GetColorAttribute(list, ink, kColorAttributeOwnPlate) == 0;
        if (!stop && GetColorAttribute(list, ink, kColorAttributeProcessInk) != 0) {
            ProcessInkInfo info{};
            GetProcessInkInfo(list, ink, &info);
            stop = info.model != model && info.model != kModelCmyk;
        } else if (!stop) {
            mix = true;
        }
        if (stop) {
            *kind = kEpsPlateNotSeparable;
            *offset = at;
            return;
        }
    }
    if (found) *kind = kEpsPlateFound, *offset = current;
    else *kind = mix ? kEpsPlatesMixed : kEpsPlatesProcessOnly;
}

std::int16_t OpenEpsPlateFile(PictureBoxRecord* box, const char* name, std::int16_t* file, std::int16_t* volume,
                              std::int32_t* directory, std::string* path) {
    if (!box || box->pictureRecord == kNoHandle || !name) return kErrorFileNotFound;
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    std::int16_t vol = head.volume;
    std::int32_t dir = head.directory;
    char buffer[256] = {};
    std::strncpy(buffer, name, sizeof buffer - 1);
    if (IsCallbackSubscribed(kCallbackFindEpsPlateFile) > 0) {
        EpsPlateFileCallback record{kCallbackFindEpsPlateFile, 0, vol, dir, box, buffer};
        DispatchModuleCallback(kTargetFirstEligible, kCallbackFindEpsPlateFile, &record);
        vol = record.volume, dir = record.directory;
        buffer[sizeof buffer - 1] = 0;
    }
    const std::string given = buffer;
    const std::string picture = GetPictureFileRecordPath(box->pictureRecord);
    const std::string folder = picture.substr(0, LeafStart(picture) ? LeafStart(picture) - 1 : 0);
    const std::string leaf = given.substr(LeafStart(given));
    const bool hasFolder = leaf != given;
    // A name the file gives is opened only inside the picture's folder, so
    // that a placed file cannot make printing read any file at all.
    std::vector<std::string> tries;
    if (!hasFolder) {
        tries.push_back(Joined(folder, given));
    } else {
        const bool absolute = given[0] == '/' || given[0] == '\\';
        if (!absolute && StaysInside(given)) tries.push_back(Joined(folder, given));
        else if (absolute && !folder.empty() && given.compare(0, folder.size() + 1, folder + "/") == 0 &&
                 StaysInside(given.substr(folder.size() + 1)))
            tries.push_back(given);
        if (!leaf.empty() && leaf != "." && leaf != "..") tries.push_back(Joined(folder, leaf));
    }
    FileError e = kErrorFileNotFound;
    for (const std::string& candidate : tries) {
        std::int16_t ref = 0;
        e = OpenFileReference(vol, dir, candidate.c_str(), kPermissionRead, &ref);
        if (e == kFileOk) {
            *file = ref;
            *volume = vol;
            *directory = dir;
            *path = candidate;
            return 0;
        }
    }
    return e != 0 ? std::int16_t(e) : std::int16_t(kErrorFileNotFound);
}

std::int16_t ResolveEpsPlateFiles(PictureBoxRecord* box, EpsInfoRecord* record) {
    const std::uint32_t count = EntryCount(*record);
    if (count == 0) return 0;
    EpsPlateEntry* first = EntryAt(record, 0);
    if (first->start != 0 || first->end != 0) return 0;
    std::int16_t result = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        EpsPlateEntry* entry = EntryAt(record, i * std::uint32_t(sizeof(EpsPlateEntry)));
        std::int16_t file = 0, volume = 0;
        std::int32_t directory = 0;
        std::string path;
        const std::int16_t e = OpenEpsPlateFile(box, entry->fileName, &file, &volume, &directory, &path);
        entry = EntryAt(record, i * std::uint32_t(sizeof(EpsPlateEntry)));
        entry->error = e;
        if (e != 0) {
            result = e;
            continue;
        }
        entry->volume = std::uint16_t(volume);
        entry->directory = directory;
        std::memset(entry->fileName, 0, sizeof entry->fileName);
        std::strncpy(entry->fileName, path.c_str(), sizeof entry->fileName - 1);
        CloseFileReference(file);
    }
    return result;
}

std::int16_t SelectEpsPlate(EpsInfoRecord* record, std::uint32_t offset, EpsSource* source) {
    const EpsPlateEntry* entry = EntryAt(record, offset);
    if (!entry) return kErrorFileNotFound;
    if (entry->start != 0 || entry->end != 0) {
        record->postScriptStart = entry->start;
        record->postScriptEnd = entry->end;
        return 0;
    }
    std::int16_t ref = 0;
    const FileError e = OpenFileReference(std::int16_t(entry->volume), entry->directory, entry->fileName, kPermissionRead, &ref);
    if (e != kFileOk) return e != 0 ? std::int16_t(e) : std::int16_t(kErrorFileNotFound);
    source->Close();
    source->reference = ref;
    source->stream = std::make_unique<FilePictureStream>(ref);
    record->postScriptStart = 0;
    record->postScriptEnd = std::uint32_t(std::min<std::int64_t>(source->stream->Length(), UINT32_MAX));
    record->volume = entry->volume;
    return 0;
}

std::int16_t SelectEpsPlateForSeparation(PictureBoxRecord* box, EpsInfoRecord* record, EpsSource* source,
                                         Handle* array, std::string* name, std::int16_t* chosen) {
    const ColorPrintState& print = GetColorPrintState();
    const bool separations = (print.printFlags & kSeparationsSetting) != 0;
    const bool bit15 = (print.outputFlags & kOutputFlagBit15) != 0;
    std::string text = "[]";
    name->clear();
    *chosen = 0;
    const std::uint32_t model =
        OutputModelForPurpose((separations ? 0x10001u : 0x30002u) | (bit15 ? 0x100000u : 0u));
    const Handle list = GetCurrentColorList();
    const std::uint32_t count = EntryCount(*record);
    bool failed = false;
    if ((record->flags & kEpsDcs1) && count > 0) {
        if (ResolveEpsPlateFiles(box, record) != 0) {
            failed = true;
        } else {
            bool matched = false;
            for (std::uint32_t i = 0; i < count && !matched; ++i) {
                const std::uint32_t at = i * std::uint32_t(sizeof(EpsPlateEntry));
                const ColorId id = FoundColor(EntryAt(record, at)->plateName);
                if (id != 0 && print.plate >= 0 && id == ColorId(print.plate)) {
                    matched = true;
                    if (SelectEpsPlate(record, at, source) == 0) *chosen = 1;
                    else failed = true;
                }
            }
            if (!matched && (record->flags & kEpsPhotoshopDcs1) && count == 4) {
                for (std::uint32_t i = 0; i < count; ++i) {
                    const std::uint32_t at = i * std::uint32_t(sizeof(EpsPlateEntry));
                    if (FoundColor(EntryAt(record, at)->plateName) == kColorBlack) {
                        if (SelectEpsPlate(record, at, source) != 0) failed = true;
                        break;
                    }
                }
            }
        }
    } else if ((record->flags & kEpsDcs2) && count > 0) {
        const bool elsewhere = (record->flags & kEpsPlatesElsewhere) && separations;
        if (ResolveEpsPlateFiles(box, record) == 0 || elsewhere) {
            std::int16_t kind = 0;
            std::uint32_t offset = 0;
            ClassifyEpsPlates(*record, &kind, model, &offset);
            if (kind == kEpsPlateUnknownColor || kind == kEpsPlateNotSeparable || (kind == kEpsPlatesMixed && bit15)) {
                failed = true;
            } else if (elsewhere) {
                *chosen = 1;
                record->postScriptEnd = record->postScriptStart + record->headerBytes;
            } else if (kind == kEpsPlateFound) {
                if (SelectEpsPlate(record, offset, source) == 0) *chosen = 1;
                else failed = true;
            }
        } else {
            failed = true;
        }
    }
    if (failed) {
        if (record->flags & kEpsEndsInComments) return 2;
    } else if (!*chosen) {
        text = "[";
        for (const std::string& colour : EpsListStrings(record->customColorNames)) {
            const ColorId id = FoundColor(colour.c_str());
            if (id == 0 || GetColorAttribute(list, id, kColorAttributeOwnPlate) == 0) continue;
            bool listed;
            if (GetColorAttribute(list, id, kColorAttributeProcessInk) != 0) {
                ProcessInkInfo info{};
                GetProcessInkInfo(list, id, &info);
                listed = info.model == model && info.model != kModelCmyk;
            } else {
                listed = !bit15;
            }
            if (!listed) continue;
            text += EscapePsString(colour);
            if (print.plate >= 0 && id == ColorId(print.plate)) *name = EscapePsString(colour);
        }
        text += "]";
    }
    DisposeHandleAndClear(array);
    if (CopyBytesToNewHandle(text.data(), array, std::int32_t(text.size())) != 0) return kMemoryFull;
    return 0;
}
