// Putting objects into picture boxes: Insert Object's creation of a new
// object of a class, an object of a file, or a link to a file.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "system/ole/ole.h"
#include "system/window/window.h"

// What the Insert Object dialog answers.
constexpr std::uint32_t kInsertCreateNew = 0x2;
constexpr std::uint32_t kInsertCreateFromFile = 0x4;
constexpr std::uint32_t kInsertCheckLink = 0x8;
constexpr std::uint32_t kInsertVerifyServersExist = 0x400;
struct InsertObjectRequest {
    std::uint32_t flags = kInsertCreateNew | kInsertVerifyServersExist;
    sys::ClassId clsid{};
    char fileName[256] = {};
};

// Makes the object the request names in the box, whose record has been
// made (NewOleObjectRecord). A new object is shown by its server and gets
// its picture when the server saves or sends data; an object of a file
// shows its picture at once. False, with no storage left, when the object
// could not be made; the caller frees the record then.
bool InsertOleObject(PictureBoxRecord* box, const InsertObjectRequest& request);

// Edit > Insert Object for the current picture box: the dialog, then the
// object it names replaces the box's object. False when cancelled or the
// object could not be made.
bool RunInsertObjectCommand(sys::WindowHandle owner);
// Edit > Paste Special: the clipboard's forms in a dialog; the one chosen
// is embedded, pasted as a picture, or linked into the current picture box.
void RunPasteSpecialCommand(sys::WindowHandle owner);
// Edit menu commands 206, 210 and 212, and the package hooks (the Save
// dialog for a package's copy, the Open dialog for a new package's file).
void RegisterOleCommands();

// Runs a verb of the box's object (0 the primary one) in its server, the
// object told the program's and the window's names first.
sys::HResult DoOleVerb(PictureBoxRecord* box, std::int32_t verb);
// The same for the current item; nothing without an object.
void RunObjectVerbCommand(std::int32_t verb);
// A double click on a picture box: its object's primary verb, unless the
// picture is locked. False when the box holds no object (the click is
// then the picture's own).
bool OpenObjectOnDoubleClick(PictureBoxRecord* box);

// --- The clipboard ---------------------------------------------------------------
// The registered "VPRS 4.0 Picture Data" format (start-up).
void SetPictureDataFormat(std::uint16_t format);
// The object clipboard's data of a format as global memory (a copy the
// caller frees); null when the object clipboard holds none. The picture
// paste reads the program's picture data here when the system clipboard
// gives none.
sys::GlobalHandle GetOleClipboardData(std::uint16_t format);
// Copy and Cut of a box holding an object: the object (its storage), its
// rendering and the program's picture data (when given) go on the object
// clipboard beside the item clipboard.
void CopyOleObjectToClipboard(PictureBoxRecord* box, const void* pictureData, std::size_t size);
bool CanCreateFromClipboard();
bool CanLinkFromClipboard();
// Paste and Paste Link into the box (its record made by the caller); false
// with no object made when the clipboard gives none.
bool CreateOleObjectFromClipboard(PictureBoxRecord* box, bool link);
// Paste into a picture box when the clipboard holds an object that can be
// embedded: false when it does not (the picture paste then follows).
bool PasteOleObjectIntoPictureBox(PictureBoxRecord* box);
void GetOleClipboardState(bool* canPaste, bool* canPasteSpecial, bool* canLink);
