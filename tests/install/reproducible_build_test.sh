#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the window's parts again from a copy of the sources in a folder of
# another name and depth, as the package is built, and compares the objects
# byte for byte with those of the release build (release_package_build.sh):
# a build must not depend on the folder it runs in. Only the objects of the
# window's parts that once carried the folder's path are built again, to keep
# the suite's time reasonable.
# Usage: reproducible_build_test.sh RELEASE_FOLDER
set -euo pipefail

release=$1
source_dir=$release/velloquin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The objects of these targets, without the libraries they link.
object_folders='^ui/(dialogs/)?CMakeFiles/velloquin_ui(_dialogs)?\.dir/.*\.o$'
folders=("$source_dir" "$work/second/build-here/another-name")
SOURCE_DATE_EPOCH=$(cat "$release/source-date-epoch")
export SOURCE_DATE_EPOCH
# A compiler cache would hand back the first folder's objects.
export CCACHE_DISABLE=1

mkdir -p "${folders[1]}"
tar -C "$source_dir" --exclude=./build -cf - . | tar -C "${folders[1]}" -xf -
(
    cd "${folders[1]}"
    # Configured as scripts/package does; the objects alone, whose generated
    # code must not wait for the libraries they link.
    cmake --preset package -DVELLOQUIN_WARNINGS_AS_ERRORS=ON \
        -DCMAKE_OPTIMIZE_DEPENDENCIES=ON -DCMAKE_AUTOGEN_ORIGIN_DEPENDS=OFF >/dev/null
    mapfile -t objects < <(ninja -C build/package -t targets all | cut -d: -f1 | grep -E "$object_folders")
    [ ${#objects[@]} -gt 0 ] || { echo "no objects of the window's parts to build"; exit 1; }
    ninja -C build/package "${objects[@]}" >/dev/null
)

first="${folders[0]}/build/package"
second="${folders[1]}/build/package"
built=$(cd "$second" && find . -name '*.o' | sort)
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
