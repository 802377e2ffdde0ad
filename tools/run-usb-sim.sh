#!/usr/bin/env bash
# Installs what is missing, builds, and starts `quorin`, the real-board program, unmodified, on an
# emulated FT232H bridge (umockdev) in front of a simulated board, with the "Simulated board" window
# beside it: libftdi1 and libusb run as on a real board; only the kernel's USB device file is emulated.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
exec ./build/usbsim/quorin-usb-sim ./build/app/quorin
