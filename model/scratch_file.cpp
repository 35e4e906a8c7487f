#include "model/scratch_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "model/block_stream.h"
#include "model/document.h"
#include "model/text_pages.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/resource_manager.h"

std::int16_t StoryScratchFile = 0;
std::int16_t TemporaryResourceFile = 0;

namespace {

ScratchAllocationWatch* gAllocationWatch = nullptr;

struct ScratchState {
    std::int32_t blockCount = 0;        // blocks the file holds
    std::vector<std::int32_t> freeList; // ascending block numbers
    std::string folder;
    ScratchFreeSpaceSource freeSpace = nullptr;
    bool freeSpaceInstalled = false;
    std::int16_t lastError = 0;
    DocumentBlockState documents[kDocumentSlotCount] = {};
};

ScratchState& State() {
    static ScratchState state;
    return state;
}

void SetLength(std::int32_t blocks) {
    State().blockCount = blocks;
    if (StoryScratchFile != 0) SetFileLength(StoryScratchFile, blocks * kScratchBlockSize);
}

// Cuts the file when too many free blocks lie at its end.
void CutFreeTail() {
    auto& s = State();
    std::int32_t tail = 0;
    for (auto it = s.freeList.rbegin(); it != s.freeList.rend() && *it == s.blockCount - tail; ++it) tail++;
    if (tail <= kScratchFreeTailLimit) return;
    s.freeList.resize(s.freeList.size() - static_cast<std::size_t>(tail));
    SetLength(s.blockCount - tail);
}

std::int16_t Transfer(std::int16_t reference, std::int32_t block, void* read, const void* write) {
    if (reference == 0) return kErrorBadReference;
    if (block <= 0 || block > kLastFileBlock) return kErrorBadParameter;
    FileError error = SetFilePosition(reference, 1, (block - 1) * kScratchBlockSize);
    if (error && !(read && error == kErrorPositionBeyondEnd)) return error;
    if (error) return kErrorEndOfFile;
    std::int32_t count = kScratchBlockSize;
    error = read ? ReadFromFile(reference, &count, read) : WriteToFile(reference, &count, write);
    if (error == kFileOk && count != kScratchBlockSize) error = kErrorIO;
    return error;
}

}  // namespace

const std::string& GetTemporaryFolder() { return State().folder; }

namespace {

// A new file of a name not yet taken in the temporary folder, made by `create`,
// which must refuse a name that exists. Programs started together share the
// folder, so the name is taken by the one call that makes the file.
template <typename Create>
FileError CreateNumberedFile(const char* stem, std::string* path, Create create) {
    FileError error = kErrorFileExists;
    for (int n = 1; n < 10000 && error == kErrorFileExists; n++) {
        char name[40];
        std::snprintf(name, sizeof name, "/%s%04d.tmp", stem, n);
        *path = State().folder + name;
        error = create(path->c_str());
    }
    return error;
}

// The free space of the volume that holds the temporary folder.
bool TemporaryVolumeFreeSpace(std::int64_t* freeBytes) {
    std::int16_t volume = 0;
    const std::int16_t folder = RegisterPath(State().folder, -1, &volume, false);
    std::uint64_t bytes = 0;
    if (folder == 0 || GetFreeDiskSpace(volume, folder, &bytes) != kFileOk) return false;
    *freeBytes = bytes > 0x7FFFFFFFFFFFFFFFull ? 0x7FFFFFFFFFFFFFFFll : static_cast<std::int64_t>(bytes);
    return true;
}

}  // namespace

