#!/usr/bin/env bash
# Installs everything Castwell needs to build, run and test on Debian 12.
# Idempotent: a second run installs nothing new and rewrites the same files.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang lld mold libclang-rt-14-dev
  qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev
  libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libx264-dev
  libyuv-dev libplist-dev libfdk-aac-dev
  libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-damage0-dev libxcb-randr0-dev
  libxcb-xtest0-dev libxcb-image0-dev libxcb-keysyms1-dev libxcb-util-dev libxcb-xkb-dev libxcb-shape0-dev
  libpulse-dev pulseaudio pulseaudio-utils
  xvfb xauth x11-xserver-utils x11-utils
  # A compositing manager that shadows whole windows, for the window's shape test.
  picom
  iproute2 iputils-ping nftables procps util-linux dbus-daemon
  fonts-wqy-microhei ffmpeg
  desktop-file-utils dpkg-dev file
  # The install and package tests read the manual pages, the AppStream
  # metadata and the package as man, software centres and lintian do.
  appstream man-db lintian
  # Wayland sessions: capture through the desktop portal and PipeWire, and a
  # headless GNOME session for the tests (Qt's Wayland platform for their windows).
  libpipewire-0.3-dev mutter xwayland pipewire pipewire-bin wireplumber
  xdg-desktop-portal xdg-desktop-portal-gnome dbus-bin qtwayland5
  # GNOME Shell for the tests that need the desktop's own screen-sharing
  # indicator (without its recommends, which would remove pulseaudio).
  gnome-shell
)

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

# libfdk-aac lives in Debian's non-free component. Enable it by copying the
# URIs and suites of the Debian sources this machine already uses, so no host
# name is ever hard-wired here.
enable_non_free() {
  local out=/etc/apt/sources.list.d/castwell-non-free.sources
  local tmp
  tmp=$(mktemp)
  {
    # deb822 sources
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] || continue
      [ "$f" = "$out" ] && continue
      awk '
        function flush() {
          if (uris != "" && suites != "" && comps ~ /(^| )main( |$)/ && comps !~ /(^| )non-free( |$)/ &&
              suites ~ /(bookworm|stable)/) {
            print "Types: " types; print "URIs: " uris; print "Suites: " suites
            print "Components: non-free"
            if (signed != "") print "Signed-By: " signed
            print ""
          }
          types = "deb"; uris = ""; suites = ""; comps = ""; signed = ""
        }
        BEGIN { types = "deb" }
        /^[[:space:]]*#/ { next }
        /^[[:space:]]*$/ { flush(); next }
        { key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
          if (key == "Types") types = $0
          else if (key == "URIs") uris = $0
          else if (key == "Suites") suites = $0
          else if (key == "Components") comps = $0
          else if (key == "Signed-By") signed = $0 }
        END { flush() }
      ' "$f"
    done
    # one-line sources
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -e "$f" ] || continue
      awk '
        /^[[:space:]]*deb[[:space:]]/ {
          i = 2; opts = ""
          if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
          uri = $i; suite = $(i + 1); comps = ""
          for (j = i + 2; j <= NF; j++) comps = comps " " $j " "
          if (comps ~ / main / && comps !~ / non-free / && suite ~ /(bookworm|stable)/) {
            signed = ""
            if (match(opts, /signed-by=[^] ]+/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
            print "Types: deb"; print "URIs: " uri; print "Suites: " suite; print "Components: non-free"
            if (signed != "") print "Signed-By: " signed
            print ""
          }
        }' "$f"
    done
  } > "$tmp"
  if [ -s "$tmp" ]; then
    if ! cmp -s "$tmp" "$out" 2>/dev/null; then
      $SUDO install -m 0644 "$tmp" "$out"
      NEED_UPDATE=1
    fi
  fi
  rm -f "$tmp"
}

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

NEED_UPDATE=0
enable_non_free
missing=$(missing_packages)
if [ -n "$missing" ]; then
  NEED_UPDATE=1
fi
if [ "$NEED_UPDATE" = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  if [ -n "$missing" ]; then
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing
  fi
fi
