#!/usr/bin/env bash
# Packaging test: builds the Debian package of a built tree, unpacks it into a
# temporary root with dpkg -x and starts the programs from there.
#
#   package_test.sh BUILD_DIR [CPACK]
set -euo pipefail

build=$1
cpack=${2:-cpack}
work=$(mktemp -d /tmp/grabix-package-XXXXXX)
gui_pid=""
xvfb_pid=""
cleanup() {
  if [ -n "$gui_pid" ]; then kill "$gui_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

# --- build and inspect the package -------------------------------------------
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB failed"
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb in $work/out, found ${#debs[@]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = grabix ] || fail "package name is not grabix"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libwxgtk3.2 libwxbase3.2 libc6 libstdc++6; do
  case ", $depends" in
    *", $lib"*) ;;
    *) fail "Depends lacks $lib: $depends" ;;
  esac
done

root=$work/root
dpkg -x "$deb" "$root"
for f in usr/bin/grabix usr/bin/trvsim usr/bin/trvdecode \
         usr/lib/grabix/grabix usr/lib/grabix/trvsim usr/lib/grabix/trvdecode \
         usr/lib/grabix/de/LC_MESSAGES/grabix.mo \
         usr/lib/grabix/grabix_help_en.zip usr/lib/grabix/grabix_help_de.zip \
         usr/share/applications/grabix.desktop usr/share/pixmaps/grabix.xpm \
         usr/share/icons/hicolor/32x32/apps/grabix.png usr/share/man/man1/grabix.1.gz \
         usr/share/man/man1/trvdecode.1.gz usr/share/man/man1/trvsim.1.gz; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
desktop=$root/usr/share/applications/grabix.desktop
grep -qx 'Exec=grabix %F' "$desktop" || fail "desktop entry: no Exec=grabix %F"
grep -qx 'MimeType=image/png;image/bmp;image/jpeg;' "$desktop" || fail "desktop entry: no picture MimeType"
command -v desktop-file-validate >/dev/null ||
  fail "desktop-file-validate is missing (scripts/install-deps.sh installs desktop-file-utils)"
desktop-file-validate "$desktop" || fail "desktop entry: desktop-file-validate refuses it"
grep -qx 'Icon=grabix' "$root/usr/share/applications/grabix.desktop" || fail "desktop entry: no Icon=grabix"
for n in 16 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${n}x${n}/apps/grabix.png
  [ -e "$icon" ] || fail "the package lacks the ${n}-pixel icon"
  size=$(/usr/bin/python3 -c 'import sys; from PIL import Image; print("%dx%d" % Image.open(sys.argv[1]).size)' "$icon")
  [ "$size" = "${n}x${n}" ] || fail "the ${n}-pixel icon is $size"
done
copyright=$root/usr/share/doc/grabix/copyright
[ -e "$copyright" ] || fail "the package lacks /usr/share/doc/grabix/copyright"
grep -q '^MIT License' "$copyright" && grep -q 'the grabix developers' "$copyright" ||
  fail "the copyright file is not the MIT licence of the grabix developers"
description=$(dpkg-deb -f "$deb" Description)
grep -q 'PNG' <<<"$description" || fail "the package description does not mention PNG"
# Each page is read whole first: grep -q leaving a pipe early would break the
# writer under pipefail.
grabix_man=$(zcat "$root/usr/share/man/man1/grabix.1.gz")
trvdecode_man=$(zcat "$root/usr/share/man/man1/trvdecode.1.gz")
trvsim_man=$(zcat "$root/usr/share/man/man1/trvsim.1.gz")
grep -q '^\.TH GRABIX 1' <<<"$grabix_man" || fail "the manual page is not grabix(1)"
grep -q -- '-p " port"' <<<"$grabix_man" || fail "the manual page does not document -p"
grep -q '^\.TH TRVDECODE 1' <<<"$trvdecode_man" || fail "the manual page is not trvdecode(1)"
grep -q -- '^\.BI \\-o " dir"' <<<"$trvdecode_man" ||
  fail "the manual page of trvdecode does not document -o"
