// Which spread a document window shows, its pages or a master, as the
// document model, the Document Layout palette and the dialogs below the item
// editing code ask for it. The switch itself is SetMasterPageView
// (editing/master_view.h), which that code installs here; until it is
// installed the view stays as it is.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Results of SetMasterPageView besides the messages 49 and 50 of a master
// that breaks a rule (it then stays shown with the culprit selected).
constexpr std::int16_t kMasterViewDone = 0;
constexpr std::int16_t kMasterViewNoReferenceCopy = 1;
// The view went back to the pages, but scratch room ran out while the
// master's changes were carried over: some pages lack them (the user is told).
constexpr std::int16_t kMasterViewPagesNotUpdated = -108;

// SetMasterPageView through the installed hook; kMasterViewDone, with the
// view unchanged, without one.
std::int16_t RequestMasterPageView(std::int16_t master, bool redraw);

struct MasterPageViewHooks {
    std::int16_t (*setMasterPageView)(std::int16_t master, bool redraw) = nullptr;
};
void SetMasterPageViewHooks(const MasterPageViewHooks& hooks);

// The page numbers (16-bit) of every document page based on the master, in
// spread order and page order within a spread; the caller frees the handle.
// kNoHandle when memory runs out.
Handle ListPagesUsingMaster(std::int16_t master);
