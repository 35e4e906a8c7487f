// The host state entries over the program's state words, menus and print
// settings, called through the addresses their numbers resolve to.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../model/model_fixture.h"
#include "colour/print_settings.h"
#include "text/character_classes.h"
#include "text/current_format.h"
#include "files/host_function_tables.h"
#include "pictures/picture_box.h"
#include "plugins/program_host_functions.h"
#include "platform/measurement.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "ui/current_event.h"
#include "ui/menu_handle_table.h"
#include "vennar_plugin.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

using Setter = std::uint32_t (*)(std::uint32_t);
using CopyOut = std::uint32_t (*)(void*);
using CopyIn = std::uint32_t (*)(const void*);

class HostStateWords : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        allocated_ = GetPrintSettingsRecord() == kNoHandle;
        if (allocated_) AllocatePrintRecords();
        std::memset(PrintSettings(), 0, sizeof(PrintSettingsRecord));
    }
    void TearDown() override {
        SetPsStreamError(0);
        if (allocated_) FreePrintRecords();
        ModelTest::TearDown();
    }
    bool allocated_ = false;
};

// Reads an entry of the given width into a word, answering its result code.
std::uint32_t Read(std::uint32_t number, int width, std::uint32_t* value) {
    *value = 0xEEEEEEEE;
    switch (width) {
    case 8: {
        std::uint8_t v = 0xEE;
        const std::uint32_t r = Entry<std::uint32_t (*)(std::uint8_t*)>(number)(&v);
        *value = v;
        return r;
    }
    case 16: {
        std::uint16_t v = 0xEEEE;
        const std::uint32_t r = Entry<std::uint32_t (*)(std::uint16_t*)>(number)(&v);
        *value = v;
        return r;
    }
    default:
        return Entry<std::uint32_t (*)(std::uint32_t*)>(number)(value);
    }
}

TEST_F(HostStateWords, GettersAndSettersOfEachWidth) {
    struct Case {
        std::uint32_t get, set;
        int width;
        std::uint32_t stored;  // what reads back after storing 0x12345605
    };
    const std::uint32_t written = 0x12345605;
    for (const Case c : {
             Case{671, 675, 8, 1},            // "stored as 0 or 1"
             Case{513, 514, 8, 1},            // sets or clears
             Case{1825, 1826, 8, 1},          // sets or clears
             Case{327, 328, 8, 1},            // sets or clears
             Case{323, 324, 8, 0x05},         // replaces: the low byte
             Case{325, 326, 8, 0x05},
             Case{1551, 1552, 8, 0x05},
             Case{1476, 1477, 8, 0x05},
             Case{620, 621, 8, 0x05},
             Case{483, 484, 16, 0x5605},
             Case{639, 640, 16, 0x5605},
             Case{187, 188, 16, 0x5605},
             Case{1458, 1459, 16, 0x5605},
             Case{1172, 1173, 32, written},
             Case{1174, 1175, 32, written},
             Case{1176, 1177, 32, written},
             Case{1182, 1183, 32, written},
             Case{2034, 2035, 32, written},
             Case{2038, 2039, 32, written},
             Case{1178, 1179, 32, written},
             Case{1180, 1181, 32, written},
             Case{664, 665, 32, written},
             Case{668, 669, 32, 0x5605},  // the story scratch file's 16-bit reference
             Case{666, 667, 32, written},
             Case{1690, 1691, 32, written},
             Case{934, 935, 32, written},
             Case{979, 980, 32, written},
             Case{1462, 1463, 32, written},
             Case{1460, 1461, 32, written},
         }) {
        ASSERT_EQ(Entry<Setter>(c.set)(written), 0u) << c.set;
        std::uint32_t value = 0;
        ASSERT_EQ(Read(c.get, c.width, &value), 0u) << c.get;
        EXPECT_EQ(value, c.stored) << c.get;
        // The neighbouring word of a pair is a word of its own.
        ASSERT_EQ(Entry<Setter>(c.set)(0), 0u);
        ASSERT_EQ(Read(c.get, c.width, &value), 0u);
        EXPECT_EQ(value, 0u) << c.get;
        EXPECT_EQ(Entry<std::uint32_t (*)(void*)>(c.get)(nullptr), kPluginNullResult) << c.get;
    }
    // The words that the program itself keeps.
    EXPECT_EQ(Entry<Setter>(640)(std::uint32_t(-39)), 0u);
    EXPECT_EQ(GetPictureFileErrorWord(), -39);
    EXPECT_EQ(Entry<Setter>(1459)(std::uint32_t(-27)), 0u);
    EXPECT_EQ(GetPsStreamError(), -27) << "a module's cancel ends the job";
}