std::int16_t CreateScratchFiles() {
    auto& s = State();
    if (StoryScratchFile != 0) return 0;
    const char* temp = std::getenv("TMPDIR");
    if (temp && *temp) {
        s.folder = temp;
    } else {
        std::string current;
        std::int16_t volume = 0;
        std::int32_t directory = 0;
        s.folder = GetCurrentDirectoryRef(&current, &volume, &directory) == kFileOk ? current : "/tmp";
    }
    if (s.folder.size() > 1 && s.folder.back() == '/') s.folder.pop_back();
    if (!s.freeSpaceInstalled) s.freeSpace = TemporaryVolumeFreeSpace;
    std::string path;
    FileError error = CreateNumberedFile("VennarStory", &path, [](const char* name) {
        return CreateEmptyFile(0, kRootDirectoryId, name, 0, 0);
    });
    if (error) return error;
    // Both files go away by themselves when they close, however the program ends.
    const std::uint32_t oldFlags = SetFileCreateFlags(kCreateTemporary | kCreateDeleteOnClose);
    std::int16_t reference = 0;
    error = OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionExclusive, &reference);
    SetFileCreateFlags(oldFlags);
    if (error) {
        DeleteFileByName(0, kRootDirectoryId, path.c_str());
        return error;
    }
    StoryScratchFile = reference;
    s.blockCount = 0;
    s.freeList.clear();

    std::string resourcePath;
    error = CreateNumberedFile("VennarRes", &resourcePath, [&](const char* name) {
        const FileError made = CreateResourceFile(0, kRootDirectoryId, name);
        // A resource file whose map could not be written is no scratch file.
        if (made != 0 && made != kErrorFileExists) DeleteFileByName(0, kRootDirectoryId, name);
        return made;
    });
    if (!error) {
        const std::int16_t current = GetCurrentResourceFile();
        SetFileCreateFlags(kCreateTemporary | kCreateDeleteOnClose);
        std::int16_t resources = 0;
        error = OpenResourceFileWithRef(0, kRootDirectoryId, resourcePath.c_str(), kPermissionReadWrite, &resources);
        SetFileCreateFlags(oldFlags);
        if (current != 0) SetCurrentResourceFile(current);
        if (error) DeleteFileByName(0, kRootDirectoryId, resourcePath.c_str());
        else TemporaryResourceFile = resources;
    }
    if (error) {
        CloseScratchFiles();
        return error;
    }
    return 0;
}

void CloseScratchFiles() {
    if (TemporaryResourceFile != 0 && TemporaryResourceFile != -1) CloseResourceFile(TemporaryResourceFile);
    TemporaryResourceFile = 0;
    if (StoryScratchFile != 0) CloseFileReference(StoryScratchFile);
    StoryScratchFile = 0;
    State().blockCount = 0;
    State().freeList.clear();
}

std::int16_t AllocateScratchBlocks(std::int32_t* outFirst, bool zeroLink, std::int32_t* inOutCount) {
    auto& s = State();
    if (!outFirst || !inOutCount || *inOutCount <= 0) return kErrorBadParameter;
    const std::int32_t count = *inOutCount;
    std::int32_t first = 0;
    // The first run of count consecutive free blocks.
    for (std::size_t i = 0; i + static_cast<std::size_t>(count) <= s.freeList.size(); i++) {
        if (s.freeList[i + static_cast<std::size_t>(count) - 1] - s.freeList[i] == count - 1) {
            first = s.freeList[i];
            s.freeList.erase(s.freeList.begin() + static_cast<std::ptrdiff_t>(i),
                             s.freeList.begin() + static_cast<std::ptrdiff_t>(i) + count);
            break;
        }
    }
    if (first == 0) {
        // Free blocks at the file's end count towards the run; the rest is new.
        std::int32_t tail = 0;
        for (auto it = s.freeList.rbegin(); it != s.freeList.rend() && *it == s.blockCount - tail; ++it) tail++;
        first = s.blockCount - tail + 1;
        const std::int32_t oldCount = s.blockCount;
        s.freeList.resize(s.freeList.size() - static_cast<std::size_t>(tail));
        const std::int32_t end = first + count - 1 + kScratchGrowthBlocks;
        s.blockCount = end;
        if (StoryScratchFile != 0) {
            FileError error = SetFileLength(StoryScratchFile, end * kScratchBlockSize);
            if (error) {
                s.blockCount = oldCount;
                for (std::int32_t b = first; b <= first + tail - 1; b++) s.freeList.push_back(b);
                return error;
            }
        }
        for (std::int32_t b = first + count; b <= end; b++) s.freeList.push_back(b);
    }
    if (zeroLink && StoryScratchFile != 0) {
        std::uint8_t block[kScratchBlockSize] = {};
        WriteScratchBlock(first + count - 1, block);
    }
    *outFirst = -first;
    if (gAllocationWatch) gAllocationWatch->emplace_back(first, count);
    return 0;
}

