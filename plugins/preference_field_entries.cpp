#include "plugins/preference_field_entries.h"
#include "callbacks/host_function_address.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "callbacks/host_api_table.h"
#include "editing/rulers.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_invalidation.h"
#include "model/memory_purge.h"
#include "model/page_dialogs.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "shell/rulers.h"
#include "shell/view_zoom.h"
#include "text/font_refresh.h"
#include "ui/application_preferences.h"
#include "ui/preferences_store.h"

namespace {

// How a value is kept in its record.
enum class Coding : std::uint8_t {
    kNone,
    kBit,          // one bit of a 16-bit word; given and taken as 0 or 1
    kBits,         // a field of a 16-bit word (mask, shift); the setter keeps the field's bits
    kTextMode,     // a 2-bit field whose values above 2 are refused
    kByte,
    kShort,
    kWord,         // 32-bit values, Fixed values and handles
    kLimit,        // a Fixed fraction from 0 to 1.0
    kProcessTrap,  // bit set for 0 (on), clear for anything else
    kTrapMethod,   // 0 bit 0, 1 neither, 2 bit 4
    kScrollSpeed,  // a 16-bit value from 1 to 144
};

struct Value {
    Coding coding = Coding::kNone;
    std::uint16_t offset = 0;
    std::uint16_t mask = 0;
    std::uint8_t shift = 0;
};

enum Effect : std::uint16_t {
    kNoEffect = 0,
    kRecompose = 1 << 0,
    kKeepFontCache = 1 << 1,
    kRedrawView = 1 << 2,
    kRedrawRulers = 1 << 3,  // only while the rulers are shown
    kShowRulers = 1 << 4,
    kZoom = 1 << 5,
    kEndSelection = 1 << 6,
    kMarkChanged = 1 << 7,
    kMarkNoPrompt = 1 << 8,
    kFreePrevious = 1 << 9,
    kOnlyWhenChanged = 1 << 10,
    kOnlyWhenGreekOn = 1 << 11,  // the effects wait for greek below to be on
};

// Where the values live: the document preference record (default or the
// document's copy), the document record itself or the application's record.
enum class Place : std::uint8_t { kPreferences, kDocumentRecord, kApplication };

struct Field {
    std::uint16_t defaultGet, defaultSet, documentGet, documentSet;
    Place place;
    std::uint8_t count;  // values per call
    Value values[4];
    std::uint16_t effects;
    bool pair = false;         // one 8-byte pair instead of two values
    bool setterReads = false;  // the "setter" number reads the flag as well
};

constexpr Value Bit(std::uint16_t offset, int bit) {
    return {Coding::kBit, offset, static_cast<std::uint16_t>(1u << bit), static_cast<std::uint8_t>(bit)};
}
constexpr Value Bits(Coding coding, std::uint16_t offset, std::uint16_t mask, int shift) {
    return {coding, offset, mask, static_cast<std::uint8_t>(shift)};
}
constexpr Value Of(Coding coding, std::size_t offset) { return {coding, static_cast<std::uint16_t>(offset), 0, 0}; }
constexpr Value Byte(std::uint16_t offset) { return Of(Coding::kByte, offset); }
constexpr Value Short(std::uint16_t offset) { return Of(Coding::kShort, offset); }
constexpr Value Word(std::uint16_t offset) { return Of(Coding::kWord, offset); }

constexpr Field Pref(std::uint16_t dg, std::uint16_t ds, std::uint16_t g, std::uint16_t s, Value v,
                     std::uint16_t effects) {
    return {dg, ds, g, s, Place::kPreferences, 1, {v}, effects};
}
constexpr Field Prefs(std::uint16_t dg, std::uint16_t ds, std::uint16_t g, std::uint16_t s,
                      std::initializer_list<Value> values, std::uint16_t effects, bool pair = false) {
    Field f{dg, ds, g, s, Place::kPreferences, static_cast<std::uint8_t>(values.size()), {}, effects, pair};
    int i = 0;
    for (const Value& v : values) f.values[i++] = v;
    return f;
}
constexpr Field Record(std::uint16_t g, std::uint16_t s, Coding coding, std::size_t offset, std::uint16_t effects) {
    return {0, 0, g, s, Place::kDocumentRecord, 1, {Of(coding, offset)}, effects};
}

constexpr Field RecordBit(std::uint16_t g, std::uint16_t s, std::size_t offset, int bit, std::uint16_t effects) {
    return {0, 0, g, s, Place::kDocumentRecord, 1, {Bit(static_cast<std::uint16_t>(offset), bit)}, effects};
}

// Application fields take the default numbers: they need no document.
constexpr Field App(std::uint16_t get, std::uint16_t set, Value v) {
    return {get, set, 0, 0, Place::kApplication, 1, {v}, kNoEffect};
}

constexpr std::uint16_t kText = kRecompose;
constexpr std::uint16_t kNoPrompt = kMarkNoPrompt;
constexpr std::uint16_t kChanged = kMarkChanged;
constexpr std::uint16_t kOnce = kOnlyWhenChanged;

constexpr Field kFields[] = {
    Pref(1282, 1283, 1284, 1285, Bit(0, 0), kText),
    Pref(0, 0, 1955, 1956, Bit(0, 2), kText),
    Pref(1190, 1191, 1192, 1193, Bit(0, 3), kRedrawView | kNoPrompt),
    Pref(1302, 1303, 1304, 1305, Bit(0, 4), kNoEffect),
    Pref(1266, 1267, 1268, 1269, Bits(Coding::kBits, 0, 0x0060, 5), kNoPrompt),
    Pref(1310, 1311, 1312, 1313, Bit(0, 9), kText),
    Pref(1258, 1259, 1260, 1261, Bit(0, 10), kNoPrompt),
    Pref(1350, 1351, 1352, 1353, Bit(0, 11), kText | kOnce),
    Pref(0, 0, 1957, 1958, Bit(0, 12), kText),
    Pref(1318, 1319, 1320, 1321, Bit(0, 13), kText | kOnce),
    Pref(1322, 1323, 1324, 1325, Bits(Coding::kTextMode, 0, 0xC000, 14), kText),
    Pref(983, 984, 981, 982, Bit(2, 0), kText | kOnce),
    Pref(1246, 1247, 1248, 1249, Bit(2, 1), kRedrawView | kNoPrompt),
    Pref(0, 0, 577, 578, Bit(2, 2), kShowRulers | kOnce),
    Pref(0, 0, 585, 586, Bit(2, 3), kNoEffect),
    Pref(1270, 1271, 1272, 1273, Bit(2, 8), kRedrawRulers | kNoPrompt | kOnce),
    Pref(0, 0, 587, 588, Bit(2, 9), kNoEffect),
    Pref(1202, 1203, 1204, 1205, Bit(2, 11), kText | kRedrawView | kNoPrompt),
    Pref(1250, 1251, 1252, 1253, Bit(2, 13), kRedrawView | kNoPrompt),
    Pref(0, 0, 1438, 1439, Bit(2, 14), kText),
    Pref(0, 0, 1982, 1983, Bit(2, 15), kText),
    Pref(0, 0, 1959, 1960, Bit(4, 0), kText),
    {0, 0, 538, 539, Place::kPreferences, 1, {Bit(4, 3)}, kNoEffect, false, true},
    Pref(0, 0, 546, 547, Bit(4, 6), kChanged),
    Pref(0, 0, 1961, 1962, Bit(4, 10), kText),
    Pref(0, 0, 1963, 1964, Bit(4, 11), kText),
    Pref(0, 0, 1965, 1966, Bit(4, 12), kText),
    Pref(1254, 1255, 1256, 1257, Bit(4, 14), kNoPrompt),
    Pref(0, 0, 1967, 1968, Bit(4, 15), kText),
    Pref(1298, 1299, 1300, 1301, Bit(6, 1), kText),
    Pref(0, 0, 1969, 1970, Bit(6, 2), kText),
    Pref(0, 0, 1971, 1972, Bit(6, 3), kText),
    Pref(0, 0, 1984, 1985, Bit(6, 4), kText),
    Pref(0, 0, 773, 774, Bit(6, 5), kText),
    Pref(0, 0, 1478, 1479, Bit(8, 1), kChanged),
    Pref(0, 0, 1465, 1466, Byte(10), kChanged),
    Pref(0, 0, 1469, 0, Byte(11), kNoEffect),
    Pref(569, 0, 568, 0, Short(12), kNoEffect),
    Pref(1874, 0, 590, 0, Word(16), kNoEffect),
    Pref(1873, 0, 589, 0, Word(20), kNoEffect),
    Prefs(1868, 0, 570, 0, {Word(24), Word(28), Word(32), Word(36)}, kNoEffect),
    Pref(1867, 0, 567, 0, Word(40), kNoEffect),
    Prefs(0, 0, 542, 543, {Word(44), Word(48)}, kRedrawRulers | kChanged | kOnce, true),
    Prefs(1194, 1195, 1196, 1197, {Byte(52), Byte(53)}, kChanged),
    Pref(1262, 1263, 1264, 1265, Byte(54), kChanged),
    Pref(1274, 1275, 1276, 1277, Byte(55), kNoPrompt),
    Pref(0, 0, 574, 522, Byte(56), kEndSelection | kRedrawView | kChanged | kOnce),
    Pref(1278, 1279, 1280, 1281, Short(60), kChanged | kOnce),
    Pref(0, 0, 572, 573, Word(64), kZoom | kOnce),
    Pref(1286, 1287, 1288, 1289, Word(68), kText),
    Pref(1198, 1199, 1200, 1201, Word(72), kText | kRedrawView | kNoPrompt | kOnlyWhenGreekOn),
    Pref(1865, 1866, 565, 566, Word(76), kText | kKeepFontCache | kRedrawView | kOnce),
    Pref(1290, 1291, 1292, 1293, Word(80), kText | kKeepFontCache | kOnce),
    Pref(1294, 1295, 1296, 1297, Word(84), kText | kKeepFontCache | kOnce),
    Pref(1206, 1207, 1208, 1209, Word(88), kChanged),
    Pref(1210, 1211, 1212, 1213, Word(92), kNoPrompt),
    Pref(1326, 1327, 1328, 1329, Word(96), kText),
    Pref(0, 0, 1973, 1974, Word(100), kText),
    Pref(0, 0, 1975, 1976, Word(104), kText),
    Pref(0, 0, 1977, 0, Short(110), kNoEffect),
    Pref(937, 938, 936, 0, Word(112), kNoEffect),
    Pref(986, 987, 985, 0, Word(116), kNoEffect),
    Pref(0, 0, 591, 0, Word(132), kNoEffect),
    Pref(0, 0, 592, 0, Word(136), kNoEffect),
    Prefs(0, 0, 544, 545, {Word(140), Word(144)}, kRedrawRulers | kChanged | kOnce, true),
    Pref(1314, 1315, 1316, 1317, Word(148), kText),
    Prefs(1330, 1331, 1332, 1333, {Word(152), Word(160), Word(156)}, kText),
    Prefs(1334, 1335, 1336, 1337, {Word(164), Word(172), Word(168)}, kText),
    Prefs(1338, 1339, 1340, 1341, {Word(180), Word(176)}, kText),
    Prefs(1342, 1343, 1344, 1345, {Word(188), Word(184)}, kText),
    Pref(1306, 1307, 1308, 1309, Word(192), kText),
    Prefs(0, 0, 1978, 1979, {Word(212), Word(220)}, kNoEffect),
    Prefs(0, 0, 1980, 1981, {Word(216), Word(224)}, kNoEffect),
    Pref(1358, 1359, 1360, 1361, Of(Coding::kLimit, 228), kChanged),
    Pref(1362, 1363, 1364, 1365, Of(Coding::kLimit, 232), kChanged),
    Pref(1370, 1371, 1372, 1373, Word(236), kChanged),
    Pref(1366, 1367, 1368, 1369, Word(240), kChanged),
    Pref(1354, 1355, 1356, 1357, Bit(244, 1), kChanged),
    Pref(1374, 1375, 1376, 1377, Bits(Coding::kProcessTrap, 244, 0x0004, 2), kChanged),
    Pref(1378, 1379, 1380, 1381, Bits(Coding::kTrapMethod, 244, 0x0011, 0), kChanged),
    Pref(0, 0, 575, 576, Word(304), kNoPrompt),
    Pref(0, 0, 219, 0, Word(308), kNoEffect),
    // Fields of the document record.
    Record(583, 584, Coding::kByte, offsetof(DocumentRecord, masterView), kChanged),
    Record(548, 549, Coding::kShort, offsetof(DocumentRecord, documentDirectory), kNoEffect),
    Record(670, 674, Coding::kShort, offsetof(DocumentRecord, documentFileRef), kNoEffect),
    Record(1987, 1988, Coding::kWord, offsetof(DocumentRecord, charFormatPool), kNoEffect),
    Record(1986, 0, Coding::kWord, offsetof(DocumentRecord, paraFormatPool), kNoEffect),
    Record(540, 541, Coding::kWord, offsetof(DocumentRecord, printHandle), kFreePrevious | kChanged),
    Record(771, 0, Coding::kWord, offsetof(DocumentRecord, fontNameTables), kNoEffect),
    Record(772, 0, Coding::kWord, offsetof(DocumentRecord, fontNameTables) + sizeof(Handle), kNoEffect),
    Record(1470, 0, Coding::kShort, offsetof(DocumentRecord, shownMasterPage), kNoEffect),
    Record(988, 0, Coding::kWord, offsetof(DocumentRecord, lazyTables) + kLazyKerningTables * sizeof(Handle),
           kNoEffect),
    Record(593, 594, Coding::kWord, offsetof(DocumentRecord, scrollH), kNoEffect),
    Record(595, 596, Coding::kWord, offsetof(DocumentRecord, scrollV), kNoEffect),
    Record(523, 534, Coding::kByte, offsetof(DocumentRecord, changeFlags), kNoEffect),
    // The state bit the hyphenation and purge code test: the document holds
    // its lazily loaded tables.
    RecordBit(520, 521, offsetof(DocumentRecord, cacheFlags), 0, kChanged),
    RecordBit(524, 0, offsetof(DocumentRecord, windowStateBits), 0, kNoEffect),
    RecordBit(526, 0, offsetof(DocumentRecord, windowStateBits), 1, kNoEffect),
    RecordBit(527, 0, offsetof(DocumentRecord, windowStateBits), 2, kNoEffect),
    RecordBit(525, 0, offsetof(DocumentRecord, windowStateBits), 3, kNoEffect),
    RecordBit(533, 537, offsetof(DocumentRecord, windowStateBits), 4, kNoEffect),
    // The auto-save copy's state: whether it is open, and its file.
    Record(528, 0, Coding::kByte, offsetof(DocumentRecord, secondFileOpen), kNoEffect),
    Record(529, 0, Coding::kShort, offsetof(DocumentRecord, secondFileRef), kNoEffect),
    Record(939, 0, Coding::kWord, offsetof(DocumentRecord, lazyTables) + kLazyHyphenationTables * sizeof(Handle),
           kNoEffect),
    Record(1467, 1468, Coding::kWord, offsetof(DocumentRecord, bookLink), kNoEffect),
    Record(1471, 1472, Coding::kWord, offsetof(DocumentRecord, textHandle), kFreePrevious | kChanged),
    // Host state of the current document.
    Pref(0, 0, 597, 598, Word(124), kChanged),
    Pref(0, 0, 599, 600, Word(128), kChanged),
    Pref(0, 0, 532, 536, Bit(6, 13), kNoEffect),
    // The document's snap and edit modes, and the default record's option.
    Pref(0, 0, 579, 580, Bit(2, 4), kChanged),
    Pref(0, 0, 581, 0, Bits(Coding::kBits, 264, 0x00F0, 4), kNoEffect),
    Pref(1426, 0, 0, 0, Bits(Coding::kBits, 264, 0x000C, 2), kNoEffect),
    // The application's record; the entries with effects are in
    // plugins/application_preference_entries.
    App(1430, 1431, Short(232)),
    App(1432, 1433, Bit(234, 0)),
    App(1434, 1435, Bit(234, 1)),
    App(1436, 1437, Bit(234, 2)),
    App(1392, 1393, Bit(24, 10)),
    App(1394, 1395, Short(218)),
    App(1396, 1397, Bit(28, 4)),
    App(1408, 1409, Bit(28, 5)),
    App(1398, 0, Byte(45)),
    App(1400, 1401, Of(Coding::kScrollSpeed, 150)),
    App(1402, 1403, Bit(26, 0)),
    App(1416, 1417, Bit(26, 11)),
    App(1404, 0, Bit(30, 8)),
    App(1412, 0, Bit(30, 5)),
    App(1410, 0, Word(48)),
    App(1418, 1419, Bit(216, 2)),
    App(1420, 0, Word(220)),
    App(1422, 1423, Bit(216, 3)),
    App(1424, 1425, Byte(217)),
    App(1406, 1407, Bit(216, 5)),
};

// The preference record's greek-below flag (+2 bit 11).
constexpr std::uint16_t kGreekBelowOn = 0x0800;

std::uint8_t* RecordBase(const Field& field, bool document) {
    if (field.place == Place::kApplication) {
        ApplicationPreferences* app = GetApplicationPreferences();
        return app ? reinterpret_cast<std::uint8_t*>(app) : nullptr;
    }
    if (!document) {
        DocumentPreferences* defaults = GetDefaultDocumentPreferences();
        return defaults ? reinterpret_cast<std::uint8_t*>(defaults) : nullptr;
    }
    if (!HostDocumentIsOpen()) return nullptr;
    if (field.place == Place::kDocumentRecord) return reinterpret_cast<std::uint8_t*>(CurrentDocument);
    return reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
}

template <typename T>
T Load(const std::uint8_t* base, std::uint16_t offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}
template <typename T>
void Store(std::uint8_t* base, std::uint16_t offset, T value) {
    std::memcpy(base + offset, &value, sizeof value);
}

std::size_t Width(Coding coding) {
    switch (coding) {
    case Coding::kShort:
    case Coding::kScrollSpeed: return 2;
    case Coding::kWord:
    case Coding::kLimit: return 4;
    default: return 1;
    }
}
// The bytes of the record a value occupies.
std::size_t StoredWidth(Coding coding) {
    switch (coding) {
    case Coding::kByte: return 1;
    case Coding::kWord:
    case Coding::kLimit: return 4;
    default: return 2;
    }
}

std::uint32_t Read(const std::uint8_t* base, const Value& v) {
    switch (v.coding) {
    case Coding::kBit: return (Load<std::uint16_t>(base, v.offset) & v.mask) != 0 ? 1 : 0;
    case Coding::kBits:
    case Coding::kTextMode: return (Load<std::uint16_t>(base, v.offset) & v.mask) >> v.shift;
    case Coding::kProcessTrap: return (Load<std::uint16_t>(base, v.offset) & v.mask) != 0 ? 0 : 1;
    case Coding::kTrapMethod: {
        const std::uint16_t word = Load<std::uint16_t>(base, v.offset);
        if (word & 0x0010) return 2;
        return (word & 0x0001) ? 0 : 1;
    }
    case Coding::kByte: return Load<std::uint8_t>(base, v.offset);
    case Coding::kShort:
    case Coding::kScrollSpeed: return Load<std::uint16_t>(base, v.offset);
    default: return Load<std::uint32_t>(base, v.offset);
    }
}

bool InRange(const Value& v, std::uint32_t value) {
    switch (v.coding) {
    case Coding::kTextMode:
    case Coding::kTrapMethod: return value <= 2;
    case Coding::kScrollSpeed: return value >= 1 && value <= 144;
    case Coding::kLimit: {
        const auto fraction = static_cast<std::int32_t>(value);
        return fraction >= 0 && fraction <= 0x10000;
    }
    default: return true;
    }
}

// Writes the value into a copy of its stored bytes (word, at most 4).
void Encode(std::uint8_t* base, const Value& v, std::uint32_t value) {
    auto word = [&](std::uint16_t set, std::uint16_t clear) {
        const std::uint16_t old = Load<std::uint16_t>(base, v.offset);
        Store<std::uint16_t>(base, v.offset, static_cast<std::uint16_t>((old & ~clear) | set));
    };
    switch (v.coding) {
    case Coding::kBit: word((value & 0xFF) != 0 ? v.mask : 0, v.mask); break;
    case Coding::kBits:
    case Coding::kTextMode: word(static_cast<std::uint16_t>((value << v.shift) & v.mask), v.mask); break;
    case Coding::kProcessTrap: word((value & 0xFF) == 0 ? v.mask : 0, v.mask); break;
    case Coding::kTrapMethod: word(value == 0 ? 0x0001 : value == 2 ? 0x0010 : 0, 0x0011); break;
    case Coding::kByte: Store<std::uint8_t>(base, v.offset, static_cast<std::uint8_t>(value)); break;
    case Coding::kShort:
    case Coding::kScrollSpeed: Store<std::uint16_t>(base, v.offset, static_cast<std::uint16_t>(value)); break;
    default: Store<std::uint32_t>(base, v.offset, value); break;
    }
}

void RedrawView() {
    if (!UseCurrentDocumentPort()) return;
    ShortRect view{0, 0, 0, 0};
    GetDocViewRect(&view);
    InvalidatePortRect(view);
}

void EndSelection() {
    ItemRecord* item = CurrentItem;
    if (item && item->kind == kItemGroup && (item->flags & 0x0001)) EndToolState();
    SetCurrentItem(nullptr);
}

void ApplyEffects(const Field& field, std::uint32_t firstValue, Handle previous, bool changed) {
    const std::uint16_t e = field.effects;
    if ((e & kOnlyWhenGreekOn) && !(CurrentDocument->settings.displayFlags & kGreekBelowOn)) return;
    if ((e & kFreePrevious) && changed && previous != kNoHandle) FreeHandle(previous);
    if (e & kEndSelection) EndSelection();
    if (e & kRecompose) {
        if (!(e & kKeepFontCache)) ResetTextFontCache();
        RecomposeAllText(true);
    }
    if (e & kShowRulers) {
        // The View menu's toggle flips the flag itself: it is given back its
        // old state first, and set as asked when the toggle could not run
        // (no window to redraw).
        const std::uint16_t mask = field.values[0].mask;
        const std::uint16_t asked = CurrentDocument->settings.displayFlags & mask;
        CurrentDocument->settings.displayFlags ^= mask;
        ToggleRulers();
        const std::uint16_t flags = CurrentDocument->settings.displayFlags;
        if ((flags & mask) != asked) {
            CurrentDocument->settings.displayFlags = static_cast<std::uint16_t>((flags & ~mask) | asked);
            MarkDocumentChangedNoPrompt();
        }
    }
    if (e & kZoom) {
        // The zoom works from the scale in force: it is given back the old
        // one, and the new one is stored when the zoom could not run.
        CurrentDocument->settings.viewScale = static_cast<Fixed>(previous);
        ZoomDocumentView(static_cast<Fixed>(firstValue), kZoomKeepTopLeft, nullptr);
        if (CurrentDocument->settings.viewScale == static_cast<Fixed>(previous))
            CurrentDocument->settings.viewScale = static_cast<Fixed>(firstValue);
    }
    if (e & kRedrawView) RedrawView();
    if ((e & kRedrawRulers) && AreRulersShown() && UseCurrentDocumentPort()) {
        InvalidateRuler(true);
        InvalidateRuler(false);
    }
    if (e & kMarkChanged) MarkDocumentModified();
    if (e & kMarkNoPrompt) MarkDocumentChangedNoPrompt();
}

std::uint32_t GetValues(const Field& field, bool document, void* const* out) {
    // A pair of values comes back in one record, through one pointer.
    const int outputs = field.pair ? 1 : field.count;
    for (int i = 0; i < outputs; i++)
        if (!out[i]) return kHostErrorNullResult;
    const std::uint8_t* base = RecordBase(field, document);
    if (!base) return kHostErrorNoObject;
    if (field.pair) {
        const PublishedFixedPair pair{static_cast<Fixed>(Read(base, field.values[0])),
                                      static_cast<Fixed>(Read(base, field.values[1]))};
        std::memcpy(out[0], &pair, sizeof pair);
        return 0;
    }
    for (int i = 0; i < field.count; i++) {
        const std::uint32_t value = Read(base, field.values[i]);
        std::memcpy(out[i], &value, Width(field.values[i].coding));
    }
    return 0;
}

std::uint32_t SetValues(const Field& field, bool document, const std::uint32_t* values) {
    for (int i = 0; i < field.count; i++)
        if (!InRange(field.values[i], values[i])) return kHostErrorOutOfRange;
    std::uint8_t* base = RecordBase(field, document);
    if (!base) return kHostErrorNoObject;
    // The new bytes are made on a copy, so that an unchanged value can be
    // told apart before anything is written.
    std::uint8_t copy[sizeof(DocumentRecord)];
    const std::size_t size = field.place == Place::kDocumentRecord ? sizeof(DocumentRecord) : 512;
    std::memcpy(copy, base, size);
    for (int i = 0; i < field.count; i++) Encode(copy, field.values[i], values[i]);
    bool changed = false;
    for (int i = 0; i < field.count; i++) {
        const Value& v = field.values[i];
        if (std::memcmp(copy + v.offset, base + v.offset, StoredWidth(v.coding)) != 0) changed = true;
    }
    if (document && (field.effects & kOnlyWhenChanged) && !changed) return 0;
    const Handle previous = field.values[0].coding == Coding::kWord ? Load<Handle>(base, field.values[0].offset) : 0;
    for (int i = 0; i < field.count; i++) {
        const Value& v = field.values[i];
        std::memcpy(base + v.offset, copy + v.offset, StoredWidth(v.coding));
    }
    if (document) ApplyEffects(field, values[0], previous, changed);
    return 0;
}

template <std::size_t I, bool Document>
std::uint32_t Get1(void* a) {
    void* const out[] = {a};
    return GetValues(kFields[I], Document, out);
}
template <std::size_t I, bool Document>
std::uint32_t Get2(void* a, void* b) {
    void* const out[] = {a, b};
    return GetValues(kFields[I], Document, out);
}
template <std::size_t I, bool Document>
std::uint32_t Get3(void* a, void* b, void* c) {
    void* const out[] = {a, b, c};
    return GetValues(kFields[I], Document, out);
}
template <std::size_t I, bool Document>
std::uint32_t Get4(void* a, void* b, void* c, void* d) {
    void* const out[] = {a, b, c, d};
    return GetValues(kFields[I], Document, out);
}
template <std::size_t I, bool Document>
std::uint32_t Set1(std::uint32_t a) {
    const std::uint32_t values[] = {a};
    return SetValues(kFields[I], Document, values);
}
template <std::size_t I, bool Document>
std::uint32_t Set2(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t values[] = {a, b};
    return SetValues(kFields[I], Document, values);
}
template <std::size_t I, bool Document>
std::uint32_t Set3(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const std::uint32_t values[] = {a, b, c};
    return SetValues(kFields[I], Document, values);
}
template <std::size_t I, bool Document>
std::uint32_t SetPair(PublishedFixedPair pair) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(pair.vertical),
                                    static_cast<std::uint32_t>(pair.horizontal)};
    return SetValues(kFields[I], Document, values);
}

