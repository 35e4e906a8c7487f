#include "pictures/ole/item_data_object.h"

#include <new>

#include "pictures/ole/ole_objects.h"

sys::HResult ItemDataObject::QueryInterface(const sys::InterfaceId& iid, void** out) {
    if (!out) return sys::kResultPointer;
    *out = nullptr;
    if (iid == sys::kIidUnknown || iid == sys::kIidDataObject) {
        *out = static_cast<sys::DataObject*>(this);
        AddRef();
        return sys::kResultOk;
    }
    if (owner_) return OleRecordQueryInterface(owner_, iid, out);
    return sys::kResultNoInterface;
}

std::uint32_t ItemDataObject::Release() {
    if (count_ == 0) return 0;
    if (--count_ > 0) return count_;
    delete this;
    return 0;
}

ItemDataObject::~ItemDataObject() {
    for (ItemDataSlot& slot : slots_)
        if (slot.format.format != 0) sys::ReleaseStorageMedium(&slot.medium);
}

ItemDataSlot* ItemDataObject::FindSlot(std::uint16_t format) {
    for (ItemDataSlot& slot : slots_)
        if (slot.format.format == format && format != 0) return &slot;
    return nullptr;
}

sys::HResult ItemDataObject::GetData(const sys::FormatDesc* format, sys::StorageMedium* out) {
    if (!format || !out) return sys::kDataFormatInvalid;
    for (ItemDataSlot& slot : slots_) {
        if (slot.format.format == 0 || slot.format.format != format->format || slot.format.aspect != format->aspect) continue;
        // The receiver's release of the medium drops only the reference
        // added here; the data stays in the slot.
        out->medium = slot.medium.medium;
        out->pointer = slot.medium.pointer;
        out->releaser = static_cast<sys::DataObject*>(this);
        AddRef();
        return sys::kResultOk;
    }
    return sys::kDataFormatInvalid;
}

sys::HResult ItemDataObject::GetDataHere(const sys::FormatDesc* format, sys::StorageMedium* medium) {
    if (!format || !medium || !(format->medium & (sys::kMediumStorage | sys::kMediumStream))) return sys::kDataFormatInvalid;
    ItemDataSlot* slot = FindSlot(format->format);
    if (!slot) return sys::kDataFormatInvalid;
    // The receiver names the medium; the slot's own medium type says what
    // its pointer is, so a request for another medium is refused.
    if (format->medium == sys::kMediumStorage) {
        if (slot->medium.medium != sys::kMediumStorage || !slot->medium.storage || !medium->storage)
            return sys::kDataFormatInvalid;
        medium->medium = sys::kMediumStorage;
        return slot->medium.storage->CopyTo(medium->storage);
    }
    if (slot->medium.medium != sys::kMediumStream || !slot->medium.stream || !medium->stream) return sys::kDataFormatInvalid;
    sys::ElementStat stat;
    slot->medium.stream->Stat(&stat);
    medium->medium = sys::kMediumStream;
    slot->medium.stream->Seek(0, sys::kSeekSet, nullptr);
    return slot->medium.stream->CopyTo(medium->stream, stat.size, nullptr, nullptr);
}

sys::HResult ItemDataObject::QueryGetData(const sys::FormatDesc* format) {
    if (!format) return sys::kResultFalse;
    return FindSlot(format->format) ? sys::kResultOk : sys::kResultFalse;
}

sys::HResult ItemDataObject::SetData(const sys::FormatDesc* format, sys::StorageMedium* medium, bool release) {
    if (!release) return sys::kResultFail;
    if (!format || !medium) {
        for (ItemDataSlot& slot : slots_) {
            if (slot.format.format != 0) sys::ReleaseStorageMedium(&slot.medium);
            slot = ItemDataSlot{};
        }
        return sys::kResultOk;
    }
    // Format 0 marks an empty slot: data under it would be neither offered
    // nor released.
    if (format->format == 0) return sys::kResultFail;
    ItemDataSlot* slot = FindSlot(format->format);
    if (!slot)
        for (ItemDataSlot& s : slots_)
            if (s.format.format == 0) {
                slot = &s;
                break;
            }
    if (!slot) return sys::kResultFail;
    if (slot->format.format != 0) sys::ReleaseStorageMedium(&slot->medium);
    slot->format = *format;
    slot->medium = *medium;
    return sys::kResultOk;
}

sys::HResult ItemDataObject::EnumFormatEtc(std::uint32_t direction, sys::EnumFormats** out) {
    if (!out) return sys::kResultFail;
    *out = nullptr;
    if (direction != sys::kDataDirGet) return sys::kResultFail;
    auto* e = new (std::nothrow) FormatEnumerator(slots_, 0, static_cast<sys::DataObject*>(this));
    if (!e) return sys::kResultFail;
    e->AddRef();
    *out = e;
    return sys::kResultOk;
}

sys::HResult FormatEnumerator::QueryInterface(const sys::InterfaceId& iid, void** out) {
    if (!out) return sys::kResultPointer;
    *out = nullptr;
    if (iid == sys::kIidUnknown || iid == sys::kIidEnumFormats) {
        *out = static_cast<sys::EnumFormats*>(this);
        AddRef();
        return sys::kResultOk;
    }
    return sys::kResultNoInterface;
}

std::uint32_t FormatEnumerator::AddRef() {
    owner_->AddRef();
    return ++count_;
}

std::uint32_t FormatEnumerator::Release() {
    sys::Unknown* owner = owner_;
    std::uint32_t left = --count_;
    if (left == 0) delete this;
    owner->Release();
    return left;
}

sys::HResult FormatEnumerator::Next(std::uint32_t count, sys::FormatDesc* out, std::uint32_t* fetched) {
    if (!fetched && count != 1) return sys::kResultPointer;
    if (fetched) *fetched = 0;
    if (position_ >= kItemDataSlots || !out) return sys::kResultFalse;
    std::uint32_t copied = 0;
    while (copied < count && position_ < kItemDataSlots) {
        const ItemDataSlot& slot = slots_[position_++];
        if (slot.format.format != 0) out[copied++] = slot.format;
    }
    if (fetched) *fetched = copied;
    return copied == count ? sys::kResultOk : sys::kResultFalse;
}

sys::HResult FormatEnumerator::Skip(std::uint32_t count) {
    std::uint32_t passed = 0;
    while (passed < count && position_ < kItemDataSlots)
        if (slots_[position_++].format.format != 0) ++passed;
    return passed == count ? sys::kResultOk : sys::kResultFalse;
}

sys::HResult FormatEnumerator::Clone(sys::EnumFormats** out) {
    if (!out) return sys::kResultPointer;
    auto* e = new (std::nothrow) FormatEnumerator(slots_, position_, static_cast<sys::EnumFormats*>(this));
    if (!e) return sys::kResultOutOfMemory;
    e->AddRef();
    *out = e;
    return sys::kResultOk;
}
