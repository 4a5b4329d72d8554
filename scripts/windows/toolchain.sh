#!/usr/bin/env bash
# Builds what the Windows build of RM-9 needs, for 64-bit Windows with Debian's
# MinGW-w64 GCC, into a cache folder, and prints that folder on the last line:
#   Qt 6.4.2 (qtbase: Core, Gui, Widgets, PrintSupport, Test, Xml; the windows
#   and offscreen platform plugins; qtserialport; qtsvg), QCustomPlot 2.1 as
#   the CMake package QCustomPlotQt6, GoogleTest, and the MinGW run-time DLLs.
# The folder is ${RM9_CACHE:-~/.cache/rm9}/mingw-<hash of this script and the
# files it builds with>; when it is complete the script does nothing else.
#
# Sources come from Debian's source packages (apt-get source, with Debian's
# patches applied); the script adds deb-src lines to apt's sources once (root).
# Debian does not serve qt6-svg's source: RM9_QTSVG_SOURCE names the tarball
# qtsvg-everywhere-src-6.4.2.tar.{gz,xz} (a path or a URL); without it the copy
# in ../shared/third-party beside the repository is used. Its sha256 is checked
# (RM9_QTSVG_SHA256 gives the expected one for another tarball).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
jobs="${RM9_JOBS:-$(nproc)}"
qt_version=6.4.2
# The sha256 of ../shared/third-party's tarball; for another one (the Qt
# Project's .tar.xz) give its published sha256 in RM9_QTSVG_SHA256.
qtsvg_sha256="${RM9_QTSVG_SHA256:-603dd64692978d60e3e5b3cd37c27bf95a2fce7e2b1a14248f555cbbd9a2d94b}"

log() { printf '[toolchain] %s\n' "$*" >&2; }

key="$(cat "${BASH_SOURCE[0]}" "$root/cmake/mingw-w64-x86_64.cmake" | sha256sum | cut -c1-12)"
cache="${RM9_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/rm9}"
prefix="$cache/mingw-$key"
if [[ -f "$prefix/.complete" ]]; then
  echo "$prefix"
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then sudo=sudo; else sudo=; fi

install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    log "installing ${missing[*]}"
    $sudo apt-get update >&2
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}" >&2
  fi
}

# deb-src entries for every Debian archive apt already uses, in a file of our own.
add_deb_src() {
  apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:' && return 0
  local list=/etc/apt/sources.list.d/rm9-deb-src.sources
  log "adding deb-src entries to $list"
  {
    shopt -s nullglob
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ "$f" == "$list" ]] && continue
      # Stanzas of type deb become deb-src stanzas; others are dropped.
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
}

qtsvg_tarball() {
  local source="${RM9_QTSVG_SOURCE:-}" out
  if [[ -z "$source" ]]; then
    source="$root/../shared/third-party/qtsvg-everywhere-src-$qt_version.tar.gz"
    if [[ ! -f "$source" ]]; then
      log "qtsvg $qt_version source not found: set RM9_QTSVG_SOURCE to qtsvg-everywhere-src-$qt_version.tar.xz"
      log "(a path or URL; the Qt Project publishes it with the other $qt_version sources)"
      exit 1
    fi
  fi
  case "$source" in
    http://*|https://*)
      out="$PWD/$(basename "$source")"
      curl -fsSL -o "$out" "$source"
      source="$out" ;;
  esac
  local sum
  sum="$(sha256sum "$source" | cut -d' ' -f1)"
  if [[ "$sum" != "$qtsvg_sha256" ]]; then
    log "$source: sha256 $sum, expected $qtsvg_sha256 (RM9_QTSVG_SHA256 names another)"
    exit 1
  fi
  echo "$source"
}

install_packages g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  mingw-w64-x86-64-dev cmake ninja-build dpkg-dev curl ca-certificates perl \
  qt6-base-dev qt6-base-dev-tools
add_deb_src

mkdir -p "$cache"
exec 9>"$cache/mingw.lock"
flock 9
if [[ -f "$prefix/.complete" ]]; then
  echo "$prefix"
  exit 0
fi

work="$cache/mingw-$key.work"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/share/rm9"
cd "$work"
started=$SECONDS

