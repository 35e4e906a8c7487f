// Hot paths of item geometry: the cached bounds and transform asked for on
// every redraw, the view region of a rounded box, and free spans for the
// lines of a column running past a dozen obstacles.
#include <benchmark/benchmark.h>

#include <vector>

#include "geometry/items/wrap_spans.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_shapes.h"
#include "system/draw/draw.h"

namespace {

ItemRecord* NewBox(std::uint8_t shape) {
  ItemRecord* item = AllocItemRecord(kItemPlain, true);
  item->kind = kItemPlain;
  item->shape = shape;
  item->geometry.box = {IntToFixed(99), IntToFixed(99), IntToFixed(301), IntToFixed(401)};
  item->cornerRadius = IntToFixed(20);
  return item;
}

void BM_CachedBoundsOfARotatedBox(benchmark::State& state) {
  ItemRecord* box = NewBox(kShapeRoundedRect);
  SetItemAngle(box, IntToFixed(30));
  FixedRect r;
  for (auto _ : state) {
    GetItemBounds(box, &r, true, 0);
    benchmark::DoNotOptimize(GetItemTransform(box));
  }
  FreeItemShapeCaches(box);
  FreeItemRecord(box);
}
BENCHMARK(BM_CachedBoundsOfARotatedBox);

void BM_ViewRegionOfARoundedBox(benchmark::State& state) {
  ItemRecord* box = NewBox(kShapeRoundedRect);
  for (auto _ : state) {
    sys::DrawObject region = MakeItemViewRegion(box, 0, 0);
    sys::DeleteDrawingObject(region);
  }
  FreeItemShapeCaches(box);
  FreeItemRecord(box);
}
BENCHMARK(BM_ViewRegionOfARoundedBox);

void BM_FreeSpansDownAColumn(benchmark::State& state) {
  Handle area = NewEmptyPath();
  for (int k = 0; k < 12; ++k) {
    const Fixed top = IntToFixed(60 * k), left = IntToFixed((k % 3) * 60);
    std::vector<FixedPoint> p = {{top, left},
                                 {top, left + IntToFixed(50)},
                                 {top + IntToFixed(40), left + IntToFixed(30)},
                                 {top + IntToFixed(40), left},
                                 {top, left}};
    PathAddSubPathWithPoints(area, p.data(), 5, 5, 0, 0);
  }
  PathData(area)->flags = kPathCreated | kPathClosed;
  UpdatePathBounds(area);
  for (auto _ : state) {
    DisposeWrapEdges();
    BuildWrapEdges(2, area, 0, IntToFixed(200), IntToFixed(720), kNoHandle, 0, 0, false);
    for (Fixed top = 0; top < IntToFixed(700);) {
      Fixed height = IntToFixed(12), width = IntToFixed(60);
      if (FindFreeSpan(top, &height, &width, 0, 0, false) == 0) break;
      top = height + IntToFixed(12);
    }
  }
  DisposeWrapEdges();
  DisposeHandleAndClear(&area);
}
BENCHMARK(BM_FreeSpansDownAColumn);

}  // namespace

