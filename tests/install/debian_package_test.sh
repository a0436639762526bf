#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the package scripts/package made (release_package_build.sh): its
# control data and contents, that lintian finds no error or warning in it,
# that every program and module in it carries Debian's hardening, and that a
# second pack of the same build tree gives the same bytes; then runs the
# packed command-line tool.
# Usage: debian_package_test.sh RELEASE_FOLDER VERSION
set -euo pipefail
release=$1
version=$2
build=$release/velloquin/build/package
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

package=$(ls "$build"/velloquin_"$version"_*.deb) || fail "scripts/package made no package velloquin_${version}_*.deb"
SOURCE_DATE_EPOCH=$(cat "$release/source-date-epoch")
export SOURCE_DATE_EPOCH
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/again" >/dev/null
cmp "$package" "$work/again/$(basename "$package")" || fail "two packs of one build tree differ"

command -v lintian >/dev/null || fail "lintian is not installed"
lintian --fail-on error,warning --display-info "$package" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian found errors or warnings"; }
# Missing BIND_NOW and unfortified calls are only notes to lintian; here they fail.
! grep "hardening-" "$work/lintian.log" >&2 || fail "lintian finds the hardening incomplete"

[ "$(dpkg-deb -f "$package" Package)" = velloquin ] || fail "package name"
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$package" Depends)
# Found by dpkg-shlibdeps from the programs, and the two the programs load at run time.
for needed in libqt6widgets6 libqt6network6 libqt6keychain1 libc6 qt6-qpa-plugins libsecret-1-0; do
    [[ ", $depends" == *", $needed"* ]] || fail "Depends lacks $needed: $depends"
done

dpkg-deb -c "$package" | awk '{ print $6 }' >"$work/contents"
for path in ./usr/bin/velloquin ./usr/bin/velloquin-cli \
    ./usr/share/applications/org.velloquin.Velloquin.desktop \
    ./usr/share/metainfo/org.velloquin.Velloquin.metainfo.xml \
    ./usr/share/mime/packages/org.velloquin.Velloquin.xml \
    ./usr/share/icons/hicolor/scalable/apps/org.velloquin.Velloquin.svg \
    ./usr/share/icons/hicolor/48x48/apps/org.velloquin.Velloquin.png \
    ./usr/share/man/man1/velloquin-cli.1.gz ./usr/share/man/man1/velloquin.1.gz \
    ./usr/share/doc/velloquin/README.md ./usr/share/doc/velloquin/copyright \
    ./usr/share/doc/velloquin/changelog.gz; do
    grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done
! grep -q "test\|bench" "$work/contents" || fail "the package holds test or benchmark files"

dpkg-deb -x "$package" "$work/root"
mapfile -t binaries < <(cd "$work/root" && find . -type f -exec sh -c 'head -c4 "$1" | grep -q "ELF"' _ {} \; -print | sort)
[ ${#binaries[@]} -ge 3 ] || fail "the package holds ${#binaries[@]} programs and modules, not the window, the tool and its module"
for binary in "${binaries[@]}"; do
    "$(dirname "$0")/hardening_check.sh" "$work/root/$binary" || fail "$binary is not hardened"
done
[ "$("$work/root/usr/bin/velloquin-cli" --version)" = "velloquin-cli $version" ] || fail "packed velloquin-cli --version"
echo "Debian package: ok ($(basename "$package"))"
