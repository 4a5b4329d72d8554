#!/usr/bin/env bash
# Builds the Debian package from the build with CPack and checks its name,
# version, dependencies and contents, and that the packaged programs print the
# project's version.
#   check-package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
debs=("$tmp"/out/rm9_"$version"_*.deb)
[[ -f ${debs[0]} ]] || { cat "$tmp/cpack.log"; echo "FAIL: no rm9_${version}_*.deb made" >&2; exit 1; }
deb=${debs[0]}

[[ $(dpkg-deb -f "$deb" Package) == rm9 ]] || fail "package name $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6printsupport6 libqt6svg6 \
              libqcustomplot2.1-qt6 qt6-qpa-plugins fonts-liberation2; do
  [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] || fail "Depends lacks $needed: $depends"
done

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$tmp/contents"
for f in /usr/bin/rm9 /usr/bin/rm9-sim /usr/share/applications/rm9.desktop /usr/share/metainfo/org.example.rm9.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/rm9.svg /usr/share/icons/hicolor/48x48/apps/rm9.png \
         /usr/share/icons/hicolor/256x256/apps/rm9.png /usr/share/man/man1/rm9.1.gz /usr/share/man/man1/rm9-sim.1.gz \
         /usr/share/doc/rm9/copyright; do
  grep -qxF "$f" "$tmp/contents" || fail "package lacks $f"
done
# Nothing else: no libraries, headers, tests or tools of the build.
unexpected=$(grep -v '/$' "$tmp/contents" \
  | grep -vE '^/usr/(bin/rm9(-sim)?|share/applications/rm9\.desktop|share/metainfo/org\.example\.rm9\.metainfo\.xml|share/icons/hicolor/(scalable|[0-9]+x[0-9]+)/apps/rm9\.(svg|png)|share/man/man1/rm9(-sim)?\.1\.gz|share/doc/rm9/copyright)$' || true)
[[ -z $unexpected ]] || fail "package holds more: $unexpected"

dpkg-deb -x "$deb" "$tmp/root"
bash "$(dirname "${BASH_SOURCE[0]}")/check-copyright.sh" "$tmp/root/usr/share/doc/rm9/copyright" \
  'Copyright 2014-2021, John McNamara' || status=1
for program in rm9 rm9-sim; do
  printed=$("$tmp/root/usr/bin/$program" --version)
  [[ $printed == "$program $version" ]] || fail "packaged $program --version printed \"$printed\""
done
exit $status
