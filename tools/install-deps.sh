#!/usr/bin/env bash
# Installs what Quorin Station needs to build, run and test on Debian 12. Safe to re-run.
# Extra package names given as arguments are installed too (CI adds its sanitizer and fuzzing tools).
set -euo pipefail
packages=(
    cmake g++ make pkg-config
    qtbase5-dev qtbase5-dev-tools libqcustomplot-dev
    libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-videoio-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libftdi1-dev
    umockdev libumockdev-dev
    libhdf5-dev libtiff-dev python3-h5py python3-tifffile python3-numpy python3-silx
    pybind11-dev python3-dev python3-pytest python3-matplotlib python3-pyqt5
    fonts-dejavu-core
    locales
    "$@"
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The suite also runs under a locale that writes numbers with a decimal comma.
if ! locale -a 2>/dev/null | grep -qx 'de_DE\.utf8'; then
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