# The prefix keeps its own copy of the toolchain file, so that what was built
# with it never points into a repository clone that may be gone.
toolchain="$prefix/share/rm9/mingw-w64-x86_64.cmake"
cp "$root/cmake/mingw-w64-x86_64.cmake" "$toolchain"
cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
       -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake")

log "fetching sources"
svg="$(qtsvg_tarball)"
apt-get source qt6-base qt6-serialport qcustomplot googletest >apt-source.log 2>&1 \
  || { cat apt-source.log >&2; exit 1; }
tar -xf "$svg"
only_dir() { local d=( $1 ); [[ ${#d[@]} -eq 1 && -d "${d[0]}" ]] || { log "expected one folder $1"; exit 1; }; echo "${d[0]}"; }
qtbase="$(only_dir "qt6-base-$qt_version*")"
qtserialport="$(only_dir "qt6-serialport-$qt_version*")"
qtsvg="$(only_dir "qtsvg-everywhere-src-$qt_version")"
qcustomplot="$(only_dir "qcustomplot-2.1*")"
googletest="$(only_dir "googletest-1.*")"

log "qtbase (about 5 minutes on 15 cores, 25 on 2)"
cmake -S "$qtbase" -B build-qtbase "${cross[@]}" \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF \
  -DFEATURE_dbus=OFF -DFEATURE_icu=OFF -DFEATURE_concurrent=ON \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_pcre2=OFF \
  -DFEATURE_tabletevent=OFF >qtbase-configure.log 2>&1 || { tail -n 60 qtbase-configure.log >&2; exit 1; }
cmake --build build-qtbase --parallel "$jobs" >qtbase-build.log 2>&1 || { tail -n 60 qtbase-build.log >&2; exit 1; }
cmake --install build-qtbase >/dev/null

for module in "$qtserialport" "$qtsvg"; do
  log "$module"
  cmake -S "$module" -B "build-$module" "${cross[@]}" >"$module.log" 2>&1 \
    && cmake --build "build-$module" --parallel "$jobs" >>"$module.log" 2>&1 \
    && cmake --install "build-$module" >/dev/null || { tail -n 60 "$module.log" >&2; exit 1; }
done

log "QCustomPlot"
cmake -S "$qcustomplot" -B build-qcustomplot "${cross[@]}" -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=ON \
  >qcustomplot.log 2>&1 && cmake --build build-qcustomplot --parallel "$jobs" >>qcustomplot.log 2>&1 \
  && cmake --install build-qcustomplot >/dev/null || { tail -n 60 qcustomplot.log >&2; exit 1; }
# Its package config does not tell users that the header is a DLL's: without
# QCUSTOMPLOT_USE_LIBRARY nothing is declared dllimport.
cat >>"$prefix/lib/cmake/QCustomPlotQt6/QCustomPlotQt6Config.cmake" <<'CMAKE'
set_property(TARGET QCustomPlotQt6::QCustomPlotQt6 APPEND PROPERTY
             INTERFACE_COMPILE_DEFINITIONS QCUSTOMPLOT_USE_LIBRARY)
CMAKE

log "GoogleTest"
cmake -S "$googletest" -B build-googletest "${cross[@]}" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
  >googletest.log 2>&1 && cmake --build build-googletest --parallel "$jobs" >>googletest.log 2>&1 \
  && cmake --install build-googletest >/dev/null || { tail -n 60 googletest.log >&2; exit 1; }

# The MinGW run time beside Qt's DLLs: what is linked against them finds it there.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  found="$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")"
  [[ -f "$found" ]] || found="$(find /usr/lib/gcc/x86_64-w64-mingw32 /usr/x86_64-w64-mingw32 -name "$dll" | head -n1)"
  [[ -f "$found" ]] || { log "$dll not found"; exit 1; }
  cp "$found" "$prefix/bin/"
done

for dir in "$qtbase" "$qtserialport" "$qcustomplot" "$googletest"; do
  echo "$(dpkg-parsechangelog -l "$dir/debian/changelog" -S Source) $(dpkg-parsechangelog -l "$dir/debian/changelog" -S Version)"
done >"$prefix/share/rm9/sources.txt"
echo "qtsvg $qt_version $(basename "$svg")" >>"$prefix/share/rm9/sources.txt"
cd "$cache"
rm -rf "$work"
touch "$prefix/.complete"
log "done in $((SECONDS - started)) s: $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
