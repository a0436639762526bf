#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks what a desktop and a
# user see of it: valid menu entry and AppStream data, every icon size, the
# manual page, working programs, and settings kept out of the program folder.
# Usage: installed_copy_test.sh BUILD_DIR VERSION --with-fortify|--without-fortify
set -euo pipefail
build=$1
version=$2
fortify=$3
work=$(mktemp -d)
window_pid=
cleanup() {
    if [ -n "$window_pid" ]; then
        kill "$window_pid" 2>/dev/null || true
        wait "$window_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
app=org.velloquin.Velloquin

desktop-file-validate "$prefix/share/applications/$app.desktop"
grep -qx 'Exec=velloquin %F' "$prefix/share/applications/$app.desktop" || fail "the menu entry passes no files"
grep -q '^MimeType=.*application/x-velloquin-protected;' "$prefix/share/applications/$app.desktop" ||
    fail "the menu entry does not open protected files"
# A protected file is known by its first bytes, whatever its name.
update-mime-database "$prefix/share/mime" || fail "the file type description is not valid"
printf '\x89VLQ\r\n\x1a\n\x01 and the rest' >"$work/letter"
type=$(XDG_DATA_HOME=$work/no-data XDG_DATA_DIRS=$prefix/share:/usr/share gio info -a standard::content-type "$work/letter")
[[ "$type" == *"standard::content-type: application/x-velloquin-protected"* ]] || fail "a protected file is taken for: $type"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$app.metainfo.xml" ||
    fail "the AppStream release is not $version"

[ -s "$prefix/share/icons/hicolor/scalable/apps/$app.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png
    [ -s "$png" ] || fail "no ${size}x${size} icon"
    # The PNG header's width and height, big-endian at bytes 16 and 20.
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
    [ "$width $height" = "$size $size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done

manual=$prefix/share/man/man1/velloquin-cli.1.gz
gzip -t "$manual" || fail "the manual page is not a valid gzip file"
zcat "$manual" | grep -q "^\.TH VELLOQUIN-CLI 1 .*\"Velloquin $version\"" || fail "the manual page's header is wrong"

for document in README.md docs/formats.md docs/screenshots/page-text.png; do
    [ -s "$prefix/share/doc/velloquin/$document" ] || fail "$document is not installed"
done

[ "$("$prefix/bin/velloquin-cli" --version)" = "velloquin-cli $version" ] || fail "velloquin-cli --version"
[ "$("$prefix/bin/velloquin" --version)" = "velloquin $version" ] || fail "velloquin --version"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/velloquin" --help) || fail "velloquin --help without a display"
[[ "$help" == "Usage: velloquin [--version] [--help]"* ]] || fail "velloquin --help prints: $help"

# The settings come from a module the installed tool finds under its library folder.
[ -s "$prefix/libexec/velloquin/libvelloquin-cli-settings.so" ] || [ -n "$(find "$prefix" -name libvelloquin-cli-settings.so)" ] ||
    fail "the settings module is not installed"
[ "$(XDG_CONFIG_HOME=$work/config DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus "$prefix/bin/velloquin-cli" settings get seFontSz)" = "n/a" ] ||
    fail "the installed velloquin-cli cannot read the settings"
# Debian's hardening in every configuration; fortified calls where the build has them.
for binary in "$prefix"/bin/* "$(find "$prefix" -name libvelloquin-cli-settings.so)"; do
    "$(dirname "$0")/hardening_check.sh" "$fortify" "$binary" || fail "$binary is not hardened"
done

# Shell completion: bash completes the commands and one command's options.
completion=$prefix/share/bash-completion/completions/velloquin-cli
[ -s "$prefix/share/zsh/vendor-completions/_velloquin-cli" ] || fail "no zsh completion"
[ -s "$prefix/share/fish/vendor_completions.d/velloquin-cli.fish" ] || fail "no fish completion"
completes() {
    bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _velloquin_cli; echo "${COMPREPLY[*]}"' completion "$completion" "$@"
}
[ "$(completes velloquin-cli enc)" = "encrypt-file encrypt-text" ] || fail "bash completes enc to: $(completes velloquin-cli enc)"
[ "$(completes velloquin-cli extract --)" = "--password-file --protected-password-file --key-file --help --protected --compatible --special-file --decrypt-password-file --quiet --progress" ] ||
    fail "bash completes the options of extract to: $(completes velloquin-cli extract --)"
[ "$(completes velloquin-cli settings get c)" = "ck cboFontFace cboFontColor" ] || fail "bash completes the settings keys"

# The installed command-line tool works on its own, with no secret store.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
printf 'password' >"$work/password"
printf 'key' >"$work/key"
printf 'first line\r\n\r\nthird line' >"$work/plain.txt"
"$prefix/bin/velloquin-cli" encrypt-text --password-file "$work/password" --key-file "$work/key" \
    "$work/plain.txt" "$work/cipher.txt"
! cmp -s "$work/plain.txt" "$work/cipher.txt" || fail "encrypt-text wrote the text unchanged"
"$prefix/bin/velloquin-cli" decrypt-text --password-file "$work/password" --key-file "$work/key" \
    "$work/cipher.txt" "$work/round-trip.txt"
cmp "$work/plain.txt" "$work/round-trip.txt" || fail "the installed velloquin-cli does not give the text back"

# The installed window keeps its files in the user's data folder, even when it
# could write beside itself (as root can).
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
ls -A "$prefix/bin" >"$work/bin-before"
QT_QPA_PLATFORM=offscreen "$prefix/bin/velloquin" &
window_pid=$!
for _ in $(seq 100); do
    [ -d "$XDG_DATA_HOME/Velloquin/Velloquin" ] && break
    kill -0 "$window_pid" 2>/dev/null || fail "the installed window ended at start"
    sleep 0.1
done
[ -d "$XDG_DATA_HOME/Velloquin/Velloquin" ] || fail "the installed window made no data folder"
kill -0 "$window_pid" || fail "the installed window ended at start"
ls -A "$prefix/bin" | cmp -s - "$work/bin-before" || fail "the installed window wrote into its program folder"
echo "installed copy: ok"
