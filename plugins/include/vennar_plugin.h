// The plug-in programming interface as modules compile against it: result
// codes, the callback function, the callback ids the host sends, and the
// records handed to modules while they start. Records are in their 64-bit
// form: the fields in their published order, every address and routine
// field 8 bytes wide, packed on 2 bytes; each offset is stated below.
//
// Modules include this header alone; the host includes it through
// callbacks/callback_registry.h and plugins/module_table.h.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers of the dispatcher and the registration services.
constexpr std::uint32_t kPluginNoHostRecord = 0x5A000400;
constexpr std::uint32_t kPluginModuleNotFound = 0x5A000401;
constexpr std::uint32_t kPluginNoMatchingSubscription = 0x5A000402;
constexpr std::uint32_t kPluginNoCallbackIds = 0x5A000403;
constexpr std::uint32_t kPluginIdOutsideBlock = 0x5A000404;
constexpr std::uint32_t kPluginIdBlockUnavailable = 0x5A000405;
constexpr std::uint32_t kPluginTooManySubscriptions = 0x5A000406;
constexpr std::uint32_t kPluginCallbackIdOutOfRange = 0x5A000407;
constexpr std::uint32_t kPluginNoSuchCreator = 0x5A000408;
constexpr std::uint32_t kPluginNullFunction = 0x5A00040A;
constexpr std::uint32_t kPluginEndDispatch = 0x5A00040B;  // an answer, not an error
constexpr std::uint32_t kPluginNullResult = 0x5A00040D;
constexpr std::uint32_t kPluginNoSubscription = 0x5A00040E;
constexpr std::uint32_t kPluginLimitBelowCount = 0x5A000410;
constexpr std::uint32_t kPluginValueOutOfRange = 0x5A000412;
constexpr std::uint32_t kPluginTargetOutOfRange = 0x5A000413;

// A module's callback function: the parameter record in, the answer out.
using CallbackFunction = std::uint32_t (*)(void* record);
// The before and after hooks of a dispatch: the module's record, the
// subscription's tag, the parameter record and the answer so far.
struct ModuleRecord;
using CallbackHook = std::uint32_t (*)(ModuleRecord* module, std::uint16_t tag, void* record,
                                       std::uint32_t answer);

// Targets of a dispatch besides a module index.
constexpr std::int16_t kTargetEveryone = -1;         // subscribers, then older-interface modules
constexpr std::int16_t kTargetSubscribersOnly = -2;  // no older-interface modules
constexpr std::int16_t kTargetOlderOnly = -3;        // older-interface modules alone
constexpr std::int16_t kTargetFirstEligible = -4;    // the first eligible subscriber only

// Subscription flags.
constexpr std::uint16_t kSubscriptionActive = 0x1;
constexpr std::uint16_t kSubscriptionOwnResources = 0x4;
constexpr std::uint16_t kSubscriptionStartup = 0x80;

// The host's callback ids (1 to 391).
constexpr std::int32_t kHostCallbackIdCount = 392;
constexpr std::int32_t kCallbackActivate = 1;
constexpr std::int32_t kCallbackSetup = 2;
constexpr std::int32_t kCallbackQuitFirst = 3;
constexpr std::int32_t kCallbackQuitSecond = 4;
constexpr std::int32_t kCallbackDisabledCommands = 6;
constexpr std::int32_t kCallbackMenus = 7;
constexpr std::int32_t kCallbackMenuEnable = 8;
constexpr std::int32_t kCallbackQueueEvent = 10;
constexpr std::int32_t kCallbackModuleAbout = 24;
constexpr std::int32_t kCallbackModuleMessage = 29;
constexpr std::int32_t kCallbackMenuCommand = 30;
constexpr std::int32_t kCallbackTextFilters = 98;
constexpr std::int32_t kCallbackCreationPress = 68;
constexpr std::int32_t kCallbackModuleDescription = 111;
constexpr std::int32_t kCallbackModuleItemCursor = 157;
constexpr std::int32_t kCallbackModuleItemContentPress = 158;
constexpr std::int32_t kCallbackDocumentWindowEvent = 313;
constexpr std::int32_t kCallbackLockedViewCursor = 314;
constexpr std::int32_t kCallbackDocumentWindowTest = 325;
constexpr std::int32_t kCallbackAddHooks = 364;
constexpr std::int32_t kCallbackAlertMessage = 365;
constexpr std::int32_t kCallbackPrintJobEnd = 390;

