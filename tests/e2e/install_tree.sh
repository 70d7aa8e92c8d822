#!/usr/bin/env bash
# Installs into a scratch prefix and checks the tree: the executable, its pictures in the data
# folder (the windows' icon sizes among them), a valid desktop entry for table files, the themed
# icon sizes and valid AppStream metadata.
# Usage: install_tree.sh build-folder
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/dalvira" ] || fail "no executable"
for picture in ROCtitle ROC2 tpr fpr ROC Analysis Stop dalvira-{16,24,32,48,64}; do
    [ -f "$prefix/share/dalvira/$picture.png" ] || fail "no $picture.png"
done
for size in 16 24 32 48 64 128 256; do
    [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/org.dalvira.dalvira.png" ] || fail "no ${size}px icon"
done
entry="$prefix/share/applications/org.dalvira.dalvira.desktop"
desktop-file-validate "$entry" || fail "desktop entry"
# File managers offer Dalvira for tables only when the entry declares their type and takes a file.
grep -qx 'MimeType=text/csv;' "$entry" || fail "desktop entry does not declare text/csv"
grep -qx 'Exec=dalvira %f' "$entry" || fail "desktop entry does not take a file"
# The release named in the metadata is the project's version as users read it (major.minor).
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=\([0-9]*\.[0-9]*\).*/\1/p' "$build/CMakeCache.txt")
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" \
    "$prefix/share/metainfo/org.dalvira.dalvira.metainfo.xml" || fail "metainfo release is not $version"
out=$(appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.dalvira.dalvira.metainfo.xml")
echo "$out"
grep -q 'Validation was successful\.$' <<<"$out" || fail "metainfo not clean"
echo "install tree passed"
