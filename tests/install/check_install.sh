#!/bin/bash
# Installs the program into a temporary prefix whose name holds a blank, as
# `make install` does (stripped), and checks what a desktop reads there: the
# program and its files, the link on the PATH, the desktop entry
# (desktop-file-validate) whose Exec line names the installed program
# whatever the PATH, and the type of the project files, told by the real
# xdg-mime on the generic and the gio road from the name and, for a file
# without it, from its header, which the reference database does not share.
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

prefix="$work/Mes programmes"
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
[[ -x $prefix/lib/arn/arn ]] || fail "no program in lib/arn"
readelf -S "$prefix/lib/arn/arn" | grep -q '\.symtab' && fail "the program is not stripped"
[[ -f $prefix/lib/arn/kvarndata.sdb ]] || fail "no reference database beside the program"
[[ -f "$prefix/lib/arn/Aide en ligne/aide.json" ]] || fail "no online help beside the program"
[[ $(readlink "$prefix/bin/arn") == ../lib/arn/arn ]] || fail "bin/arn is not a link to the program"
[[ -f $prefix/share/icons/hicolor/scalable/apps/arn.svg ]] || fail "no icon in the hicolor theme"

entry=$prefix/share/applications/arn.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
# The Exec line read as a desktop does: the escapes of a string value, then
# its quoted arguments.
exec_args=$(python3 - "$entry" <<'PY'
import shlex, sys
line = next(l for l in open(sys.argv[1], encoding="utf-8") if l.startswith("Exec="))
value = line[len("Exec="):].rstrip("\n").replace("\\\\", "\\")
print("\n".join(shlex.split(value)))
PY
)
[[ $exec_args == "$prefix/lib/arn/arn"$'\n''%f' ]] ||
  fail "the desktop entry does not give the installed program the file: $exec_args"
[[ ! -e $prefix/share/lintian ]] || fail "lintian's overrides outside /usr"
grep -qx 'MimeType=application/x-kvarn;' "$entry" || fail "the desktop entry does not name the project type"

update-mime-database "$prefix/share/mime" 2>/dev/null
# A real project, under its name and under a name without the extension.
"$make_project" "$work/Usine A.kvarn" >/dev/null 2>&1
cp "$work/Usine A.kvarn" "$work/sans-extension"
printf 'Bonjour\n' > "$work/texte.kvarn.txt"
cp "$prefix/lib/arn/kvarndata.sdb" "$work/reference"

# The prefix first, the machine's own types after it.
query() {
  local desktop=()
  [[ $1 == gio ]] && desktop=(XDG_CURRENT_DESKTOP=GNOME)
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION "${desktop[@]}" \
    XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share:/usr/share" \
    xdg-mime query filetype "$2" | sed 's/;.*//'
}
for road in generic gio; do
  for file in "Usine A.kvarn" sans-extension texte.kvarn.txt reference; do
    got=$(query "$road" "$work/$file")
    case $file in
      texte.kvarn.txt) [[ $got == text/plain ]] || fail "$road: $file is $got, not text/plain" ;;
      reference) [[ $got != application/x-kvarn ]] || fail "$road: the reference database is taken for a project" ;;
      *) [[ $got == application/x-kvarn ]] || fail "$road: $file is $got, not application/x-kvarn" ;;
    esac
  done
done
echo "check_install: installed and recognised"
