#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The map of the code names only what the tree holds: every name in
# backquotes in DOC that reads as a file or folder (it has a / or a file
# extension) must be a path of the tree or the name of one of its files,
# and every one that reads as an identifier (a function, with or without
# its arguments, a type, a variable, a member as a::b) must stand as a
# word in the tree's code. Texts in backquotes that are neither (a format,
# a command line, an option) are not looked at.
#   doc_names.sh DOC
set -u
doc=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top" || exit 2
files=$(git ls-files 2>/dev/null || find . -type f | sed 's|^\./||')
code=$(printf '%s\n' "$files" | grep -E '\.(cpp|h|in|js|mjs|cmake|sh|py|txt)$|CMakeLists\.txt$')
bad=0
while IFS= read -r name; do
  case $name in
    *' '*|-*|*'*'*|*'%'*|'') continue ;;
  esac
  if [[ $name == *.wasm ]]; then
    continue  # a module the web build makes
  elif [[ $name == */* || $name =~ \.(cpp|h|js|mjs|md|sh|py|txt|cmake|json|png|wasm|html|css|in)$ ]]; then
    path=${name%/}
    if [ ! -e "$path" ] && ! printf '%s\n' "$files" | grep -qxF -- "$path" &&
       ! printf '%s\n' "$files" | grep -q -- "^$path/" &&
       ! printf '%s\n' "$files" | grep -q -- "/$path\$"; then
      echo "$doc: \`$name\`: no such file or folder in the tree"
      bad=1
    fi
  elif [[ $name =~ ^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*(\(.*\))?$ ]]; then
    word=${name%%(*}
    word=${word##*::}
    if ! grep -qw -- "$word" $code; then
      echo "$doc: \`$name\`: no such name in the code"
      bad=1
    fi
  fi
done < <(grep -o '`[^`]*`' "$doc" | tr -d '`' | sort -u)
[ "$bad" = 0 ] && echo "doc_names: every name of $doc is in the tree"
exit $bad
