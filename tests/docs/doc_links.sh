#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every relative link and picture of a Markdown document leads to a file,
# seen from the document's own folder (as a reader of the installed
# README in share/doc/brinecast sees it).
#
#   doc_links.sh FILE.md...         check the documents as they lie
#   doc_links.sh --install BUILD    install BUILD's programs component into a
#                                   scratch folder and check its README and
#                                   the documents of its docs folder
#                                   (a component's install writes its own
#                                   manifest, never the install_manifest.txt
#                                   of a real install, which uninstall reads)
set -u
if [ "$1" = --install ]; then
  work=$(mktemp -d)
  [ -n "$work" ] && [ -d "$work" ] || { echo "mktemp -d failed"; exit 2; }
  trap 'rm -rf "$work"' EXIT
  cmake --install "$2" --prefix "$work/usr" --component programs > "$work/install.log" || { cat "$work/install.log"; exit 2; }
  set -- "$work/usr/share/doc/brinecast/README.md" "$work"/usr/share/doc/brinecast/docs/*.md
fi
fail=0
for doc in "$@"; do
  dir=$(dirname "$doc")
  [ -f "$doc" ] || { echo "$doc: not there"; fail=1; continue; }
  # Targets of [text](target) and ![alt](target), one a line.
  while read -r target; do
    case "$target" in http://*|https://*|mailto:*|'#'*|'') continue ;; esac
    path=${target%%#*}
    [ -e "$dir/$path" ] || { echo "$doc: the link to $target leads nowhere"; fail=1; }
  done < <(grep -o '\]([^)]*)' "$doc" | sed 's/^](\(.*\))$/\1/; s/ .*//')
done
exit $fail
