#!/usr/bin/env bash
# Installs the Debian packages this project builds and tests with.
# Idempotent: packages already present are skipped, and nothing is fetched when
# everything is there. Uses sudo when not run as root.
# Package lists of the parts of the project live in scripts/packages.d/*.txt,
# one package per line.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
)
script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for list in "$script_dir"/packages.d/*.txt; do
  [ -f "$list" ] || continue
  while read -r pkg _; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    packages+=("$pkg")
  done <"$list"
done

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: all ${#packages[@]} packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
    echo "bootstrap: need root (or sudo) to install: ${missing[*]}" >&2; exit 1
  fi
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "bootstrap: done"
