#!/usr/bin/env bash
# What scripts/vennar asks the build for: `run` builds the program and its
# language module only, then starts the program with the arguments given;
# `build` builds everything; the installed packages are asked for in one
# query and only the missing ones are installed. cmake, dpkg-query, apt-get,
# sudo and the program are stand-ins that record what they were asked.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/shims" "$work/build/bin"
cat >"$work/shims/cmake" <<'SHIM'
#!/bin/sh
echo "cmake $*" >>"$LOG"
SHIM
# Every package is installed but potrace (removed, its configuration kept)
# and xclip (unknown to dpkg: no line, and a failing status).
cat >"$work/shims/dpkg-query" <<'SHIM'
#!/bin/sh
echo "dpkg-query $*" >>"$LOG"
shift 2
status=0
for p in "$@"; do
    case $p in
        potrace) printf 'potrace\tdeinstall ok config-files\n' ;;
        xclip) echo "dpkg-query: no packages found matching xclip" >&2; status=1 ;;
        *) printf '%s\tinstall ok installed\n' "$p" ;;
    esac
done
exit $status
SHIM
cat >"$work/shims/apt-get" <<'SHIM'
#!/bin/sh
echo "apt-get $*" >>"$LOG"
SHIM
cat >"$work/shims/sudo" <<'SHIM'
#!/bin/sh
exec "$@"
SHIM
cat >"$work/build/bin/vennar" <<'SHIM'
#!/bin/sh
echo "vennar $*" >>"$LOG"
SHIM
chmod +x "$work/shims/"* "$work/build/bin/vennar"
export LOG=$work/log BUILD_DIR=$work/build PATH="$work/shims:$PATH"

fail() { echo "FAIL: $*"; cat "$LOG"; exit 1; }

bash "$source_dir/scripts/vennar" run --quit first.zvd
grep -q -- "--build $BUILD_DIR .*--target vennar lexopak\$" "$LOG" || fail "run builds more than the program"
[ "$(grep -c -- '--build' "$LOG")" -eq 1 ] || fail "run builds more than once"
grep -qx "vennar --quit first.zvd" "$LOG" || fail "run did not start the program with its arguments"
[ "$(grep -c '^dpkg-query' "$LOG")" -eq 1 ] || fail "packages were not asked for in one query"
grep -qx "apt-get install -y -qq --no-install-recommends potrace xclip" "$LOG" \
    || fail "the missing packages were not the ones installed"

: >"$LOG"
bash "$source_dir/scripts/vennar" build
grep -q -- "--build $BUILD_DIR" "$LOG" || fail "build built nothing"
! grep -q -- "--target" "$LOG" || fail "build builds only some targets"
! grep -q "^vennar" "$LOG" || fail "build started the program"
echo "commands build what they should"
