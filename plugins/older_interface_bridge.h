// The bridge through which modules of the older interface take part in the
// callback dispatch: each callback that reaches them becomes a message in
// the host callback record, delivered to their `me_main` in order, and their
// answers go back into the callback's parameter record.
#pragma once

#include <cstdint>

struct HostCallbackRecord;

// Message classes of the older interface (one bit each).
constexpr std::uint32_t kOlderClassInitialise = 0x1;
constexpr std::uint32_t kOlderClassQuit = 0x2;
constexpr std::uint32_t kOlderClassQueueEvent = 0x80;  // 0x100 and 0x200 follow for callbacks 11 and 12
constexpr std::uint32_t kOlderClassOwnItemEvent = 0x10000;
constexpr std::uint32_t kOlderClassCharFormat = 0x2000;

// The bridge the dispatcher calls at the end of a dispatch that older
// modules take part in. kPluginNoHostRecord without the record or while the
// published copies are being written back; otherwise the record's answer
// field, sign-extended.
std::uint32_t RunBuiltinCallback(std::int16_t target, std::int32_t callbackId, void* param, std::uint32_t answer);
// Gives the dispatcher RunBuiltinCallback unless another bridge is set.
void InstallOlderInterfaceBridge();
// Delivers one message to one module (called only when its mask holds the
// class); nested calls keep the outer message's fields.
void CallOlderModule(std::int16_t slot, std::uint32_t messageClass, std::uintptr_t code, std::uintptr_t parameter);
// Takes back into the host what a module changed in the record: the
// current document (only one that is open), and what
// TakeBackRecordHostState takes.
void ApplyRecordStateToHost();
// The rest of the host state RefreshRecordHostState published, where a
// module changed it: the ruler font (2962), the style number behind 186
// (into the current paragraph format) and the block at 2984 (into the
// host's character-attribute buffer).
void TakeBackRecordHostState(HostCallbackRecord* record);

// The class and code of a callback's older message; class 0 when it has
// none. The code is only the table's fixed code (0 where it comes from the
// parameter record).
struct OlderMessageName {
    std::uint32_t messageClass;
    std::uint32_t code;
};
OlderMessageName LookupOlderMessage(std::int32_t callbackId);
// Writes the message of a callback into the record and refreshes the host
// state there; frees nothing (TranslateMessageResults does).
void TranslateCallbackToMessage(std::int32_t callbackId, void* param);
void RefreshRecordHostState();
// Where an event of items of module-defined kinds (class 0x10000) goes: the
// module that owns the item it concerns (the current item, or the item its
// record names), or that registered the tool it names; the target given for
// the events that name neither; kNoItemEventOwner when no loaded module
// owns the item. Other callbacks keep the target.
constexpr std::int16_t kNoItemEventOwner = -32768;  // names no module slot
std::int16_t OlderItemEventTarget(std::int32_t callbackId, void* param, std::int16_t target);
void TranslateMessageResults(std::int32_t callbackId, void* param, bool called);

// The shared 32-bit value of the messages (record offset 158 points to it).
std::int32_t* OlderSharedValueCell();
// The paragraph style number record offset 186 points to.
std::uint8_t* OlderStyleNumberCell();
// Forgets the saved procedures and subscriptions, with the record.
void ResetOlderMessageState();

// The module slots described to older modules with callback 2.
constexpr int kOlderModuleListEntries = 50;
