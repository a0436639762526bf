#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks one program or module for Debian's hardening, as hardening-check
# does, with readelf alone: read-only relocations bound at start (RELRO,
# BIND_NOW), a position-independent executable, the stack protector, and,
# unless --without-fortify, fortified calls wherever it calls a C library
# function that has a fortified variant.
# Usage: hardening_check.sh [--with-fortify|--without-fortify] FILE
set -euo pipefail
fortify=yes
case $1 in
    --with-fortify) shift ;;
    --without-fortify) fortify=no; shift ;;
esac
file=$1
export LC_ALL=C
problems=()

headers=$(readelf -W --file-header --program-headers --dynamic "$file")
grep -q 'GNU_RELRO' <<<"$headers" || problems+=("no read-only relocations (RELRO)")
grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$headers" || problems+=("symbols are bound lazily (no BIND_NOW)")
# A program has an interpreter; a module is position-independent by nature.
if grep -q 'Requesting program interpreter' <<<"$headers"; then
    grep -Eq '\(FLAGS_1\).* PIE' <<<"$headers" || problems+=("not a position-independent executable")
fi

# The names this file takes from libraries, without their versions.
imported=$(readelf -W --dyn-syms "$file" | awk '$7 == "UND" && $8 != "" { sub(/@.*/, "", $8); print $8 }' | sort -u)
grep -qx '__stack_chk_fail' <<<"$imported" || problems+=("no stack protector")
if [ "$fortify" = yes ] && ! grep -Eqx '__.+_chk' <<<"$imported"; then
    libc=$(ldd /bin/sh | awk '$1 ~ /^libc\.so/ { print $3 }')
    fortifiable=$(readelf -W --dyn-syms "$libc" | awk '{ sub(/@.*/, "", $8); print $8 }' |
        sed -nE 's/^__(.+)_chk$/\1/p' | sort -u)
    unfortified=$(comm -12 <(echo "$imported") <(echo "$fortifiable") | tr '\n' ' ')
    [ -z "$unfortified" ] || problems+=("calls without fortification: $unfortified")
fi

for problem in "${problems[@]}"; do
    echo "$file: $problem" >&2
done
[ ${#problems[@]} -eq 0 ]
