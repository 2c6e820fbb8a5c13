#!/usr/bin/env bash
# A short soak of the local cluster: 20 games for 60 s through HAProxy, instance 1 killed
# with SIGKILL 20 s in and started again 5 s later. Passes when no player met an error
# beyond the game's own retries and every profile read back is the one its player last saw
# stored. Without HAProxy or PostgreSQL it is skipped (77), except in CI, where it fails.
set -euo pipefail
soak=$1 server=$2 repo=$3

missing=""
command -v haproxy >/dev/null || missing="haproxy"
ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1 || missing="$missing postgresql"
if [ -n "$missing" ]; then
  if [ -n "${CI:-}" ]; then
    echo "soak: $missing missing in CI" >&2
    exit 1
  fi
  echo "soak: skipped, not installed:$missing" >&2
  exit 77
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-soak-cluster-XXXXXX")
rmdir "$dir"  # cluster.sh makes it and removes it
cleanup() { bash "$repo/scripts/cluster.sh" down --dir "$dir" >/dev/null 2>&1 || rm -rf "$dir"; }
trap cleanup EXIT
url=$(KESTRIX_SERVER="$server" bash "$repo/scripts/cluster.sh" up --dir "$dir" --access-log)
echo "soak: cluster at $url ($dir)"
"$soak" --url "$url" --cluster "$dir" --clients 20 --seconds 60 --rounds 4 --buy-every 2 \
  --kill-at 20 --restart-after 5 --cluster-script "$repo/scripts/cluster.sh"
