// The document-wide services of dash and stripe styles above the list
// itself: whether a style is in use, the one-line description the dialogs
// show, and the announcement that follows every change of a list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "geometry/stroke/dash_stripe.h"

// What the shell provides: its tool defaults and the line-style menus.
struct DashStyleServiceHooks {
    // Whether a tool default (the document's, or the application's without
    // one) that is not a group frames with dash or stripe id.
    bool (*toolDefaultUsesDashStyle)(std::uint16_t id) = nullptr;
    // Builds the line-style menu again: the current document's, or with
    // forDefaults the one shown without a document.
    void (*rebuildLineStyleMenu)(bool forDefaults) = nullptr;
    // The line tools' defaults framed with from take to.
    void (*replaceInLineToolDefaults)(std::uint16_t from, std::uint16_t to) = nullptr;
    // Redraws the whole view of the current document.
    void (*invalidateDocumentView)() = nullptr;
};
void SetDashStyleServiceHooks(const DashStyleServiceHooks& hooks);

struct ItemRecord;
// Every item of every spread of the current document, master spreads
// included, whichever of them the document window shows.
void ForEachDocumentItem(const std::function<void(ItemRecord*)>& visit);

// True as soon as one use is found: a dash or stripe frame of an item of the
// current document, a rule of a paragraph style sheet (the document's, or
// the defaults without one), a rule of a paragraph format of the document,
// or a tool default.
bool IsDashStyleInUse(std::uint16_t id);

// After any change of a list: the document's line-style menu is rebuilt;
// without a document the default list's resource is written back to the
// preferences file, the borrowed list given back and the default menu
// rebuilt; then the Measurements palette and every window are refreshed.
void NotifyDashStylesChanged(Handle list);

// The description of a style, its items joined by ";   " (labels from the
// interface list). False when there is no output.
bool DescribeDashStripe(const DashStyleRecord& record, bool withName, std::string* text);
// The same into a text handle (replaced), as the dialogs keep it.
bool DescribeDashStripe(const DashStyleRecord& record, bool withName, Handle text);

// The line tools' defaults framed with from take to (through the shell).
void ReplaceDashStyleInToolDefaults(std::uint16_t from, std::uint16_t to);

// The current document's whole view drawn again (after its styles changed).
void InvalidateDocumentViewForStyles();

// Installs NotifyDashStylesChanged as the list's notifier.
void InstallDashStyleServices();
