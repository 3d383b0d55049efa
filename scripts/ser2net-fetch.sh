#!/usr/bin/env bash
# Fetches Debian's ser2net without installing it: the package would start its
# service at once, and its packaged configuration opens /dev/ttyS0 and
# /dev/ttyS1 (on our build machines /dev/ttyS0 is the machine's console). The
# packages are downloaded and unpacked into DIR, and DIR/ser2net is a
# launcher that runs the unpacked program with its unpacked libraries:
#   DIR/ser2net -n -u -c CONFIG -P PIDFILE
# Kept in DIR: a second run that finds a working launcher does nothing.
# Usage: scripts/ser2net-fetch.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
mkdir -p "$1"
dir=$(cd "$1" && pwd)
launcher=$dir/ser2net
if [ -x "$launcher" ] && "$launcher" -v >/dev/null 2>&1; then
  exit 0
fi
# What ser2net and libgensio4 need beyond what the project's packages bring.
"$(dirname "$0")/ensure-packages.sh" libyaml-0-2 libopenipmi0 libavahi-client3 libwrap0 \
  libpython3.11 libssl3
packages=(ser2net libgensio4 libsctp1)
rm -rf "$dir/debs" "$dir/root"
mkdir -p "$dir/debs" "$dir/root"
# apt's download sandbox user cannot write into every build folder: it
# fetches into a folder of its own first.
tmp=$(mktemp -d)
chmod 755 "$tmp"
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && apt-get download "${packages[@]}" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
for p in "${packages[@]}"; do
  ls "$tmp"/"${p}"_*.deb >/dev/null 2>&1 || { echo "ser2net-fetch: $p was not downloaded" >&2; exit 1; }
done
mv "$tmp"/*.deb "$dir/debs/"
for deb in "$dir"/debs/*.deb; do
  dpkg-deb -x "$deb" "$dir/root"
done
libs=$dir/root/usr/lib/x86_64-linux-gnu
# The kinds of connection (telnet, serialdev, tcp, ...) are plugins that
# gensio loads from GENSIO_LIBRARY_PATH.
plugins=$(echo "$dir"/root/usr/libexec/x86_64-linux-gnu/gensio/*)
[ -d "$plugins" ] || { echo "ser2net-fetch: no gensio plugins in the package" >&2; exit 1; }
missing=$(LD_LIBRARY_PATH=$libs ldd "$dir/root/usr/sbin/ser2net" "$libs"/libgensio.so.* "$plugins"/libgensio_{telnet,serialdev,net}.so 2>/dev/null |
  grep 'not found' | sort -u || true)
[ -z "$missing" ] || { echo "ser2net-fetch: libraries missing: $missing" >&2; exit 1; }
cat >"$launcher" <<LAUNCHER
#!/bin/sh
# ser2net as unpacked by scripts/ser2net-fetch.sh, never installed.
GENSIO_LIBRARY_PATH="$plugins" LD_LIBRARY_PATH="$libs\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}" exec "$dir/root/usr/sbin/ser2net" "\$@"
LAUNCHER
chmod +x "$launcher"
"$launcher" -v