grep -q '^\.TH TRVSIM 1' <<<"$trvsim_man" || fail "the manual page is not trvsim(1)"
grep -q -- '^\.BI \\-\\-pty " link"' <<<"$trvsim_man" ||
  fail "the manual page of trvsim does not document --pty"

# --- run from the unpacked root ----------------------------------------------
expected='grabix - trv screen dump utility
usage grabix [options]
Valid options are:
-c      : classic theme
-d      : show some debug informations
-h      : print this
-k N    : keep at most N pictures open (0: no limit)
-l      : language
          0: system default, 1: english, 2: german
-o      : open the connection at start
-p port : serial port (com1 or a device path)
-r file : append every byte received to file (raw capture)
-s DIR  : save every picture into DIR as it arrives
-t TPL  : file name template, default trv-{date}-{time}-{n}
          fields: {n} {n:4} {date} {time} {w} {h} {b} {port}
file... : pictures (PNG, BMP, JPEG) and captures to open'
out=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/grabix" -h) || fail "grabix -h failed"
[ "$(printf '%s\n' "$out" | head -n 1)" = "grabix - trv screen dump utility" ] ||
  fail "grabix -h begins with: $(printf '%s\n' "$out" | head -n 1)"
[ "$out" = "$expected" ] || fail "grabix -h printed:
$out"
# Found on PATH, and through a link to the command, as users start it.
out=$(cd / && env -u DISPLAY PATH="$root/usr/bin:$PATH" grabix -h | head -n 1)
[ "$out" = "grabix - trv screen dump utility" ] || fail "grabix -h via PATH printed: $out"
ln -s "$root/usr/bin/grabix" "$work/my-grabix"
out=$(cd / && env -u DISPLAY "$work/my-grabix" -h | head -n 1)
[ "$out" = "grabix - trv screen dump utility" ] || fail "grabix -h via a link printed: $out"

out=$(env -u DISPLAY "$root/usr/bin/trvsim" --help | head -n 1)
case "$out" in "Usage: trvsim "*) ;; *) fail "trvsim --help printed: $out" ;; esac
out=$(env -u DISPLAY "$root/usr/bin/trvdecode" --help | head -n 1)
case "$out" in "Usage: trvdecode "*) ;; *) fail "trvdecode --help printed: $out" ;; esac

# The program finds catalogs and help books below the directory of the path
# it was started with (argv[0]: absolute, or relative to its working
# directory). Under a display, started as users start it, that directory must
# hold them.
if command -v xvfb-run >/dev/null; then
  program=$(readlink -f "$root/usr/lib/grabix/grabix")
  # A home of its own, and a port name that is no device: nothing is stored
  # in the real home, and the machine's console is never named.
  mkdir -p "$work/home/.config"
  (cd / && PATH="$root/usr/bin:$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
     exec xvfb-run -a -s "-screen 0 1024x768x24" grabix -l 2 -p "$work/no-port") \
    >"$work/gui.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    for p in /proc/[0-9]*; do
      # Processes come and go while the loop runs.
      if [ "$(readlink "$p/exe" 2>/dev/null)" = "$program" ]; then
        gui_pid=${p#/proc/}
        break 2
      fi
    done
    sleep 0.1
  done
  [ -n "$gui_pid" ] || { cat "$work/gui.log" >&2; fail "grabix did not start under Xvfb"; }
  sleep 1
  kill -0 "$gui_pid" 2>/dev/null || { cat "$work/gui.log" >&2; fail "grabix ended at once under Xvfb"; }
  arg0=$(tr '\0' '\n' <"/proc/$gui_pid/cmdline" | head -n 1)
  case "$arg0" in
    /*) started=$arg0 ;;
    *) started="$(readlink "/proc/$gui_pid/cwd")/$arg0" ;;
  esac
  [ -f "$started" ] || fail "grabix was started as '$arg0', which names no file: it finds no directory"
  dir=$(dirname "$started")
  for f in de/LC_MESSAGES/grabix.mo grabix_help_en.zip grabix_help_de.zip; do
    [ -f "$dir/$f" ] || fail "grabix was started as '$arg0', but $dir/$f does not exist"
  done
  kill "$gui_pid"
  gui_pid=""
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
else
  echo "package test: xvfb-run not found; the start under a display is not checked" >&2
fi
echo "package test: passed"
