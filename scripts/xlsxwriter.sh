#!/usr/bin/env bash
# Builds libxlsxwriter (the XLSX export's writer) from Debian's source package
# as a static library, for this machine or for 64-bit Windows, into a cache
# folder, and prints that folder on the last line:
#   xlsxwriter.sh linux      ${RM9_CACHE:-~/.cache/rm9}/xlsxwriter-linux-<hash>
#   xlsxwriter.sh windows    ${RM9_CACHE:-~/.cache/rm9}/xlsxwriter-windows-<hash>
# <hash> is the sha256 of this script and of our patch to the library
# (scripts/xlsxwriter-rm9.patch, which says what it changes: the speed of long
# exports); a complete folder is reused as it is.
#
# Why our own build rather than Debian's libxlsxwriter-dev: Debian builds it
# without USE_DTOA_LIBRARY, so each number is printed with "%.16G" through the
# C library, which (a) drops the 17th digit that about a third of doubles need
# to read back exactly, and (b) prints a decimal comma once the program runs
# under a locale such as ru_RU (QApplication calls setlocale). The option
# builds in the bundled Grisu2 (emyg_dtoa): locale-free, and its text always
# reads back to the same double (shortest in all but rare cases).
# Windows: zlib is Debian's static libz-mingw-w64-dev (libz.a), so rm9.exe
# needs no new DLL. The deb-src entries are added as scripts/windows/toolchain.sh
# adds them, when apt has none for libxlsxwriter yet.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
target="${1:-linux}"
jobs="${RM9_JOBS:-4}"
version=1.1.4
log() { printf '[xlsxwriter] %s\n' "$*" >&2; }

case "$target" in
  linux|windows) ;;
  *) echo "usage: xlsxwriter.sh linux|windows" >&2; exit 2 ;;
esac
patch_file="$here/xlsxwriter-rm9.patch"
key="$(cat "${BASH_SOURCE[0]}" "$patch_file" | sha256sum | cut -c1-12)"
cache="${RM9_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/rm9}"
prefix="$cache/xlsxwriter-$target-$key"
if [[ -f "$prefix/.complete" ]]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$cache"
exec 9>"$cache/xlsxwriter-$target.lock"
flock 9
if [[ -f "$prefix/.complete" ]]; then
  echo "$prefix"
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then sudo=sudo; else sudo=; fi
need=(dpkg-dev cmake ninja-build zlib1g-dev patch)
[[ "$target" == windows ]] && need+=(gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  log "installing ${missing[*]}"
  $sudo apt-get update >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}" >&2
fi
# deb-src entries for every Debian archive apt already uses, in the file
# scripts/windows/toolchain.sh also writes (the same stanzas).
if ! apt-cache showsrc libxlsxwriter 2>/dev/null | grep -q '^Package:'; then
  list=/etc/apt/sources.list.d/rm9-deb-src.sources
  log "adding deb-src entries to $list"
  {
    shopt -s nullglob
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ "$f" == "$list" ]] && continue
      awk 'BEGIN { RS=""; ORS="\n\n" }
           /(^|\n)Types:[^\n]*\<deb\>/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [[ -f "$f" ]] || continue
      awk '$1 == "deb" { $1 = ""; sub(/^ /, ""); n = split($0, w, " ");
             printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", w[1], w[2];
             for (i = 3; i <= n; i++) printf " %s", w[i]; printf "\n\n" }' "$f"
    done
  } | $sudo tee "$list" >/dev/null
  $sudo apt-get update >&2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source --download-only "libxlsxwriter=$version-2" >&2 \
   && dpkg-source -x --no-check libxlsxwriter_$version-2.dsc src >&2)
# Our patch: zlib's fastest level, the sheets deflated on several threads
# (a full one while the next is written), the inner loop's tags without
# fprintf. Packing took over half the time of a long export.
patch -d "$work/src" -p1 --no-backup-if-mismatch < "$patch_file" >&2

options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DUSE_DTOA_LIBRARY=ON
         -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX="$prefix"
         -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
if [[ "$target" == windows ]]; then
  options+=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
            -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix
            -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix
            -DCMAKE_FIND_ROOT_PATH=/usr/x86_64-w64-mingw32
            -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
            -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
            -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a
            -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include)
fi
log "building libxlsxwriter $version for $target"
cmake -S "$work/src" -B "$work/build" -G Ninja "${options[@]}" >&2
cmake --build "$work/build" -j"$jobs" >&2
rm -rf "$prefix"
cmake --install "$work/build" >&2
cp "$work/src/License.txt" "$prefix/License.txt"
touch "$prefix/.complete"
echo "$prefix"