template <std::size_t I, bool Document>
HostFunctionAddress Getter() {
    constexpr Field f = kFields[I];
    if constexpr (f.pair || f.count == 1) return HostAddress<&Get1<I, Document>>();
    else if constexpr (f.count == 2) return HostAddress<&Get2<I, Document>>();
    else if constexpr (f.count == 3) return HostAddress<&Get3<I, Document>>();
    else return HostAddress<&Get4<I, Document>>();
}
template <std::size_t I, bool Document>
HostFunctionAddress Setter() {
    constexpr Field f = kFields[I];
    if constexpr (f.setterReads) return Getter<I, Document>();
    else if constexpr (f.pair) return HostAddress<&SetPair<I, Document>>();
    else if constexpr (f.count == 1) return HostAddress<&Set1<I, Document>>();
    else if constexpr (f.count == 2) return HostAddress<&Set2<I, Document>>();
    else return HostAddress<&Set3<I, Document>>();
}

template <std::size_t I>
void RegisterField() {
    constexpr Field f = kFields[I];
    if (f.defaultGet) RegisterHostFunction(f.defaultGet, Getter<I, false>());
    if (f.defaultSet) RegisterHostFunction(f.defaultSet, Setter<I, false>());
    if (f.documentGet) RegisterHostFunction(f.documentGet, Getter<I, true>());
    if (f.documentSet) RegisterHostFunction(f.documentSet, Setter<I, true>());
}

template <std::size_t... I>
void RegisterFields(std::index_sequence<I...>) {
    (RegisterField<I>(), ...);
}

}  // namespace

bool HostDocumentIsOpen() { return CurrentDocument && OpenDocumentWindowCount > 1; }

std::uint32_t GetDocSharedData() {
    if (!HostDocumentIsOpen()) return 0xFFFFFFFFu;
    return CurrentDocument->tabLists;
}

std::uint32_t SaveDefaultPreferences() {
    const Handle record = LoadResourceByType(kPreferencesType, kDocumentPreferencesId);
    if (record == kNoHandle) {
        const ResourceError error = GetResourceError();
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(error != kResourceOk ? error : kResourceNotFound));
    }
    SavePreferencesFile(record);
    return 0;
}

void RegisterPreferenceFieldEntries() {
    RegisterFields(std::make_index_sequence<std::size(kFields)>{});
    RegisterHostFunction(kHostSaveDefaultPreferences, HostAddress<&SaveDefaultPreferences>());
    RegisterHostFunction(kHostGetDocSharedData, HostAddress<&GetDocSharedData>());
}
