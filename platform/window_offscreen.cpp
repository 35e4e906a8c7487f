// Offscreen drawing for windows, with its cache of memory contexts and bitmaps.
#include "platform/window_offscreen.h"

#include <algorithm>
#include <vector>

#include "system/window/window.h"

namespace {

struct CachedOffscreenBitmap {
    std::int32_t width = 0, height = 0, depth = 0;
    sys::DrawObject bitmap = 0;
    std::int32_t inUse = 0;
    std::uint32_t lastUse = 0;
};

struct OffscreenDcEntry {
    LongRect rect{};
    std::int32_t depth = 0;
    sys::DeviceContext memory = 0;
    sys::DeviceContext caller = 0;
    std::int32_t bitmapSlot = 0;  // index + 1
    sys::DrawObject ownBitmap = 0;
    sys::DrawObject palette = 0;
    std::uint32_t flags = 0;
    bool ownContext = false;
    std::int32_t nesting = 0;
    std::uint32_t lastUse = 0;
    int savedLevel = 0;
};

struct Cache {
    bool made = false;
    bool enabled = true;
    std::vector<CachedOffscreenBitmap> bitmaps;
    std::vector<OffscreenDcEntry> entries;
    std::uint32_t error = 0;
    std::int16_t detail = 0;
};

Cache& C() {
    static Cache c;
    return c;
}

std::uint32_t Fail(std::uint32_t code, std::int16_t detail = 0) {
    C().error = code;
    C().detail = detail;
    return code;
}

std::uint32_t Ticks() { return sys::GetTickCount() * 3 / 50; }

int ContextDepth(sys::DeviceContext dc) {
    if (sys::DrawObject bitmap = sys::GetContextBitmap(dc)) {
        sys::BitmapInfo info;
        if (sys::GetBitmapInfo(bitmap, &info)) return info.planes * info.bitsPixel;
    }
    return sys::QueryDeviceCaps(dc, sys::kCapsBitsPixel) * sys::QueryDeviceCaps(dc, sys::kCapsPlanes);
}

// The offscreen rectangle is in the caller's device coordinates; transfers
// and clip boxes are in each context's logical ones.
sys::DrawPoint ToLogical(sys::DeviceContext dc, std::int32_t x, std::int32_t y) {
    sys::DrawPoint p{x, y};
    sys::DeviceToLogical(dc, &p, 1);
    return p;
}

LongRect BoxToDevice(sys::DeviceContext dc, const sys::DrawRect& box) {
    sys::DrawPoint corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    sys::LogicalToDevice(dc, corners, 2);
    return LongRect{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                    std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
}

// Copies the rectangle between the window and the offscreen bitmap, whose
// first pixel stands for the rectangle's top-left corner.
void TransferOffscreen(sys::DeviceContext window, sys::DeviceContext memory, const LongRect& r, bool toWindow) {
    const sys::DrawPoint w = ToLogical(window, r.left, r.top), m = ToLogical(memory, 0, 0);
    const std::int32_t width = r.right - r.left, height = r.bottom - r.top;
    if (toWindow) sys::TransferBlock(window, w.x, w.y, width, height, memory, m.x, m.y, sys::kRopSourceCopy);
    else sys::TransferBlock(memory, m.x, m.y, width, height, window, w.x, w.y, sys::kRopSourceCopy);
}

OffscreenDcEntry* EntryOfMemory(sys::DeviceContext dc) {
    for (auto& e : C().entries)
        if (e.memory && e.memory == dc && e.nesting > 0) return &e;
    return nullptr;
}

void ReleaseEntry(OffscreenDcEntry& e) {
    if (e.memory && !e.ownContext) {
        if (e.savedLevel) sys::RestoreContext(e.memory, e.savedLevel);
        sys::DeleteContext(e.memory);
    }
    e = OffscreenDcEntry{};
}

OffscreenDcEntry* NewOffscreenDcEntry(sys::DeviceContext caller, sys::DeviceContext own, int depth,
                                      std::uint32_t flags, const LongRect& rect) {
    Cache& c = C();
    OffscreenDcEntry* slot = nullptr;
    if (!own) {
        const sys::DrawObject callerPalette = sys::GetCurrentDrawingObject(caller, sys::kObjectPalette);
        for (auto& e : c.entries)
            if (e.memory && e.nesting == 0 && !e.ownContext && e.depth == depth &&
                sys::GetCurrentDrawingObject(e.memory, sys::kObjectPalette) == callerPalette) {
                slot = &e;
                break;
            }
    }
    if (!slot) {
        for (auto& e : c.entries)
            if (!e.memory) {
                slot = &e;
                break;
            }
    }
    if (!slot) {
        OffscreenDcEntry* oldest = nullptr;
        for (auto& e : c.entries)
            if (e.nesting == 0 && (!oldest || e.lastUse < oldest->lastUse)) oldest = &e;
        if (oldest) {
            ReleaseEntry(*oldest);
            slot = oldest;
        }
    }
    if (!slot) {
        c.entries.emplace_back();
        slot = &c.entries.back();
    }
    if (!slot->memory) {
        if (own) {
            slot->memory = own;
            slot->ownContext = true;
        } else {
            slot->memory = sys::NewMemoryContext(caller);
            if (!slot->memory) return nullptr;
            slot->savedLevel = sys::SaveContext(slot->memory);
            slot->ownBitmap = sys::GetContextBitmap(slot->memory);
        }
    }
    slot->caller = caller;
    slot->flags = flags;
    slot->depth = depth;
    slot->rect = rect;
    return slot;
}

int FindCachedBitmap(int depth, int width, int height) {
    auto& b = C().bitmaps;
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i].bitmap && b[i].inUse == 0 && b[i].depth == depth && b[i].width >= width && b[i].height >= height)
            return int(i);
    return -1;
}

