#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs lintian, Debian's package checker, on the package that package-test.sh built into
# BUILD_DIR/package, and fails on any error or warning it reports.
# usage: lintian-test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
deb=$(ls "$build"/package/corvane_*_amd64.deb)
echo "lintian: $(basename "$deb")"
# --allow-root: CI runs as root; lintian only reads the package.
lintian --allow-root --fail-on error,warning --display-level '>=warning' "$deb"
echo "lintian found nothing"
