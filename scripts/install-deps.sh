#!/usr/bin/env bash
# Installs every Debian package that the build, the programs and the tests need,
# skipping those already present. Runs apt-get through sudo when not root.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libcurl4-openssl-dev libssl-dev libasound2-dev libsqlite3-dev
  # run time, headless
  libqt6widgets6 libqt6gui6 qt6-qpa-plugins fonts-dejavu-core
  # tests, benchmarks and the fuzz target (clang's libFuzzer)
  libbenchmark-dev locales python3 python3-aiosmtpd openssl procps desktop-file-utils
  clang libclang-rt-14-dev clickhouse-server curl
  # another program holding the history file in the history tests
  sqlite3
  # desktop tests: a session bus, accessibility under a virtual display, screenshots
  dbus dbus-x11 xvfb x11-utils at-spi2-core python3-pyatspi python3-dbus python3-gi imagemagick
  # the main window's place under a real window manager
  openbox xdotool
  # the user's own receivers and push channels: WSJT-X's wsprsim, wsprd and udp_daemon, an MQTT
  # broker and its clients, the reference push client and a real HTTP hook server
  wsjtx libmosquitto-dev mosquitto mosquitto-clients apprise webhook
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The summary benchmark sorts spotters under a real collating locale as well as under C.
if ! locale -a 2>/dev/null | grep -qix 'en_US\.utf-\?8'; then
  echo "Generating the en_US.UTF-8 locale"
  "${sudo_cmd[@]}" localedef -i en_US -c -f UTF-8 -A /usr/share/locale/locale.alias en_US.UTF-8
fi