int NewCachedBitmap(sys::DeviceContext caller, int depth, int width, int height) {
    auto& b = C().bitmaps;
    width = std::max(width, 1), height = std::max(height, 1);
    const sys::DrawObject bitmap =
        depth == 1 ? sys::NewBitmap(width, height, 1, 1, nullptr) : sys::NewCompatibleBitmap(caller, width, height);
    if (!bitmap) return -1;
    int slot = -1;
    for (size_t i = 0; i < b.size() && slot < 0; ++i)
        if (!b[i].bitmap) slot = int(i);
    if (slot < 0) {
        for (size_t i = 0; i < b.size(); ++i)
            if (b[i].inUse == 0 && (slot < 0 || b[i].lastUse < b[size_t(slot)].lastUse)) slot = int(i);
        if (slot >= 0) sys::DeleteDrawingObject(b[size_t(slot)].bitmap);
    }
    if (slot < 0) {
        b.emplace_back();
        slot = int(b.size() - 1);
    }
    b[size_t(slot)] = CachedOffscreenBitmap{width, height, depth, bitmap, 0, Ticks()};
    return slot;
}

}  // namespace

std::uint32_t CopyDcState(sys::DeviceContext target, sys::DeviceContext source, std::uint32_t flags) {
    if (!target || !source) return Fail(kOffscreenNoContext);
    if (sys::DrawObject palette = sys::GetCurrentDrawingObject(source, sys::kObjectPalette))
        sys::SelectContextPalette(target, palette, false);
    for (int kind : {sys::kObjectPen, sys::kObjectBrush, sys::kObjectFont})
        if (sys::DrawObject o = sys::GetCurrentDrawingObject(source, kind); o && !sys::SelectDrawingObject(target, o))
            return Fail(kOffscreenNoResource);
    if (flags & kOffscreenWithClip) {
        sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
        if (sys::GetClipRegion(source, clip) == 1) sys::SelectClipRegion(target, clip);
        else sys::SelectClipRegion(target, 0);
        sys::DeleteDrawingObject(clip);
    } else {
        sys::SelectClipRegion(target, 0);
    }
    CopyDCState(source, target);
    sys::SetMapMode(target, sys::GetMapMode(source));
    sys::SetTextCharacterExtra(target, sys::GetTextCharacterExtra(source));
    sys::DrawSize extent;
    if (sys::GetWindowExtent(source, &extent)) sys::SetWindowExtent(target, extent.cx, extent.cy);
    return kOffscreenOk;
}

