#!/usr/bin/env bash
# The main job: installs what is needed, builds everything, and starts the
# demo: grabix together with trvsim on a pseudo-terminal, the port already set.
# Arguments are passed on to the demo (see scripts/demo.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
exec ./scripts/demo.sh "$@"