TEST_F(HostStateWords, AddressesAndMenusAreNativeWords) {
    using GetAddress = std::uint32_t (*)(std::uintptr_t*);
    std::uintptr_t first = 0, second = 0;
    ASSERT_EQ(Entry<GetAddress>(144)(&first), 0u);
    ASSERT_EQ(Entry<GetAddress>(145)(&second), 0u);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(reinterpret_cast<const char*>(first), GetSharedMeasurementText())
        << "the buffer the measurement and message texts are fetched into";
    std::uintptr_t event = 0;
    ASSERT_EQ(Entry<GetAddress>(142)(&event), 0u);
    EXPECT_EQ(event, reinterpret_cast<std::uintptr_t>(&GetCurrentEvent()));

    std::uintptr_t modal = 0;
    ASSERT_EQ(Entry<GetAddress>(1550)(&modal), 0u);
    *reinterpret_cast<std::uint8_t*>(modal) = 7;
    std::uint32_t value = 0;
    ASSERT_EQ(Read(1551, 8, &value), 0u);
    EXPECT_EQ(value, 7u) << "the address is that of the byte 1551 reads";

    std::uintptr_t table = 0;
    ASSERT_EQ(Entry<GetAddress>(1059)(&table), 0u);
    EXPECT_EQ(reinterpret_cast<sys::MenuHandle*>(table), GetMenuSlotTable());
    EXPECT_EQ(Entry<GetAddress>(1059)(nullptr), kPluginNullResult);

    GetMenuSlotTable()[kMenuSlotWindow] = 0x4411;
    GetMenuSlotTable()[kMenuSlotNew] = 0x4434;
    struct Menu {
        std::uint32_t number, menu;
    };
    for (const Menu m : {Menu{1061, 0x4411}, Menu{1054, 0x4434}, Menu{1048, 0}}) {
        ASSERT_EQ(Read(m.number, 32, &value), 0u);
        EXPECT_EQ(value, m.menu) << m.number;
    }
    GetMenuSlotTable()[kMenuSlotWindow] = 0;
    GetMenuSlotTable()[kMenuSlotNew] = 0;
}

TEST_F(HostStateWords, PrintSettingsBlocksAndTheirHandles) {
    PrintSettingsRecord* s = PrintSettings();
    s->copies = 3;
    s->scale = 0x00018000;
    s->descriptionFlags = 0x11;
    std::vector<std::uint8_t> buffer(kPrintSettingsBlockSize + 8, 0xAB);
    ASSERT_EQ(Entry<CopyOut>(1448)(buffer.data()), 0u);
    EXPECT_EQ(std::memcmp(buffer.data(), s, kPrintSettingsBlockSize), 0);
    EXPECT_EQ(buffer[kPrintSettingsBlockSize], 0xAB) << "372 bytes and no more";
    EXPECT_EQ(Entry<CopyOut>(1448)(nullptr), kPluginNullResult);

    buffer[48] = 0x42;  // the scale's low byte
    ASSERT_EQ(Entry<CopyIn>(1449)(buffer.data()), 0u);
    EXPECT_EQ(s->scale & 0xFF, 0x42);
    EXPECT_EQ(s->descriptionFlags, 0x11u) << "the description values are not part of the block";
    EXPECT_EQ(s->copies, 3) << "nor the job state";

    // The description values: the two handles cloned each way.
    const std::uint8_t data[4] = {1, 2, 3, 4};
    Handle description = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(data, &description, 4), 0);
    s->descriptionRecord = description;
    std::uint32_t extra[7] = {};
    ASSERT_EQ(Entry<std::uint32_t (*)(std::uint32_t*)>(1452)(extra), 0u);
    EXPECT_EQ(extra[0], 0x11u);
    ASSERT_NE(extra[5], 0u);
    EXPECT_NE(extra[5], description) << "the module owns a clone";
    EXPECT_EQ(std::memcmp(DerefHandle(extra[5]), data, 4), 0);
    EXPECT_EQ(extra[6], 0u) << "no table, no clone";
    extra[0] = 0x22;
    ASSERT_EQ(Entry<std::uint32_t (*)(const std::uint32_t*)>(1453)(extra), 0u);
    EXPECT_EQ(s->descriptionFlags, 0x22u);
    EXPECT_NE(s->descriptionRecord, extra[5]) << "the host keeps its own clone";
    FreeHandle(extra[5]);
    EXPECT_EQ(std::memcmp(DerefHandle(s->descriptionRecord), data, 4), 0);
    FreeHandle(s->descriptionRecord);
    FreeHandle(description);
    s->descriptionRecord = kNoHandle;

    // The device block ends with the printer record.
    Handle printer = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(data, &printer, 4), 0);
    s->printerRecord = printer;
    s->printerFlags = 0x80;
    std::uint8_t device[68] = {};
    ASSERT_EQ(Entry<CopyOut>(1454)(device), 0u);
    std::uint32_t word = 0;
    std::memcpy(&word, device, 4);
    EXPECT_EQ(word, 0x80u);
    std::memcpy(&word, device + 64, 4);
    EXPECT_NE(word, printer);
    EXPECT_EQ(GetHandleSize(word), 4);
    ASSERT_EQ(Entry<CopyIn>(1455)(device), 0u);
    EXPECT_NE(s->printerRecord, word);
    EXPECT_EQ(GetHandleSize(s->printerRecord), 4);
    FreeHandle(word);
    FreeHandle(s->printerRecord);
    FreeHandle(printer);
    s->printerRecord = kNoHandle;

    // The detailed status is bit 2 of the job options, set from bit 0.
    s->jobOptions = 0x01;
    ASSERT_EQ(Entry<Setter>(1457)(3), 0u);
    EXPECT_EQ(s->jobOptions, 0x05u);
    std::uint32_t value = 0;
    ASSERT_EQ(Read(1456, 8, &value), 0u);
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(Entry<Setter>(1457)(2), 0u);
    EXPECT_EQ(s->jobOptions, 0x01u);
}