void WatchScratchAllocations(ScratchAllocationWatch* watch) {
    gAllocationWatch = watch;
    if (watch) watch->clear();
}

void FreeScratchBlocks(std::int32_t negativeFirst, std::int32_t count) {
    auto& s = State();
    if (negativeFirst < -kLastFileBlock || negativeFirst > kLastFileBlock) return;
    const std::int32_t first = negativeFirst < 0 ? -negativeFirst : negativeFirst;
    const std::int32_t last = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{first} + count, s.blockCount + 1));
    for (std::int32_t b = first; b < last; b++) {
        if (b <= 0) continue;
        auto it = std::lower_bound(s.freeList.begin(), s.freeList.end(), b);
        if (it == s.freeList.end() || *it != b) s.freeList.insert(it, b);
    }
    CutFreeTail();
}

std::int32_t CountScratchBlocks() { return State().blockCount; }
bool IsScratchBlockInUse(std::int32_t block) {
    if (block < -kLastFileBlock || block > kLastFileBlock || block == 0) return false;
    if (block < 0) block = -block;
    const auto& list = State().freeList;
    return block <= State().blockCount && !std::binary_search(list.begin(), list.end(), block);
}

std::int32_t CountFreeScratchBlocks() { return static_cast<std::int32_t>(State().freeList.size()); }

std::int16_t ReadScratchBlock(std::int32_t block, void* buffer) {
    return Transfer(StoryScratchFile, block, buffer, nullptr);
}

std::int16_t WriteScratchBlock(std::int32_t block, const void* buffer) {
    return Transfer(StoryScratchFile, block, nullptr, buffer);
}

std::int16_t ReadDocumentBlock(std::int16_t documentSlot, std::int32_t block, void* buffer) {
    DocumentRecord* document = GetDocumentRecord(documentSlot);
    if (!document) return kErrorBadReference;
    const auto file = static_cast<std::int16_t>(document->documentFileRef);
    if (block > 0 && block <= kLastFileBlock && ReadBlockFromDocumentMemoryCopy(documentSlot, file, block, buffer)) return 0;
    return Transfer(file, block, buffer, nullptr);
}

DocumentBlockState* GetDocumentBlockState(std::int16_t documentSlot) {
    if (documentSlot < 0 || documentSlot >= kDocumentSlotCount) return nullptr;
    DocumentBlockState& state = State().documents[documentSlot];
    if (state.linkWidth == 0) state.linkWidth = 4;
    return &state;
}

void ReleaseDocumentBlockState(std::int16_t documentSlot) {
    DocumentBlockState* state = GetDocumentBlockState(documentSlot);
    if (!state) return;
    DisposeHandleAndClear(&state->freeList);
    *state = {kNoHandle, 0, 4};
}

std::int16_t AllocateDocumentBlocks(std::int32_t* outFirst, std::int32_t* inOutCount) {
    DocumentBlockState* state = GetDocumentBlockState(CurrentDocumentSlot);
    DocumentRecord* document = GetDocumentRecord(CurrentDocumentSlot);
    if (!state || !document || !outFirst || !inOutCount || *inOutCount <= 0) return kErrorBadParameter;
    const std::int32_t wanted = *inOutCount;
    auto* list = DerefHandleAs<std::int32_t>(state->freeList);
    std::int32_t entries = GetHandleSize(state->freeList) / 4;
    // Consecutive blocks from the smallest free block up.
    std::int32_t taken = 0;
    while (taken < wanted && taken < entries && list[entries - 1 - taken] == list[entries - 1] + taken) taken++;
    const std::int32_t first = taken > 0 ? list[entries - 1] : state->blockCount + 1;
    std::int32_t granted = taken;
    const std::int16_t reference = static_cast<std::int16_t>(document->documentFileRef);
    if (taken < wanted && (taken == 0 || first + taken - 1 == state->blockCount)) {
        const std::int32_t newCount = state->blockCount + (wanted - taken);
        const FileError error = SetFileLength(reference, newCount * kScratchBlockSize);
        if (error) return error;
        state->blockCount = newCount;
        granted = wanted;
    }
    if (taken > 0) ResizeHandle(state->freeList, (entries - taken) * 4);
    // A zero link ends the last block granted.
    const std::uint8_t zero[4] = {};
    const std::int32_t last = first + granted - 1;
    std::int32_t count = state->linkWidth;
    FileError error = SetFilePosition(reference, 1, last * kScratchBlockSize - state->linkWidth);
    if (!error) error = WriteToFile(reference, &count, zero);
    if (error) {
        FreeDocumentBlocks(first, granted);
        return error;
    }
    *outFirst = first;
    *inOutCount = granted == 1 ? 0 : granted;
    return 0;
}

