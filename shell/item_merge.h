// Item > Merge: the members of the current group or multiple selection
// become one item. The backmost member (the target) survives with its kind,
// content and attributes and takes the combined outline as a Bezier box, or
// the lines joined end to end as a Bezier line; the other members go with
// the group, in one undoable step.
//
// Called by the menu dispatcher (commands 1601 to 1607) and by Redo.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::int16_t kCommandMergeIntersection = 1601;
constexpr std::int16_t kCommandMergeUnion = 1602;
constexpr std::int16_t kCommandMergeDifference = 1603;
constexpr std::int16_t kCommandMergeReverseDifference = 1604;
constexpr std::int16_t kCommandMergeExclusiveOr = 1605;
constexpr std::int16_t kCommandMergeCombine = 1606;
constexpr std::int16_t kCommandMergeJoinEndpoints = 1607;

// Messages of list 502.
constexpr std::int16_t kMessageEndpointsTooFar = 162;
constexpr std::int16_t kMessageZeroSizedMerge = 166;

// Works on the current item; nothing unless it is a group.
void DoMergeCommand(std::int16_t command);
// Appends the second open Bezier path to the end of the first: the meeting
// ends move to their midpoint and become one corner point.
void JoinLinePaths(Handle first, Handle second);
// The end-point tolerance of the current document, in points (5 without one).
std::int16_t GetEndPointTolerance();
// The outline parameter of rounded, concave, bevelled and oval outlines
// from the application preferences (40 without them).
std::int16_t GetOutlineParameter();
