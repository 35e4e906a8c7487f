#!/usr/bin/env bash
# What scripts/vennar asks the build for: `run` builds the program and its
# language module only, then starts the program with the arguments given;
# `build` builds everything. cmake, dpkg-query and the program are stand-ins
# that record what they were asked.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/shims" "$work/build/bin"
cat >"$work/shims/cmake" <<'SHIM'
#!/bin/sh
echo "cmake $*" >>"$LOG"
SHIM
cat >"$work/shims/dpkg-query" <<'SHIM'
#!/bin/sh
printf 'install ok installed'
SHIM
cat >"$work/build/bin/vennar" <<'SHIM'
#!/bin/sh
echo "vennar $*" >>"$LOG"
SHIM
chmod +x "$work/shims/cmake" "$work/shims/dpkg-query" "$work/build/bin/vennar"
export LOG=$work/log BUILD_DIR=$work/build PATH="$work/shims:$PATH"

fail() { echo "FAIL: $*"; cat "$LOG"; exit 1; }

bash "$source_dir/scripts/vennar" run --quit first.zvd
grep -q -- "--build $BUILD_DIR .*--target vennar lexopak\$" "$LOG" || fail "run builds more than the program"
[ "$(grep -c -- '--build' "$LOG")" -eq 1 ] || fail "run builds more than once"
grep -qx "vennar --quit first.zvd" "$LOG" || fail "run did not start the program with its arguments"

: >"$LOG"
bash "$source_dir/scripts/vennar" build
grep -q -- "--build $BUILD_DIR" "$LOG" || fail "build built nothing"
! grep -q -- "--target" "$LOG" || fail "build builds only some targets"
! grep -q "^vennar" "$LOG" || fail "build started the program"
echo "commands build what they should"
