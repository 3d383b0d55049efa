#!/usr/bin/env bash
# The main job: installs what is needed (as root), builds everything, and
# starts the demo: grabix together with trvsim on a pseudo-terminal, the port
# already set. Arguments go to trvsim (see scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
exec ./scripts/demo.sh "$@"