TEST_F(HostStateWords, DocumentPrintSettingsNeedADocumentThatHasThem) {
    std::vector<std::uint8_t> buffer(kPrintSettingsBlockSize, 0);
    EXPECT_EQ(Entry<CopyOut>(1450)(buffer.data()), kPluginLimitBelowCount) << "no document";
    EXPECT_EQ(Entry<CopyIn>(1451)(buffer.data()), kPluginLimitBelowCount) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    const Handle own = CurrentDocument->printSettings;
    ASSERT_NE(own, kNoHandle);
    ASSERT_EQ(Entry<CopyOut>(1450)(buffer.data()), 0u);
    EXPECT_EQ(std::memcmp(buffer.data(), DerefHandle(own), kPrintSettingsBlockSize), 0);
    EXPECT_EQ(Entry<CopyOut>(1450)(nullptr), kPluginNullResult);
    buffer[16] = 7;  // the paper size index
    ASSERT_EQ(Entry<CopyIn>(1451)(buffer.data()), 0u);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(own)[16], 7);
    CurrentDocument->printSettings = kNoHandle;
    EXPECT_EQ(Entry<CopyOut>(1450)(buffer.data()), kPluginLimitBelowCount) << "a document without its own";
    CurrentDocument->printSettings = own;
}

}  // namespace

namespace {

TEST_F(HostStateWords, LibraryWindowsAreCounted) {
    using Get = std::uint32_t (*)(std::uint32_t*);
    std::uint32_t count = 9;
    ASSERT_EQ(Entry<Get>(505)(&count), 0u);
    EXPECT_EQ(count, 0u);
    const std::int16_t library = NewDocument(false);
    ASSERT_GE(library, 0);
    ASSERT_GE(NewDocument(false), 0);
    MarkLibrarySlot(library, 0x51);
    ASSERT_EQ(Entry<Get>(505)(&count), 0u);
    EXPECT_EQ(count, 1u) << "the library, not the document";
    EXPECT_EQ(Entry<Get>(505)(nullptr), kPluginNullResult);
    MarkLibrarySlot(library, 0);
}

TEST_F(HostStateWords, CharacterTablesAndTheCurrentParagraphFormat) {
    using GetAddress = std::uint32_t (*)(std::uintptr_t*);
    using SetAddress = std::uint32_t (*)(std::uintptr_t);
    std::uintptr_t lower = 0;
    ASSERT_EQ(Entry<GetAddress>(310)(&lower), 0u);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(lower), GetLowerCaseTable());
    std::uint8_t saved[256];
    std::memcpy(saved, GetLowerCaseTable(), 256);
    std::uint8_t table[256];
    for (int i = 0; i < 256; i++) table[i] = static_cast<std::uint8_t>(255 - i);
    ASSERT_EQ(Entry<SetAddress>(311)(reinterpret_cast<std::uintptr_t>(table)), 0u);
    EXPECT_EQ(GetLowerCaseTable()[0], 255) << "the module's table is copied in";
    EXPECT_EQ(Entry<SetAddress>(311)(0), kPluginNullResult);
    std::uintptr_t classes = 0, upper = 0;
    ASSERT_EQ(Entry<GetAddress>(308)(&classes), 0u);
    ASSERT_EQ(Entry<GetAddress>(312)(&upper), 0u);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(classes), GetCharacterClassTable());
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(upper), GetUpperCaseTable());
    SetCharacterTables(nullptr, saved, nullptr, nullptr);

    const ParaFormatRecord before = CurrentTextFormats.paragraph;
    ParaFormatRecord format{};
    format.useCount = 3;
    format.attributes.leading = Pt(14);
    ASSERT_EQ(Entry<CopyIn>(1954)(&format), 0u);
    ParaFormatRecord read{};
    ASSERT_EQ(Entry<CopyOut>(1953)(&read), 0u);
    EXPECT_EQ(read.attributes.leading, Pt(14));
    std::uint32_t first = 0;
    ASSERT_EQ(Entry<std::uint32_t (*)(std::uint32_t*)>(1843)(&first), 0u);
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(Entry<CopyOut>(1953)(nullptr), kPluginNullResult);
    CurrentTextFormats.paragraph = before;
}

}  // namespace
