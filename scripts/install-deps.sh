#!/usr/bin/env bash
# Installs the Debian 12 packages that RM-9 needs, only those that are missing.
#   install-deps.sh            what the program needs to build and run
#   install-deps.sh --tests    also what the tests and benchmarks need
#   install-deps.sh --package  also what building the Debian package needs
#   install-deps.sh --fuzz     also clang and its libFuzzer runtime (the fuzz targets)
#   install-deps.sh --windows  also the Windows cross build, Wine and the installers' tools
#   (options may be combined)
set -euo pipefail

packages=(
  cmake g++ ninja-build                      # build tools
  qt6-base-dev                               # Qt Core, Widgets, PrintSupport, Test
  qt6-qpa-plugins                            # the window system plugins (xcb, offscreen)
  qt6-serialport-dev                         # the serial port
  qt6-svg-dev                                # SVG export and the SVG program icon
  libqcustomplot-dev libqcustomplot2.1-qt6   # the chart
  fonts-liberation2 fonts-dejavu-core        # faces with Cyrillic, metric-compatible with the Windows ones
  qt6-translations-l10n                      # Qt's own dialogs in the system's language
  zlib1g-dev dpkg-dev                        # libxlsxwriter, built from its Debian source (scripts/xlsxwriter.sh)
)
packaging=(dpkg-dev file)                    # the Debian package: dpkg-shlibdeps, and file to find the programs
for option in "$@"; do
  case "$option" in
    --tests) packages+=(libgtest-dev libgmock-dev libbenchmark-dev
                        desktop-file-utils appstream man-db  # checks of the menu entry, the metainfo and the manual pages
                        dbus-daemon  # a private bus for the sleep-lock test
                        "${packaging[@]}") ;;
    --package) packages+=("${packaging[@]}") ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --windows) packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                          mingw-w64-x86-64-dev  # the cross compiler (the Qt it needs: scripts/windows/toolchain.sh)
                          libz-mingw-w64-dev    # zlib for the Windows libxlsxwriter (scripts/xlsxwriter.sh)
                          wine wine64           # runs the Windows tests and installers
                          nsis                  # makensis: the installer
                          wixl msitools         # the MSI package, and msiinfo to read it
                          osslsigncode openssl  # signing the programs and installers
                          ) ;;
    *) echo "unknown option: $option" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