void FreeDocumentBlocks(std::int32_t first, std::int32_t count) {
    DocumentBlockState* state = GetDocumentBlockState(CurrentDocumentSlot);
    if (!state || count <= 0 || first <= 0) return;
    std::vector<std::int32_t> list(static_cast<std::size_t>(GetHandleSize(state->freeList) / 4));
    if (!list.empty()) std::memcpy(list.data(), DerefHandle(state->freeList), list.size() * 4);
    for (std::int32_t b = first; b < first + count; b++) {
        auto it = std::lower_bound(list.begin(), list.end(), b, std::greater<std::int32_t>());
        if (it == list.end() || *it != b) list.insert(it, b);
    }
    const std::int32_t size = static_cast<std::int32_t>(list.size()) * 4;
    if (state->freeList == kNoHandle) state->freeList = AllocateHandle(size);
    else ResizeHandle(state->freeList, size);
    if (GetHandleSize(state->freeList) == size) std::memcpy(DerefHandle(state->freeList), list.data(), list.size() * 4);
}

void SetScratchFreeSpaceSource(ScratchFreeSpaceSource source) {
    State().freeSpace = source ? source : TemporaryVolumeFreeSpace;
    State().freeSpaceInstalled = source != nullptr;
}

bool CheckScratchSpace(std::int32_t amount) {
    std::int64_t needed = amount;
    if (amount < 0) {
        const std::int64_t characters = -static_cast<std::int64_t>(amount);
        needed = (characters + kCharactersPerScratchPage - 1) / kCharactersPerScratchPage * kTextPageSize;
    }
    needed += static_cast<std::int64_t>(CountDirtyTextPages()) * kTextPageSize + kScratchSpareBytes;
    std::int64_t available = 0;
    if (!State().freeSpace || !State().freeSpace(&available)) return true;
    if (available >= needed) return true;
    ReportTextStorageError(kErrorScratchSpace);
    return false;
}

namespace {

std::string& TemporaryCopyOf(std::int16_t slot) {
    static std::string copies[kDocumentSlotCount];
    static std::string none;
    none.clear();
    return slot >= 0 && slot < kDocumentSlotCount ? copies[slot] : none;
}

}  // namespace

void NoteTemporaryDocumentCopy(std::int16_t documentSlot, const std::string& path) {
    TemporaryCopyOf(documentSlot) = path;
}

void ForgetTemporaryDocumentCopy(std::int16_t documentSlot) { TemporaryCopyOf(documentSlot).clear(); }
std::string GetTemporaryDocumentCopy(std::int16_t documentSlot) { return TemporaryCopyOf(documentSlot); }

void AbortOnFileError(std::int16_t error) {
    ReportTextStorageError(error);
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++) {
        DocumentRecord* document = GetDocumentRecord(slot);
        if (!document || !document->self) continue;
        if (document->documentFileRef != 0) CloseFileReference(static_cast<std::int16_t>(document->documentFileRef));
        document->documentFileRef = 0;
        if (document->secondFileOpen && document->secondFileRef != 0)
            CloseFileReference(static_cast<std::int16_t>(document->secondFileRef));
        document->secondFileOpen = 0;
        document->secondFileRef = 0;
        std::string& copy = TemporaryCopyOf(slot);
        if (!copy.empty()) std::remove(copy.c_str());
        copy.clear();
    }
    CloseScratchFiles();
}

void ReportTextStorageError(std::int16_t error) { State().lastError = error; }

std::int16_t TakeTextStorageError() {
    const std::int16_t error = State().lastError;
    State().lastError = 0;
    return error;
}