// Every parameter record starts with the two words the dispatcher writes.
struct CallbackHeader {
    std::uint32_t callbackId;
    std::uint32_t zero;
};
static_assert(sizeof(CallbackHeader) == 8);

// Callback 30: a menu command about to run. The host runs the command id
// left at offset 8 unless a module set handled.
struct MenuCommandRecord {
    CallbackHeader header;
    std::uint16_t command;
    std::uint16_t reserved;
    std::uint8_t handled;
    std::uint8_t pad[3];
};
static_assert(sizeof(MenuCommandRecord) == 16 && offsetof(MenuCommandRecord, handled) == 12);

// Callback 111, to one module: the Environment dialog asks for the
// module's description, to be written into the text (256 bytes).
struct ModuleDescriptionRecord {
    CallbackHeader header;
    char* text;  // 8
};
static_assert(offsetof(ModuleDescriptionRecord, text) == 8 && sizeof(ModuleDescriptionRecord) == 16);

// Callback 24, to one module: the module shows its own about box over the
// dialog window given.
struct ModuleAboutRecord {
    CallbackHeader header;
    std::uint32_t dialog;        // 8: the window
    std::uint8_t paletteDevice;  // 12: the screen has a palette
    std::uint8_t pad[3];
};
static_assert(offsetof(ModuleAboutRecord, dialog) == 8 && offsetof(ModuleAboutRecord, paletteDevice) == 12 &&
              sizeof(ModuleAboutRecord) == 16);

// Callback 365: an error or alert about to be shown. A module that sets
// handled with an answer other than 0xFFFF shows it itself.
struct AlertMessageRecord {
    CallbackHeader header;
    std::uint16_t message;
    std::uint16_t alert;
    std::uint16_t answer;
    std::uint16_t handled;
};
static_assert(sizeof(AlertMessageRecord) == 16);

// Callback 314, offered to the first module that takes it while modules
// hold the document's editing lock: the cursor over the document view.
// The host sets answer to 1; a module that clears it has set the cursor.
struct LockedViewCursorRecord {
    CallbackHeader header;
    std::uint16_t inView;    // 8: the mouse is in the view rectangle
    std::uint16_t onSpread;  // 10: a spread lies under the mouse
    std::uint8_t answer;     // 12
    std::uint8_t pad[3];
};
static_assert(offsetof(LockedViewCursorRecord, inView) == 8 && offsetof(LockedViewCursorRecord, onSpread) == 10 &&
              offsetof(LockedViewCursorRecord, answer) == 12 && sizeof(LockedViewCursorRecord) == 16);

// Callback 325, offered to the first module that takes it: whether a
// window counts as a document window for the purpose given. The host sets
// answer to its own (1 or 0); the module leaves the answer it wants.
struct DocumentWindowTestRecord {
    CallbackHeader header;
    std::uint32_t window;  // 8
    std::uint8_t purpose;  // 12
    std::uint8_t answer;   // 13
    std::uint8_t pad[2];
};
static_assert(offsetof(DocumentWindowTestRecord, window) == 8 && offsetof(DocumentWindowTestRecord, purpose) == 12 &&
              offsetof(DocumentWindowTestRecord, answer) == 13 && sizeof(DocumentWindowTestRecord) == 16);

// Callback 157, to every module: the mouse rests on the module's item
// under the Content tool; the module sets the cursor.
struct ItemRecord;
struct ModuleItemCursorRecord {
    CallbackHeader header;
    ItemRecord* item;  // 8
    std::uint32_t reserved[2];
};
static_assert(offsetof(ModuleItemCursorRecord, item) == 8 && sizeof(ModuleItemCursorRecord) == 24);

// Callback 68: a press of a creation tool, offered before the item is made;
// a module that takes the press sets taken.
struct CreationPressRecord {
    CallbackHeader header;
    std::uint8_t taken;  // 8
    std::uint8_t reserved[7];
};
static_assert(offsetof(CreationPressRecord, taken) == 8 && sizeof(CreationPressRecord) == 16);