std::uint32_t InitWindowOffscreen() {
    Cache& c = C();
    if (c.made) return kOffscreenOk;
    c.bitmaps.assign(10, CachedOffscreenBitmap{});
    c.entries.assign(3, OffscreenDcEntry{});
    c.enabled = true;
    c.made = true;
    return kOffscreenOk;
}

std::uint32_t ShutdownWindowOffscreen() {
    Cache& c = C();
    for (auto& e : c.entries)
        if (e.memory) {
            if (e.bitmapSlot && !e.ownContext) sys::SelectDrawingObject(e.memory, e.ownBitmap);
            ReleaseEntry(e);
        }
    for (auto& b : c.bitmaps)
        if (b.bitmap) sys::DeleteDrawingObject(b.bitmap);
    c.bitmaps.clear();
    c.entries.clear();
    c.made = false;
    return kOffscreenOk;
}

std::uint32_t SetWindowOffscreenEnabled(bool enabled, bool* previous) {
    if (previous) *previous = C().enabled;
    C().enabled = enabled;
    return kOffscreenOk;
}

std::uint32_t GetWindowOffscreenError(std::int16_t* detail) {
    if (detail) *detail = C().detail;
    return C().error;
}

int CountOffscreenContextSlots() { return int(C().entries.size()); }
int CountOffscreenBitmaps() {
    int n = 0;
    for (const auto& b : C().bitmaps) n += b.bitmap != 0;
    return n;
}

