#!/bin/bash
# Installs the program into a temporary prefix as `cmake --install` does and
# checks what a desktop reads there: the program and its files, the link on
# the PATH, the desktop entry (desktop-file-validate) and the type of the
# project files, told by the real xdg-mime on the generic and the gio road
# from the name and, for a file without it, from its header.
# Usage: check_install.sh <build folder> <kvarn_make_project>
set -euo pipefail
build=$1
make_project=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check_install: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -x $prefix/lib/arn/arn ]] || fail "no program in lib/arn"
[[ -f $prefix/lib/arn/kvarndata.sdb ]] || fail "no reference database beside the program"
[[ -f "$prefix/lib/arn/Aide en ligne/aide.json" ]] || fail "no online help beside the program"
[[ $(readlink "$prefix/bin/arn") == ../lib/arn/arn ]] || fail "bin/arn is not a link to the program"
[[ -f $prefix/share/icons/hicolor/scalable/apps/arn.svg ]] || fail "no icon in the hicolor theme"

entry=$prefix/share/applications/arn.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'Exec=arn %f' "$entry" || fail "the desktop entry does not give arn the file"
grep -qx 'MimeType=application/x-kvarn;' "$entry" || fail "the desktop entry does not name the project type"

update-mime-database "$prefix/share/mime" 2>/dev/null
# A real project, under its name and under a name without the extension.
"$make_project" "$work/Usine A.kvarn" >/dev/null 2>&1
cp "$work/Usine A.kvarn" "$work/sans-extension"
printf 'Bonjour\n' > "$work/texte.kvarn.txt"

# The prefix first, the machine's own types after it.
query() {
  local desktop=()
  [[ $1 == gio ]] && desktop=(XDG_CURRENT_DESKTOP=GNOME)
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION "${desktop[@]}" \
    XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share:/usr/share" \
    xdg-mime query filetype "$2" | sed 's/;.*//'
}
for road in generic gio; do
  for file in "Usine A.kvarn" sans-extension texte.kvarn.txt; do
    want=application/x-kvarn
    [[ $file == texte.kvarn.txt ]] && want=text/plain
    got=$(query "$road" "$work/$file")
    [[ $got == "$want" ]] || fail "$road: $file is $got, not $want"
  done
done
echo "check_install: installed and recognised"
