#!/usr/bin/env bash
# A link opened in the browser reaches the running game. The desktop entry that `make
# install` writes goes into a home of its own; it must be a valid entry and the handler of
# kestrix: links. The game then runs there (its own backend, no display), and the entry's
# command — what the desktop runs for a kestrix: link opened in a browser — hands the link
# to it and ends; the game follows the link. Every wait is bounded.
#
#   desktop_link.sh GAME_BINARY SOURCE_DIR
set -euo pipefail
game="$1"
source_dir="$2"
home=$(mktemp -d /tmp/kestrix-desktop-XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "desktop_link: $*" >&2; [ -f "$home/game.err" ] && tail -20 "$home/game.err" >&2; exit 1; }

export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$source_dir/scripts/install-desktop.sh" "$game" >/dev/null
entry="$XDG_DATA_HOME/applications/kestrix.desktop"
[ -f "$entry" ] || fail "no entry at $entry"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$entry" || fail "the entry is not valid"
fi
grep -qx 'x-scheme-handler/kestrix=kestrix.desktop' "$XDG_CONFIG_HOME/mimeapps.list" ||
  fail "the entry is not the default handler of kestrix: links"

"$game" --software --window 640x360 --log info >"$home/game.out" 2>"$home/game.err" &
pid=$!
socket="$XDG_RUNTIME_DIR/kestrix/links.sock"
for _ in $(seq 300); do [ -S "$socket" ] && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
[ -S "$socket" ] || fail "the game never listened for links at $socket"

# The entry's command with the link in place of %u, as the desktop runs it.
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$entry")"
for i in "${!command[@]}"; do [ "${command[$i]}" = "%u" ] && command[$i]="kestrix://spinforchips"; done
out=$(timeout 20 "${command[@]}") || fail "the entry's command failed: $out"
[[ "$out" == *"the running game took the link"* ]] || fail "the link was not handed over: $out"

for _ in $(seq 300); do grep -q "Deep link spinforchips" "$home/game.err" && break; sleep 0.1; done
grep -q "Deep link spinforchips" "$home/game.err" || fail "the running game did not follow the link"
grep -q "ShowDialog SpinForChips" "$home/game.err" || fail "the link did not open the slot machine"
echo "desktop_link: the running game followed kestrix://spinforchips"
