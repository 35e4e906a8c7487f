// The shared drawing records that start-up sets up once: the text drawing
// transform, the shared drawing rectangle and three regions, with the
// program-wide values of the item editing and text drawing code.
#pragma once

#include "platform/fixed.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

void InitSharedDrawingRecords();
void FreeSharedRegions();
const TransformRecord& GetTextDrawingTransform();
const ShortRect& GetSharedDrawingRect();
sys::DrawObject GetSharedRegion(int index);  // 0 to 2