// Callback 158: a Content-tool press on a module's item, with the view scale
// and the item's view rectangle inside its frame (left, top, right, bottom).
struct ModuleItemContentPressRecord {
    CallbackHeader header;
    ItemRecord* item;        // 8
    std::int32_t viewScale;  // 16, 16.16
    std::int32_t reserved;
    const std::int16_t* insideFrameRect;  // 24
};
static_assert(offsetof(ModuleItemContentPressRecord, item) == 8 &&
              offsetof(ModuleItemContentPressRecord, viewScale) == 16 &&
              offsetof(ModuleItemContentPressRecord, insideFrameRect) == 24 && sizeof(ModuleItemContentPressRecord) == 32);

#pragma pack(push, 2)

// One slot of the module table (64 bytes in the 32-bit form; here 84).
struct ModuleRecord {
    std::uint16_t order;               // 0
    std::uint16_t resourceFile;        // 2
    std::uint16_t interfaceVersion;    // 4
    std::uint16_t dataVersion;         // 6
    std::uint8_t kind;                 // 8: 3 older interface, 4 current interface
    std::uint8_t callNesting;          // 9
    std::uint16_t flags;               // 10
    const char* name;                  // 12 (32-bit form 12)
    std::uintptr_t statusDetail;       // 20 (16)
    std::uint16_t status;              // 28 (20)
    std::uint16_t reserved[2];         // 30 (22)
    std::uint16_t activationTag;       // 34 (26)
    std::uint16_t idBlockCount;        // 36 (28)
    std::uint16_t callbackIdBlockCount;  // 38 (30)
    std::uint32_t idBlock;             // 40 (32)
    std::uint32_t callbackIdBlock;     // 44 (36)
    std::uint32_t identityState;       // 48 (40)
    std::uint32_t* creatorEntry;       // 52 (44)
    void* instance;                    // 60 (48)
    std::uint32_t path;                // 68 (52): a handle
    std::uint32_t messageMask;         // 72 (56)
    void* entryPoint;                  // 76 (60)
};
static_assert(offsetof(ModuleRecord, kind) == 8 && offsetof(ModuleRecord, name) == 12 &&
              offsetof(ModuleRecord, statusDetail) == 20 && offsetof(ModuleRecord, status) == 28 &&
              offsetof(ModuleRecord, activationTag) == 34 && offsetof(ModuleRecord, idBlock) == 40 &&
              offsetof(ModuleRecord, identityState) == 48 && offsetof(ModuleRecord, creatorEntry) == 52 &&
              offsetof(ModuleRecord, instance) == 60 && offsetof(ModuleRecord, path) == 68 &&
              offsetof(ModuleRecord, messageMask) == 72 && offsetof(ModuleRecord, entryPoint) == 76 &&
              sizeof(ModuleRecord) == 84);

constexpr std::uint8_t kModuleKindOlder = 3;
constexpr std::uint8_t kModuleKindCurrent = 4;
constexpr std::uint16_t kModuleIdentityFromResource = 0x0001;
constexpr std::uint16_t kModuleHostSlot = 0x0004;
constexpr std::uint16_t kModuleOwnFlag = 0x0008;
constexpr std::uint16_t kModuleMayRunListed = 0x0010;
constexpr std::uint16_t kModuleIdentityRegistered = 0x0020;
constexpr std::uint16_t kModuleEnabled = 0x0040;
constexpr std::uint16_t kModuleEnabledNextStart = 0x0080;

// The environment record (268 bytes in the 32-bit form; the host values
// after the program version are the host's own).
struct HostEnvironmentRecord {
    std::uint32_t programVersion;  // bytes 0 and 1 of the version resource high, byte 3 low
    std::uint8_t hostValues[264];
};
static_assert(sizeof(HostEnvironmentRecord) == 268);

