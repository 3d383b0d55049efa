#!/bin/sh
# Runs a test with a home and a configuration folder of its own, made fresh
# and removed afterwards: nothing a test (or the program it starts) stores
# reaches the user's home, the next test or the next run.
# Usage: private-home.sh COMMAND [ARG...]
home=$(mktemp -d "${TMPDIR:-/tmp}/grabix-test-home-XXXXXX") || exit 1
mkdir -p "$home/.config"
HOME=$home XDG_CONFIG_HOME=$home/.config "$@"
status=$?
rm -rf "$home"
exit $status
