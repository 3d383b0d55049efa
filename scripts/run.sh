#!/usr/bin/env bash
# The main job: installs what is needed (as root), builds what the demo runs,
# and starts the demo: grabix together with trvsim on a pseudo-terminal, the
# port already set. Arguments go to trvsim (see scripts/demo.sh). The tests
# and benchmarks are built by scripts/test.sh.
set -euo pipefail
# Hints name the command as the user typed it.
export DEMO_COMMAND=${DEMO_COMMAND:-$0}
cd "$(dirname "$0")/.."
exec ./scripts/demo.sh "$@"
