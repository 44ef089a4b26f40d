#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent: packages already present are skipped.
set -euo pipefail

PKGS=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config git binutils file
  g++-multilib gcc-multilib clang libclang-rt-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # SDK libraries
  libswscale-dev libavutil-dev libjpeg62-turbo-dev zlib1g-dev libminizip-dev
  libusb-1.0-0-dev libepoxy-dev libpugixml-dev
  libx11-dev libgl-dev libglx-dev libgl1-mesa-dri libglx-mesa0
  # programs
  qtbase5-dev qttools5-dev-tools qttools5-dev libqt5xml5 libqt5network5 qttranslations5-l10n
  fonts-dejavu-core fonts-wqy-microhei poppler-utils
  nettle-dev ccache
  # test peers and harness
  xvfb xauth x11-utils mesa-utils imagemagick libjpeg-turbo-progs
  iproute2 nftables tcpdump tshark procps iputils-ping
  aravis-tools aravis-tools-cli libaravis-dev
  # the open viewer's video path and its driver, for the live-view comparison (bench/client)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-gtk3 gstreamer1.0-x xdotool
  umockdev libumockdev-dev
  libopencv-imgproc-dev
  python3
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$p")
  fi
done

# 32-bit runtime pieces for the -m32 build of the SDK libraries
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  NEED_UPDATE=1
fi
for p in zlib1g-dev:i386 libminizip-dev:i386 libpugixml-dev:i386; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# tshark asks whether non-root users may capture
echo "wireshark-common wireshark-common/install-setuid boolean false" | debconf-set-selections
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
