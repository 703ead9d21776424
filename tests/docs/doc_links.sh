#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every relative link and picture of a Markdown document leads to a file,
# seen from the document's own folder (as a reader of the installed
# README in share/doc/brinecast sees it).
#
#   doc_links.sh FILE.md            check the document as it lies
#   doc_links.sh --install BUILD    install BUILD's programs component into a
#                                   scratch folder and check its README
#                                   (a component's install writes its own
#                                   manifest, never the install_manifest.txt
#                                   of a real install, which uninstall reads)
set -u
if [ "$1" = --install ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cmake --install "$2" --prefix "$work/usr" --component programs > "$work/install.log" || { cat "$work/install.log"; exit 2; }
  set -- "$work/usr/share/doc/brinecast/README.md"
fi
doc=$1
dir=$(dirname "$doc")
[ -f "$doc" ] || { echo "$doc: not there"; exit 1; }
fail=0
# Targets of [text](target) and ![alt](target), one a line.
while read -r target; do
  case "$target" in http://*|https://*|mailto:*|'#'*|'') continue ;; esac
  path=${target%%#*}
  [ -e "$dir/$path" ] || { echo "$doc: the link to $target leads nowhere"; fail=1; }
done < <(grep -o '\]([^)]*)' "$doc" | sed 's/^](\(.*\))$/\1/; s/ .*//')
exit $fail
