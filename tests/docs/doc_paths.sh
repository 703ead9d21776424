#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every path of the source tree that a document names in backquotes
# (`tests/...`, `web/...`, `src/...`: one that begins with a folder of the
# tree) leads to a file or folder of the tree, as it is written or with
# its extension left off (`bench/gdal_iterate` for the program that
# bench/gdal_iterate.cpp makes); a * stands for any part of a name. So a
# file that is moved or renamed takes its documents with it.
#   doc_paths.sh DOC...
set -u
docs=()
for doc in "$@"; do
  [[ $doc == /* ]] || doc=$PWD/$doc
  docs+=("$doc")
done
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top" || exit 2
shopt -s nullglob
bad=0
for doc in "${docs[@]}"; do
  [ -f "$doc" ] || { echo "$doc: not there"; bad=1; continue; }
  while IFS= read -r name; do
    path=${name%% *}
    path=${path%/}
    found=no
    for f in $path $path.*; do
      [ -e "$f" ] && { found=yes; break; }
    done
    [ $found = yes ] || { echo "$doc: \`$name\`: no such file or folder in the tree"; bad=1; }
  done < <(grep -o '`[^`]*`' "$doc" | tr -d '`' |
           grep -E '^(\.ci|bench|docs|gdal|man|packaging|src|tests|tools|web)/' | sort -u)
done
[ "$bad" = 0 ] && echo "doc_paths: every path named in $* is in the tree"
exit $bad
