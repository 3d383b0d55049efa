#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 and generates
# the locales the language tests switch between. Safe to run again.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libwxgtk3.2-dev wx3.2-i18n libgtk-3-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool socat
  gettext zip unzip locales
  imagemagick python3-pil poppler-utils desktop-file-utils
  clang
  dpkg-dev file
  python3-serial libpng-dev libjpeg-dev
  libyaml-0-2 libopenipmi0 libavahi-client3 libwrap0 libpython3.11 libssl3
)

"$(dirname "$0")/ensure-packages.sh" "${packages[@]}"

want_locales=(de_DE.UTF-8 de_AT.UTF-8 en_US.UTF-8)
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
need_gen=0
for l in "${want_locales[@]}"; do
  norm=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  echo "$have" | grep -qx "$norm" || need_gen=1
done
if [ $need_gen -eq 1 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: locales ${want_locales[*]} are missing; run as root" >&2
    exit 1
  fi
  for l in "${want_locales[@]}"; do
    sed -i "s/^# *\(${l} UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${l} UTF-8" /etc/locale.gen || echo "${l} UTF-8" >> /etc/locale.gen
  done
  locale-gen
fi
