// The Insert Object dialog driven by keys: a new object of the class
// chosen, or a file linked, and Cancel changing nothing.
#include <gtest/gtest.h>

#include "system/dialogs/insert_object_dialog.h"
#include "system/controls/control_messages.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"

using namespace sys;

namespace {


constexpr ClassId kFirst{0x11, 1, 1, {1}}, kSecond{0x22, 2, 2, {2}};

void TypeText(const char* text) {
    for (const char* c = text; *c; ++c) {
        if (*c >= 'a' && *c <= 'z') InjectKeyStroke(*c - 'a' + 'A');
        else if (*c == '/') InjectKeyStroke(0xBF);
        else if (*c == '.') InjectKeyStroke(0xBE);
    }
}

TEST(InsertObjectDialog, ANewObjectOfTheChosenClassOrALinkedFile) {
    ASSERT_TRUE(SelectDisplay("headless"));
    ResetWindowSystem();
    UseManualClock(true);
    RegisterObjectClass({kFirst, u"Alpha Drawing", [] { return static_cast<OleObject*>(nullptr); }, true});
    RegisterObjectClass({kSecond, u"Beta Chart", [] { return static_cast<OleObject*>(nullptr); }, true});

    // The built-in package heads the list, Create New on it.
    InsertObjectDialogRequest p;
    InjectKeyStroke(kKeyReturn);
    ASSERT_EQ(ShowInsertObjectDialog(p), kIdOk);
    EXPECT_TRUE(p.flags & kInsertObjectCreateNew);
    EXPECT_TRUE(p.clsid == kClsidPackage);

    // Down to the last class, Return takes it.
    InsertObjectDialogRequest r;
    InjectKeyStroke(kKeyTab);  // from the radio buttons to the list
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyDown);
    InjectKeyStroke(kKeyReturn);
    ASSERT_EQ(ShowInsertObjectDialog(r), kIdOk);
    EXPECT_TRUE(r.flags & kInsertObjectCreateNew);
    EXPECT_TRUE(r.clsid == kSecond);

    // Create from File, a name typed, Link checked.
    InsertObjectDialogRequest f;
    InjectKeyStroke('F', 4);  // Alt+F: Create from File
    InjectKeyStroke('I', 4);  // Alt+I: the file field
    TypeText("/tmp/a.bmp");
    InjectKeyStroke('L', 4);  // Alt+L: Link
    InjectKeyStroke(kKeyReturn);
    ASSERT_EQ(ShowInsertObjectDialog(f), kIdOk);
    EXPECT_EQ(f.flags & (kInsertObjectCreateNew | kInsertObjectCreateFromFile | kInsertObjectCheckLink),
              kInsertObjectCreateFromFile | kInsertObjectCheckLink);
    EXPECT_EQ(f.fileName, "/tmp/a.bmp");

    InsertObjectDialogRequest c;
    c.fileName = "kept";
    InjectKeyStroke(kKeyEscape);
    EXPECT_EQ(ShowInsertObjectDialog(c), kIdCancel);
    EXPECT_EQ(c.fileName, "kept");
    UnregisterObjectClass(kFirst);
    UnregisterObjectClass(kSecond);
    ResetWindowSystem();
}

}  // namespace