// Callback 1 (52 bytes in the 32-bit form; here 92).
struct ModuleActivationRecord {
    CallbackHeader header;                        // 0
    HostEnvironmentRecord* environment;           // 8 (8)
    std::uint16_t* moduleCell;                    // 16 (12): {resource file, slot index}
    void* registerModuleIdentity;                 // 24 (16)
    void* registerModuleIdentityFromResource;     // 32 (20)
    void* registerSetupCallback;                  // 40 (24)
    void* registerAddHooksCallback;               // 48 (28)
    void* setModuleOrder;                         // 56 (32)
    void* setModuleErrorText;                     // 64 (36)
    std::uint32_t hostIdentification;             // 72 (40)
    void** clearedHandleAllocator;                // 76 (44)
    void** setupCell;                             // 84 (48): {setup record, the module's record}
};
static_assert(offsetof(ModuleActivationRecord, hostIdentification) == 72 &&
              offsetof(ModuleActivationRecord, clearedHandleAllocator) == 76 &&
              offsetof(ModuleActivationRecord, setupCell) == 84 && sizeof(ModuleActivationRecord) == 92);

// Callback 2 (44 bytes in the 32-bit form; here 72).
struct ModuleSetupRecord {
    CallbackHeader header;                 // 0
    void* registerCallback;                // 8 (8)
    void* resolveHostFunctionNumbers;      // 16 (12)
    void* getHostFunctions;                // 24 (16)
    void* getModuleCallbackIdBase;         // 32 (20)
    void* getModuleIdBlock;                // 40 (24)
    void* findFreeOrderGap;                // 48 (28)
    void* setModuleErrorText;              // 56 (32)
    std::uint32_t hostIdentification[2];   // 64 (36)
};
static_assert(offsetof(ModuleSetupRecord, hostIdentification) == 64 && sizeof(ModuleSetupRecord) == 72);

// Callback 364 (28 bytes in the 32-bit form; here 48).
struct ModuleHooksRecord {
    CallbackHeader header;               // 0
    void* allocateCallbackIds;           // 8 (8)
    void* setCallbackLimit;              // 16 (12)
    void* allocateModuleIdBlock;         // 24 (16)
    void* registerModuleFunctionList;    // 32 (20)
    void* setModuleErrorText;            // 40 (24)
};
static_assert(sizeof(ModuleHooksRecord) == 48);

// Callback 6 (20 bytes in the 32-bit form; here 24).
struct DisabledCommandsRecord {
    CallbackHeader header;      // 0
    std::uint16_t setting;      // 8
    std::uint32_t* cell;        // 10 (12): {u32 flag, 128 bits}
    std::uint8_t reserved[6];   // 18 (16)
};
static_assert(offsetof(DisabledCommandsRecord, cell) == 10 && sizeof(DisabledCommandsRecord) == 24);

#pragma pack(pop)

// The routines of the activation record, as modules call them.
using RegisterModuleIdentityFunction = std::uint8_t (*)(std::uint32_t creator, std::uint32_t value,
                                                        std::uint16_t interfaceVersion, std::uint32_t versionWord,
                                                        std::uint32_t reserved);
using RegisterModuleIdentityFromResourceFunction = std::uint8_t (*)(std::uint16_t resourceFile,
                                                                    std::uint32_t reserved,
                                                                    std::uint16_t interfaceVersion,
                                                                    std::uint32_t versionWord,
                                                                    std::uint32_t reserved2);
using RegisterCallbackFunction = std::uint32_t (*)(std::int32_t callbackId, CallbackFunction function,
                                                   std::uint16_t flags, std::int16_t order, std::uint16_t* outTag);
using RegisterStartupCallbackFunction = std::uint32_t (*)(CallbackFunction function, std::uint16_t flags,
                                                          std::int16_t order, std::uint16_t* outTag);
using SetModuleErrorTextFunction = std::uint32_t (*)(const char* text);
using SetCallbackLimitFunction = std::uint32_t (*)(std::int32_t callbackId, std::uint16_t limit);

// The module information resource (type "VTZZ", id 100): offsets the host reads.
constexpr std::uint32_t kModuleInfoHiddenMarker = 0x01008000;
constexpr int kModuleInfoCreator = 32;
constexpr int kModuleInfoValue = 60;
constexpr int kModuleInfoOption = 122;
constexpr int kModuleInfoMayRegister = 123;
constexpr int kModuleInfoText = 176;
constexpr int kModuleInfoName = 330;
constexpr int kModuleInfoHiddenText = 418;
constexpr int kModuleInfoSize = 482;

// The entry points the loader looks for.
constexpr const char* kCurrentEntryPoint = "vtactivate_cb";
constexpr const char* kOlderEntryPoint = "me_main";
constexpr std::uint16_t kModuleInterfaceVersion = 11;
