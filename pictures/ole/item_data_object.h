// The data object the program offers for a picture box (clipboard copies
// and drags out): three format slots, each a format description with the
// medium that carries it, and the enumerator that lists them.
//
// The object starts with no reference; whoever keeps it (the object record
// of the box, the clipboard, a drag) holds one, and it is freed, with the
// media of its slots, when the last is released.
#pragma once

#include <cstdint>

#include "system/ole/ole.h"

struct OleObjectRecord;

constexpr int kItemDataSlots = 3;

struct ItemDataSlot {
    sys::StorageMedium medium;
    sys::FormatDesc format{0, nullptr, 0, 0, 0};
};

class ItemDataObject final : public sys::DataObject {
public:
    // owner: the record whose object is offered, the empty clipboard record,
    // or none for a plain picture.
    explicit ItemDataObject(OleObjectRecord* owner) : owner_(owner) {}

    sys::HResult QueryInterface(const sys::InterfaceId& iid, void** out) override;
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override;
    sys::HResult GetData(const sys::FormatDesc* format, sys::StorageMedium* out) override;
    sys::HResult GetDataHere(const sys::FormatDesc* format, sys::StorageMedium* medium) override;
    sys::HResult QueryGetData(const sys::FormatDesc* format) override;
    sys::HResult GetCanonicalFormatEtc(const sys::FormatDesc*, sys::FormatDesc*) override { return sys::kDataSameFormat; }
    sys::HResult SetData(const sys::FormatDesc* format, sys::StorageMedium* medium, bool release) override;
    sys::HResult EnumFormatEtc(std::uint32_t direction, sys::EnumFormats** out) override;
    sys::HResult DAdvise(const sys::FormatDesc*, std::uint32_t, sys::AdviseSink*, std::uint32_t*) override { return sys::kResultFail; }
    sys::HResult DUnadvise(std::uint32_t) override { return sys::kResultFail; }
    sys::HResult EnumDAdvise(void**) override { return sys::kResultFail; }

    // The record is going: other interfaces are no longer asked of it.
    void DetachOwner() { owner_ = nullptr; }
    OleObjectRecord* owner() const { return owner_; }
    std::uint32_t count() const { return count_; }

private:
    ~ItemDataObject();
    ItemDataSlot* FindSlot(std::uint16_t format);

    OleObjectRecord* owner_;
    std::uint32_t count_ = 0;
    ItemDataSlot slots_[kItemDataSlots];
    friend class FormatEnumerator;
};

class FormatEnumerator final : public sys::EnumFormats {
public:
    // owner: the data object or the enumerator it was cloned from; it is
    // kept alive while this lives.
    FormatEnumerator(const ItemDataSlot* slots, std::uint16_t position, sys::Unknown* owner)
        : slots_(slots), position_(position), owner_(owner) {}

    sys::HResult QueryInterface(const sys::InterfaceId& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    sys::HResult Next(std::uint32_t count, sys::FormatDesc* out, std::uint32_t* fetched) override;
    sys::HResult Skip(std::uint32_t count) override;
    sys::HResult Reset() override {
        position_ = 0;
        return sys::kResultOk;
    }
    sys::HResult Clone(sys::EnumFormats** out) override;

private:
    ~FormatEnumerator() = default;
    const ItemDataSlot* slots_;
    std::uint16_t position_;
    std::uint32_t count_ = 0;
    sys::Unknown* owner_;
};
