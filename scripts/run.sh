#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and starts the program.
# Arguments are passed to the program (for example: --install DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh orvanex
exec "${ORV_BUILD_DIR:-build}/app/orvanex" "$@"
