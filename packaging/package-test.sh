#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package from a build folder into BUILD_DIR/package (where lintian-test.sh
# finds it), unpacks it into a temporary root (dpkg -x) and runs corvane-cli --version and
# lpcsim --help from there.
# usage: package-test.sh BUILD_DIR
set -euo pipefail
trap 'echo "package test: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
build=$(realpath "$1")
out="$build/package"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf "$out"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" > "$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log"; exit 1; }
deb=$(ls "$out"/corvane_*_amd64.deb)
echo "package: $(basename "$deb")"
dpkg -x "$deb" "$work/root"

for path in usr/bin/corvane usr/bin/corvane-cli usr/bin/lpcsim usr/bin/corvane-start \
            usr/share/applications/corvane.desktop usr/share/icons/hicolor/scalable/apps/corvane.svg \
            usr/share/doc/corvane/README.md usr/share/doc/corvane/copyright \
            usr/share/doc/corvane/changelog.gz usr/share/man/man1/corvane.1.gz \
            usr/share/man/man1/corvane-cli.1.gz usr/share/man/man1/lpcsim.1.gz \
            usr/share/man/man1/corvane-start.1.gz usr/lib/udev/rules.d/60-corvane-ftdi-latency.rules; do
    [ -e "$work/root/$path" ] || { echo "missing from the package: $path"; exit 1; }
done
version=$("$work/root/usr/bin/corvane-cli" --version)
echo "$version"
[[ $version == "corvane-cli "* ]] || { echo "unexpected version text"; exit 1; }
help=$("$work/root/usr/bin/lpcsim" --help)
[[ $help == *"usage: lpcsim"* ]] || { echo "lpcsim --help failed"; exit 1; }
depends=$(dpkg-deb --field "$deb" Depends)
[[ $depends == *libqt5widgets5* ]] || { echo "no Qt dependency found"; exit 1; }
echo "package test passed"
