// Not a timing: runs one case of the set-operation benchmark a given number
// of times, Vennar or the clipper, so that an instruction counter compares
// the two whatever else the machine is doing:
//   valgrind --tool=callgrind --toggle-collect=VennarRuns
//       bench_geometry_set_operations_counts c u 200 40 v
// (shape c circles or r rings, operation u union or i intersection, vertices,
// runs, v Vennar or c the clipper, counted in ClipperRuns). Each side runs
// once more first, to warm up: divide the count by runs + 1.
#include <polyclipping/clipper.hpp>

#include <cstdio>
#include <cstdlib>

#include "geometry/paths/path_set_operations.h"
#include "geometry_set_operations_inputs.h"

using namespace set_operation_inputs;

// Out of line, so that the counter can be switched on inside them alone.

extern "C" [[gnu::noinline]] void VennarRuns(bool (*op)(Handle, Handle, Handle), Handle a, Handle b, Handle r, int n) {
  for (int i = 0; i < n; ++i) op(a, b, r);
}

extern "C" [[gnu::noinline]] void ClipperRuns(const ClipperLib::Paths& a, const ClipperLib::Paths& b,
                                              ClipperLib::ClipType t, int n) {
  ClipperLib::Paths solution;
  for (int i = 0; i < n; ++i) {
    ClipperLib::Clipper c;
    c.AddPaths(a, ClipperLib::ptSubject, true);
    c.AddPaths(b, ClipperLib::ptClip, true);
    c.Execute(t, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  }
}

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s c|r u|i vertices runs v|c\n", argv[0]);
    return 2;
  }
  bool rings = argv[1][0] == 'r', uni = argv[2][0] == 'u';
  int n = atoi(argv[3]), runs = atoi(argv[4]);
  Operands in = rings ? Rings(n) : Circles(n);
  if (argv[5][0] == 'v') {
    Handle a = ToPath(in.a), b = ToPath(in.b), r = NewEmptyPath();
    VennarRuns(uni ? PathUnion : PathIntersect, a, b, r, 1);
    VennarRuns(uni ? PathUnion : PathIntersect, a, b, r, runs);
  } else {
    ClipperLib::Paths a = ToClipper(in.a), b = ToClipper(in.b);
    ClipperRuns(a, b, uni ? ClipperLib::ctUnion : ClipperLib::ctIntersection, 1);
    ClipperRuns(a, b, uni ? ClipperLib::ctUnion : ClipperLib::ctIntersection, runs);
  }
  return 0;
}
