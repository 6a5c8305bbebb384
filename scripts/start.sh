#!/usr/bin/env bash
# Installs what is missing, builds Strandkeep (Release) and starts strandkeep-cli with the
# arguments given (its help without any).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-packages.sh" >&2
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRANDKEEP_TESTS=OFF \
      -DSTRANDKEEP_BENCH=OFF >/dev/null
cmake --build "$root/build-release" -j2 >&2
if [ $# -eq 0 ]; then set -- --help; fi
exec "$root/build-release/cli/strandkeep-cli" "$@"
