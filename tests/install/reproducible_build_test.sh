#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the window's parts twice, from copies of the sources in two folders
# of different names and depths, as the package is built, and compares the
# results byte for byte: a build must not depend on the folder it runs in.
# Only the objects of the window's parts that once carried the folder's path
# are built, to keep the suite's time reasonable.
# Usage: reproducible_build_test.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The objects of these targets, without the libraries they link.
object_folders='^ui/(dialogs/)?CMakeFiles/velloquin_ui(_dialogs)?\.dir/.*\.o$'
folders=("$work/a/velloquin" "$work/second/build-here/another-name")
export SOURCE_DATE_EPOCH=1700000000

for folder in "${folders[@]}"; do
    mkdir -p "$folder"
    tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$folder" -xf -
    (
        cd "$folder"
        # The objects alone: their generated code must not wait for the libraries they link.
        cmake --preset package -DCMAKE_OPTIMIZE_DEPENDENCIES=ON -DCMAKE_AUTOGEN_ORIGIN_DEPENDS=OFF >/dev/null
        mapfile -t objects < <(ninja -C build/package -t targets all | cut -d: -f1 | grep -E "$object_folders")
        [ ${#objects[@]} -gt 0 ] || { echo "no objects of the window's parts to build"; exit 1; }
        ninja -C build/package "${objects[@]}" >/dev/null
    )
done

first="${folders[0]}/build/package"
second="${folders[1]}/build/package"
built=$(cd "$first" && find . -name '*.o' | sort)
[ -n "$built" ] || { echo "nothing was built"; exit 1; }
status=0
for file in $built; do
    if ! cmp -s "$first/$file" "$second/$file"; then
        echo "differs between the two folders: $file"
        status=1
    fi
    for folder in "${folders[@]}"; do
        if grep -qF "$folder" "$first/$file" "$second/$file"; then
            echo "carries the path of the folder it was built in: $file"
            status=1
        fi
    done
done
echo "$(echo "$built" | wc -l) built files compared"
exit $status
