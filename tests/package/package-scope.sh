#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make package` configures a build of only what the package ships: the program and the tool that
# renders its icons, none of the tests, test tools or benchmarks.
# Usage: package-scope.sh <source folder>
set -u
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The configure step exactly as the package target runs it, into a scratch folder.
# CMAKE_FLAGS emptied: `make test CMAKE_FLAGS=…` exports its own to the programs it runs.
configure=$(make -s -n -C "$source" package PACKAGE_BUILD="$scratch/build" CMAKE_FLAGS= |
  grep -m1 '^cmake -S')
case $configure in
  *"-B $scratch/build "*) ;;
  *) echo "FAIL: 'make -n package' configures no build of its own: '$configure'"; exit 1 ;;
esac
(cd "$source" && eval "${configure% >/dev/null}" >"$scratch/log" 2>&1) ||
  { cat "$scratch/log"; echo "FAIL: the package configuration does not configure"; exit 1; }
targets=$(ninja -C "$scratch/build" -t targets all | sed -n 's|^\(bin/[^:]*\): .*|\1|p' | sort -u)
echo "executables: $(echo $targets)"
[ "$(echo "$targets" | grep -xc 'bin/quillon')" = 1 ] || { echo "FAIL: no bin/quillon"; exit 1; }
extra=$(echo "$targets" | grep -vx 'bin/quillon')
[ -z "$extra" ] || { echo "FAIL: the package build also builds: $(echo $extra)"; exit 1; }
echo "the package build builds only the program"
