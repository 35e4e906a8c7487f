#!/bin/sh
# Writes the expected text dumps (tests/*/dumps/*.expected) anew from what the
# program makes now, for a change of composition or output that is meant.
# Read `git diff tests/*/dumps` before committing the result.
#   tests/scripts/rewrite_dumps.sh [build folder, default build]
set -e
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$source_dir/build}
cmake --build "$build" --target test_text test_print
VENNAR_REWRITE_DUMPS=1 VENNAR_DISPLAY=headless "$build/tests/test_text" --gtest_filter='ComposedLineDumps.*'
VENNAR_REWRITE_DUMPS=1 VENNAR_DISPLAY=headless "$build/tests/test_print" \
  --gtest_filter='PageDumps.*:PageOutput.PrintedPagesMatchTheirDumps'
git -C "$source_dir" status --short -- 'tests/*/dumps'
