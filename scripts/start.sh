#!/usr/bin/env bash
# Installs what is missing, builds Strandkeep (Release) and starts it:
#   bash scripts/start.sh [--hidden]       the Strandkeep window (needs an X11 or Wayland display)
#   bash scripts/start.sh cli ARGUMENTS    strandkeep-cli with the arguments (its help without any)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-packages.sh" >&2
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRANDKEEP_TESTS=OFF \
      -DSTRANDKEEP_BENCH=OFF >/dev/null
if [ "${1:-}" = cli ]; then
  shift
  cmake --build "$root/build-release" -j2 --target strandkeep-cli >&2
  if [ $# -eq 0 ]; then set -- --help; fi
  exec "$root/build-release/cli/strandkeep-cli" "$@"
fi
cmake --build "$root/build-release" -j2 --target Strandkeep strandkeep-cli >&2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "start.sh: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Start it from a desktop session, or under Xvfb, e.g.: Xvfb :10 & DISPLAY=:10 bash scripts/start.sh" >&2
  exit 1
fi
exec "$root/build-release/shell/Strandkeep" "$@"