std::uint32_t OffscreenBegin(sys::DeviceContext* dcVariable, const LongRect* rectIn, int depth, std::uint32_t flags) {
    if (!dcVariable) return Fail(kOffscreenNoContext);
    if (rectIn && (rectIn->right - rectIn->left < 1 || rectIn->bottom - rectIn->top < 1)) return Fail(kOffscreenBadRect);
    if (depth < 0) return Fail(kOffscreenBadDepth);
    if (flags > 63) return Fail(kOffscreenBadFlags);
    Cache& c = C();
    if (!c.made || c.bitmaps.size() < 10 || c.entries.size() < 3) return Fail(kOffscreenNoResource);
    if (flags & kOffscreenCopyAttributesBack) flags |= kOffscreenWithClip;
    sys::DeviceContext caller = *dcVariable;
    if (!caller) {
        caller = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(sys::GetDesktopWindowHandle()));
        if (!caller) return Fail(kOffscreenNoContext);
    }
    LongRect rect;
    if (rectIn) {
        rect = *rectIn;
    } else {
        sys::DrawRect box;
        sys::GetClipBox(caller, &box);
        rect = BoxToDevice(caller, box);
    }
    // A nested bracket on the memory context of an open entry.
    if (OffscreenDcEntry* open = EntryOfMemory(caller); open && !(flags & (kOffscreenSeparate | kOffscreenNoPixelsOut))) {
        if (depth == 0 || depth == open->depth) {
            ++open->nesting;
            return kOffscreenOk;
        }
        if (depth != 1) return Fail(kOffscreenBadDepth);
    }
    OffscreenDcEntry* entry = nullptr;
    const bool memoryCaller = sys::GetContextBitmap(caller) != 0;
    const int callerDepth = ContextDepth(caller);
    if (memoryCaller && (depth == 0 || depth == callerDepth) && !(flags & (kOffscreenSeparate | kOffscreenNoPixelsOut))) {
        entry = NewOffscreenDcEntry(caller, caller, callerDepth, flags | kOffscreenNoPixelsIn | kOffscreenNoPixelsOut, rect);
        if (!entry) return Fail(kOffscreenNoResource);
        ++entry->nesting;
        entry->lastUse = Ticks();
        return kOffscreenOk;
    }
    if (depth == 0) depth = callerDepth;
    if (!(flags & kOffscreenNoPixelsOut)) {
        sys::DrawRect box;
        if (sys::GetClipBox(caller, &box) != sys::kRegionError) {
            const LongRect device = BoxToDevice(caller, box);
            box = sys::DrawRect{device.left, device.top, device.right, device.bottom};
            rect.left = std::max(rect.left, box.left), rect.top = std::max(rect.top, box.top);
            rect.right = std::min(rect.right, box.right), rect.bottom = std::min(rect.bottom, box.bottom);
        }
    }
    const bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
    if (flags & (kOffscreenSeparate | kOffscreenNoPixelsOut)) {
        entry = NewOffscreenDcEntry(caller, 0, depth, flags, rect);
    } else if (c.enabled && !empty) {
        for (auto& e : c.entries) {
            if (!e.memory || e.nesting == 0 || e.caller != caller || e.ownContext) continue;
            if ((e.flags & ~(kOffscreenNoAttributes | kOffscreenNoPixelsIn)) != (flags & ~(kOffscreenNoAttributes | kOffscreenNoPixelsIn)))
                continue;
            if (e.depth != depth || e.rect.left > rect.left || e.rect.top > rect.top || e.rect.right < rect.right ||
                e.rect.bottom < rect.bottom)
                continue;
            entry = &e;
            break;
        }
        if (!entry) entry = NewOffscreenDcEntry(caller, 0, depth, flags, rect);
    } else {
        // Disabled, or nothing to draw: the caller's own context, counted.
        entry = NewOffscreenDcEntry(caller, caller, callerDepth, flags | kOffscreenNoPixelsIn | kOffscreenNoPixelsOut, rect);
        if (!entry) return Fail(kOffscreenNoResource);
        ++entry->nesting;
        entry->lastUse = Ticks();
        return kOffscreenOk;
    }
    if (!entry) return Fail(kOffscreenNoResource, GetMemoryError());
    const int w = entry->rect.right - entry->rect.left, h = entry->rect.bottom - entry->rect.top;
    if (entry->nesting == 0 && !entry->ownContext) {
        int slot = FindCachedBitmap(depth, w, h);
        if (slot < 0) slot = NewCachedBitmap(caller, depth, w, h);
        if (slot < 0) {
            ReleaseEntry(*entry);
            return Fail(kOffscreenNoResource);
        }
        CachedOffscreenBitmap& b = c.bitmaps[size_t(slot)];
        sys::SelectDrawingObject(entry->memory, b.bitmap);
        ++b.inUse;
        b.lastUse = Ticks();
        entry->bitmapSlot = slot + 1;
        if (!(flags & kOffscreenNoAttributes)) CopyDcState(entry->memory, caller, flags & kOffscreenWithClip);
        sys::DrawPoint vp;
        sys::GetViewportOrigin(caller, &vp);
        // The caller's coordinates still apply: the rectangle's corner lands
        // on the bitmap's first pixel.
        if (memoryCaller) vp = {0, 0};
        sys::SetViewportOrigin(entry->memory, vp.x - entry->rect.left, vp.y - entry->rect.top);
        sys::OffsetClipRegion(entry->memory, -entry->rect.left, -entry->rect.top);
        sys::DrawSize extent;
        if (sys::GetViewportExtent(caller, &extent)) sys::SetViewportExtent(entry->memory, extent.cx, extent.cy);
    }
    ++entry->nesting;
    entry->lastUse = Ticks();
    if (entry->nesting == 1 && !(entry->flags & kOffscreenNoPixelsIn)) {
        const sys::ColorRef t = sys::SetTextColor(entry->memory, 0), b = sys::SetBackgroundColor(entry->memory, 0xFFFFFF);
        TransferOffscreen(caller, entry->memory, entry->rect, false);
        sys::SetTextColor(entry->memory, t);
        sys::SetBackgroundColor(entry->memory, b);
    }
    *dcVariable = entry->memory;
    return kOffscreenOk;
}

