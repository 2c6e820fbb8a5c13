#!/usr/bin/env bash
# Installs the game's desktop entry for this user: the entry under the XDG applications
# folder starts the game built in this checkout, and it is the handler of the game's URL
# scheme ("kestrix:"), so a link such as kestrix://spinforchips opened in a browser starts
# the game with it — or hands it to the game already running.
#
#   scripts/install-desktop.sh GAME_BINARY    install (what `make install` runs)
#   scripts/install-desktop.sh --uninstall    remove it again
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
data="${XDG_DATA_HOME:-$HOME/.local/share}"
config="${XDG_CONFIG_HOME:-$HOME/.config}"
apps="$data/applications"
icons="$data/icons/hicolor/scalable/apps"
entry="kestrix.desktop"
scheme="x-scheme-handler/kestrix"
mimeapps="$config/mimeapps.list"

# The scheme's line under [Default Applications] of mimeapps.list: replaced or added; without
# a value, removed if it names this entry. The rest of the file stays as it is.
set_default() {
  local value="$1" tmp
  [ -n "$value" ] || [ -f "$mimeapps" ] || return 0
  mkdir -p "$config"
  touch "$mimeapps"
  tmp=$(mktemp "$mimeapps.XXXXXX")
  awk -v key="$scheme" -v value="$value" -v ours="$entry" '
    /^\[/ {
      if (section && !done && value != "") { print key "=" value; done = 1 }
      section = ($0 == "[Default Applications]")
      print; next
    }
    section && index($0, key "=") == 1 && (value != "" || $0 == key "=" ours) { next }
    { print }
    END {
      if (value != "" && !done) {
        if (!section) print "[Default Applications]"
        print key "=" value
      }
    }
  ' "$mimeapps" >"$tmp"
  mv "$tmp" "$mimeapps"
}

refresh() {
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$apps" || true
  fi
}

if [ "${1:-}" = "--uninstall" ]; then
  rm -f "$apps/$entry" "$icons/kestrix.svg"
  set_default ""
  refresh
  echo "install-desktop: removed $apps/$entry"
  exit 0
fi

binary="${1:?usage: install-desktop.sh GAME_BINARY | --uninstall}"
[ -x "$binary" ] || { echo "install-desktop: $binary is not an executable" >&2; exit 1; }
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
case "$binary" in
  *[\"\`\$\\\ ]*) echo "install-desktop: the path $binary needs no quoting characters or blanks" >&2; exit 1 ;;
esac

mkdir -p "$apps" "$icons"
sed "s|@EXEC@|$binary|" "$here/desktop/kestrix.desktop.in" >"$apps/$entry.tmp"
mv "$apps/$entry.tmp" "$apps/$entry"
cp "$here/../content/art/intro_emblem.svg" "$icons/kestrix.svg"
set_default "$entry"
refresh
echo "install-desktop: installed $apps/$entry (the handler of kestrix: links)"
