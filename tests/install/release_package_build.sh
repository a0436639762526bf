#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the release as a maintainer does: scripts/package in a fresh copy of
# the sources. The package tests check the package it leaves, and the
# reproducibility test compares its objects with a build in another folder,
# so that the suite builds the release once.
# Usage: release_package_build.sh SOURCE_DIR FOLDER
# Leaves the copy in FOLDER/velloquin, its package in
# FOLDER/velloquin/build/package, and the time stamp it was built with in
# FOLDER/source-date-epoch.
set -euo pipefail
source_dir=$1
folder=$2

rm -rf "$folder"
mkdir -p "$folder/velloquin"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$folder/velloquin" -xf -

# Time stamps from the commit, as scripts/package takes them; the copy has no history.
SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1797206400)
export SOURCE_DATE_EPOCH
echo "$SOURCE_DATE_EPOCH" >"$folder/source-date-epoch"

"$folder/velloquin/scripts/package"
