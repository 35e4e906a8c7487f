// An item's embedded-object field: a record of a live object (made by the
// picture layer, which fills these hooks) or, without one, a block owned
// like the item's tagged data. Item copies, undo records and disposal go
// through these calls so that a live object is shared, duplicated and
// released rather than copied or freed as bytes.
#pragma once

#include "model/item.h"

struct EmbeddedObjectHooks {
    // Each answers true when the field held a live object and was dealt
    // with; duplicate answers -1 for no live object, 0 failed, 1 done.
    int (*duplicate)(ItemRecord* source, ItemRecord* copy, std::int16_t targetSlot) = nullptr;
    bool (*share)(ItemRecord* copy) = nullptr;                          // one more use
    bool (*repoint)(ItemRecord* item) = nullptr;                        // the object now answers to this item
    bool (*dispose)(ItemRecord* item) = nullptr;
};
void SetEmbeddedObjectHooks(const EmbeddedObjectHooks& hooks);

// A duplicate item's own object, made for the document of targetSlot;
// false when it could not be made (the copy's field is then 0).
bool DuplicateEmbeddedObject(ItemRecord* source, ItemRecord* copy, std::int16_t targetSlot);
// A record copy (undo, tracking) that uses the same object; false without memory.
bool ShareEmbeddedObject(ItemRecord* copy);
// The object moved with a record into another item.
void RepointEmbeddedObject(ItemRecord* item);
// Releases the item's use and clears the field.
void DisposeEmbeddedObject(ItemRecord* item);
