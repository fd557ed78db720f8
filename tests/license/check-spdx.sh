#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every source and build file in the tree names its license in its first lines, as
# LICENSE and the README's license section say.
# usage: check-spdx.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if ! git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    echo "not a git checkout: nothing to check"
    exit 0
fi
missing=0
while IFS= read -r -d '' f; do
    if ! head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-2.0-or-later'; then
        echo "no SPDX line: $f"
        missing=1
    fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.c' '*.S' '*.ld' '*.cmake' '*CMakeLists.txt' \
                            '*.sh' 'scripts/*' '.ci/*' 'loaders/Makefile' 'packaging/corvane-start.in' '*.py')
[ "$missing" -eq 0 ] && echo "every source file carries its SPDX line"
exit "$missing"