std::uint32_t OffscreenEnd(sys::DeviceContext* dcVariable) {
    if (!dcVariable || !*dcVariable) return Fail(kOffscreenNoContext);
    OffscreenDcEntry* entry = EntryOfMemory(*dcVariable);
    if (!entry) return Fail(kOffscreenNoEntry);
    if (entry->nesting > 1) {
        --entry->nesting;
        return kOffscreenOk;
    }
    const LongRect r = entry->rect;
    if (!(entry->flags & kOffscreenNoPixelsOut)) {
        sys::DrawObject previous = 0;
        if (entry->palette) {
            previous = sys::SelectContextPalette(entry->caller, entry->palette, false);
            sys::RealizeContextPalette(entry->caller);
        }
        TransferOffscreen(entry->caller, entry->memory, r, true);
        if (entry->palette) sys::SelectContextPalette(entry->caller, previous, false);
    }
    if (!entry->ownContext && entry->bitmapSlot) {
        sys::SelectDrawingObject(entry->memory, entry->ownBitmap);
        CachedOffscreenBitmap& b = C().bitmaps[size_t(entry->bitmapSlot - 1)];
        if (b.inUse > 0) --b.inUse;
        b.lastUse = Ticks();
        entry->bitmapSlot = 0;
        entry->palette = 0;
    }
    if (entry->flags & kOffscreenCopyAttributesBack) {
        // The offscreen's clip was moved into its bitmap's coordinates; it
        // goes back to the caller where it came from.
        CopyDcState(entry->caller, entry->memory, entry->flags & kOffscreenWithClip);
        sys::OffsetClipRegion(entry->caller, r.left, r.top);
    }
    *dcVariable = entry->caller;
    entry->caller = 0;
    entry->nesting = 0;
    entry->lastUse = Ticks();
    if (entry->ownContext) *entry = OffscreenDcEntry{};
    return kOffscreenOk;
}

std::uint32_t RealizeDCPalette(sys::DeviceContext dc) {
    if (!dc) return Fail(kOffscreenNoContext);
    sys::RealizeContextPalette(dc);
    if (OffscreenDcEntry* e = EntryOfMemory(dc)) e->palette = sys::GetCurrentDrawingObject(dc, sys::kObjectPalette);
    return kOffscreenOk;
}

std::uint32_t PushClipRect(sys::DeviceContext dc, const LongRect& rect, std::uint32_t flags, sys::DrawObject* saved) {
    if (!dc || !saved) return Fail(kOffscreenNoContext);
    sys::DrawObject current = sys::NewRectRegion(0, 0, 0, 0);
    if (sys::GetClipRegion(dc, current) != 1) {
        sys::DeleteDrawingObject(current);
        current = 0;
    }
    *saved = current;
    sys::DrawPoint vp;
    sys::GetViewportOrigin(dc, &vp);
    sys::DrawObject clip = sys::NewRectRegion(rect.left + vp.x, rect.top + vp.y, rect.right + vp.x, rect.bottom + vp.y);
    if (current && !(flags & 1)) sys::CombineRegions(clip, clip, current, sys::kCombineAnd);
    sys::SelectClipRegion(dc, clip);
    sys::DeleteDrawingObject(clip);
    return kOffscreenOk;
}

std::uint32_t PopClipRect(sys::DeviceContext dc, sys::DrawObject saved) {
    if (!dc) return Fail(kOffscreenNoContext);
    sys::SelectClipRegion(dc, saved);
    if (saved) sys::DeleteDrawingObject(saved);
    return kOffscreenOk;
}
