#!/usr/bin/env bash
# Tests the Windows build for real under Wine (building it first, if needed,
# with scripts/build-windows.sh):
#   1. the core tests (parser, decoder, option scanner) as .exe files;
#   2. the serial port against a pseudo-terminal mapped to COM5;
#   3. trvdecode.exe on the sample capture, pictures read back with PIL, and
#      in German; trvsim.exe sending through a COM port;
#   4. grabix.exe -p COM5 under Xvfb: a dump written into the line appears on
#      the screen pixel for pixel.
# Every Wine command runs through scripts/wine-run.sh, in a mount namespace in
# which /dev/ttyS* is /dev/null: Wine links COM1 to /dev/ttyS0, the machine's
# console. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$repo/${WINDOWS_BUILD_DIR:-build-windows}

./scripts/build-windows.sh

packages=(wine xvfb xauth xdotool imagemagick python3-pil)
./scripts/ensure-packages.sh "${packages[@]}"

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
# Wine links the prefix's Desktop, Documents and Pictures to the home folder
# when it makes the prefix: the tests' Wine gets a home of its own beside the
# prefix, so that nothing a test saves lands in the real one.
export HOME=$build/wine-home
export XDG_CONFIG_HOME=$HOME/.config
mkdir -p "$XDG_CONFIG_HOME"
if [ -L "$WINEPREFIX/drive_c/users/$(id -un)/Desktop" ] &&
   [ "$(readlink "$WINEPREFIX/drive_c/users/$(id -un)/Desktop")" != "$HOME" ]; then
  rm -rf "$WINEPREFIX"  # made with another home: made again
fi
out=$build/test-output
rm -rf "$out"
mkdir -p "$out"
export WINE_RUN_STDERR=$out/wine-stderr.log
wine_run=$repo/scripts/wine-run.sh

failed=()
step() {  # step NAME COMMAND...: runs one check and notes its result
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then
    echo "--- $name: passed"
  else
    echo "--- $name: FAILED"
    failed+=("$name")
  fi
}

# 1. Core tests. Wine's first start makes the prefix (about half a minute).
for t in "$build"/tests/dump_*.exe "$build"/tests/base_*.exe "$build"/tests/app_*.exe; do
  step "$(basename "$t" .exe)" "$wine_run" "$t" --gtest_brief=1
done

step windows_test_user_folders "$wine_run" "$build/tests/windows_test_user_folders.exe" --gtest_brief=1
step windows_test_port_names xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$repo/scripts/wine-serial-test.sh" "$build/tests/windows_test_port_names.exe" --gtest_brief=1

# 2. The serial port on COM5, the other side a pseudo-terminal held here.
if [ -e "$build/tests/serial_test_serialport_windows.exe" ]; then
  step serial_test_serialport_windows \
    "$repo/scripts/wine-serial-test.sh" "$build/tests/serial_test_serialport_windows.exe"
fi

step serial_network_port_windows "$repo/scripts/ser2net-wine-test.sh" "$build/tests/serial_test_network_port_windows.exe" --gtest_brief=1

# 3. trvdecode.exe: the sample capture into pictures, twice into the same
# folder (the second run replaces every file), and its texts in German.
trvdecode_check() {
  local dir=$out/trvdecode
  mkdir -p "$dir"
  local run
  for run in 1 2; do
    (cd "$dir" && "$wine_run" "$build/trvdecode.exe" -o pictures \
       "$repo/tests/data/dump/sample-capture.txt" >stdout-$run.txt) || return 1
  done
  cmp -s "$dir/stdout-1.txt" "$dir/stdout-2.txt" || { echo "the two runs differ" >&2; return 1; }
  /usr/bin/python3 "$repo/tests/windows/check_trvdecode.py" "$dir/pictures" "$dir/stdout-2.txt"
}
step trvdecode_sample_capture trvdecode_check

german_check() {
  local text
  text=$(LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 "$wine_run" "$build/trvdecode.exe" --help 2>&1 || true)
  # The first line of the usage text as the German catalog has it.
  grep -qF 'Aufruf: trvdecode [-o DIR]' <<<"$text" || { echo "no German usage text: $text" >&2; return 1; }
}
step trvdecode_german german_check

# trvsim.exe sends its test screens through COM6; trvdecode.exe decodes them.
step trvsim_com6_screens /usr/bin/python3 "$repo/tests/windows/trvsim_port.py" \
  "$wine_run" "$build/trvsim.exe" "$build/trvdecode.exe" "$out/trvsim"
step grabix_keys_and_settings xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" /usr/bin/python3 "$repo/tests/windows/keys_and_settings.py" "$wine_run" "$build/grabix.exe" "$out/keys-and-settings"
step grabix_dpi_96_144 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" /usr/bin/python3 "$repo/tests/windows/dpi_check.py" "$wine_run" "$build/grabix.exe" "$out/dpi"

# 4. grabix.exe on COM5 under a virtual X server.
grabix_check() {
  local display=:${GRABIX_WINDOWS_DISPLAY:-57}
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
  local xvfb=$!
  local rc=0
  sleep 1
  DISPLAY=$display /usr/bin/python3 "$repo/tests/windows/grabix_e2e.py" \
    "$wine_run" "$build/grabix.exe" "$out/grabix" || rc=$?
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  return "$rc"
}
step grabix_com5_picture grabix_check
step grabix_network_rfc2217 bash -c '"$1" "$2" >/dev/null && exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" /usr/bin/python3 "$3" "$4" "$5" "$2" "$6"' _ "$repo/scripts/ser2net-fetch.sh" "$build/ser2net" "$repo/tests/windows/grabix_network.py" "$wine_run" "$build/grabix.exe" "$out/network"
step console_programs /usr/bin/python3 "$repo/tests/windows/console_programs.py" "$wine_run" "$build" "$out/console"
step grabix_non_ascii_arguments /usr/bin/python3 "$repo/tests/windows/grabix_arguments.py" "$wine_run" "$build/grabix.exe" "$out/arguments"
step help_books_windows /usr/bin/python3 "$repo/tests/windows/help_books.py" "$build"/stage/grabix-*/grabix_help_en.zip "$build"/stage/grabix-*/grabix_help_de.zip
step grabix_help_window xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" /usr/bin/python3 "$repo/tests/windows/help_window.py" "$wine_run" "$build/grabix.exe" "$out/help-window"
step trvdecode_com5_port /usr/bin/python3 "$repo/tests/windows/trvdecode_port.py" "$wine_run" "$build/trvdecode.exe" "$out/trvdecode-port"
step trvdecode_network_port /usr/bin/python3 "$repo/tests/windows/trvdecode_network.py" "$wine_run" "$build/trvdecode.exe" "$build/ser2net" "$out/trvdecode-network"
step trvsim_non_ascii_arguments /usr/bin/python3 "$repo/tests/windows/trvsim_arguments.py" "$wine_run" "$build/trvsim.exe" "$out/trvsim-arguments"
step installer_round_trip env WINEPREFIX="$build/wineprefix-installer" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" /usr/bin/python3 "$repo/tests/windows/installer.py" "$wine_run" "$build" "$out/installer"
step grabix_status_texts xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$wine_run" "$build/tests/windows_gui_status_texts.exe" --gtest_brief=1

if [ ${#failed[@]} -gt 0 ]; then
  echo "test-windows: FAILED: ${failed[*]} (logs in $out)" >&2
  exit 1
fi
echo "test-windows: all passed"
