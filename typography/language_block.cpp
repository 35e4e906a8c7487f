#include "typography/language_block.h"

#include <cstring>

#include "platform/four_char_code.h"
#include "platform/resource_manager.h"

namespace {

Handle gLanguageBlock = kNoHandle;
Handle gEmptyString = kNoHandle;
std::int16_t gScratchFontCodes[2] = {};
std::uint8_t gAuxiliaryDictionary = 0;

void DisposeLocked(Handle* handle) {
    if (*handle == kNoHandle) return;
    UnlockHandle(*handle);
    DisposeHandleAndClear(handle);
}

}  // namespace

void ResetLanguageScratchArea() {
    if (std::uint8_t* block = GetLanguageTableBlock()) std::memset(block + kBlockScratchArea, 0, 256);
    DisposeHandleAndClear(&gEmptyString);
    gEmptyString = AllocateHandleClear(1);
    gScratchFontCodes[0] = gScratchFontCodes[1] = 0;
}

Handle GetEmptyOneByteString() { return gEmptyString; }
std::int16_t GetScratchFontCode(int index) { return index == 0 || index == 1 ? gScratchFontCodes[index] : 0; }

void ResetFindChangeTexts() {
    if (std::uint8_t* block = GetLanguageTableBlock()) {
        block[kBlockFindText] = 0;
        block[kBlockChangeText] = 0;
    }
    gAuxiliaryDictionary = 0;
    const Handle dictionary = LoadResourceByType(MakeFourCharCode("DAUX"), 1);
    if (dictionary != kNoHandle && GetHandleSize(dictionary) >= 1)
        gAuxiliaryDictionary = *DerefHandleAs<const std::uint8_t>(dictionary);
}

std::uint8_t GetAuxiliaryDictionarySetting() { return gAuxiliaryDictionary; }
void SetAuxiliaryDictionarySetting(std::uint8_t setting) { gAuxiliaryDictionary = setting; }
std::uint8_t* GetLanguageTableBlock() { return DerefHandleAs<std::uint8_t>(gLanguageBlock); }

void AllocateLanguageTableBlock() {
    FreeLanguageTableBlock();
    // The block's pointer arrays hold 32-bit handles, so the block keeps its size.
    gLanguageBlock = AllocateHandleClear(kLanguageTableBlockSize);
    if (gLanguageBlock != kNoHandle) LockHandle(gLanguageBlock);
}

void FreeLanguageTableBlock() {
    DisposeLocked(&gLanguageBlock);
    DisposeHandleAndClear(&gEmptyString);
    gScratchFontCodes[0] = gScratchFontCodes[1] = 0;
    gAuxiliaryDictionary = 0;
}
