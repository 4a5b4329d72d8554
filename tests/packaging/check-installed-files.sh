#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs:
# both programs and their --version, the menu entry, the AppStream metainfo,
# the icons, manual pages that render without warnings and name every
# option that --help lists, and the licence notices (check-copyright.sh).
#   check-installed-files.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/usr
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }

for f in bin/rm9 bin/rm9-sim share/applications/rm9.desktop share/metainfo/org.example.rm9.metainfo.xml \
         share/icons/hicolor/scalable/apps/rm9.svg share/man/man1/rm9.1.gz share/man/man1/rm9-sim.1.gz; do
  [[ -f $prefix/$f ]] || fail "not installed: $f"
done

# The notices of the libxlsxwriter built into rm9 and of its bundled parts
# (minizip, tmpfileplus, emyg_dtoa, MD5), and where the linked Debian
# packages keep theirs.
here=$(dirname "${BASH_SOURCE[0]}")
bash "$here/check-copyright.sh" "$prefix/share/doc/rm9/copyright" \
  'Copyright 2014-2021, John McNamara' 'Jean-loup Gailly and Mark Adler' 'Mozilla Public' \
  'License, v. 2.0' 'Copyright (C) 2014 Milo Yip' 'placed in the public domain' \
  /usr/share/common-licenses/MPL-2.0 /usr/share/common-licenses/GPL-3 \
  /usr/share/doc/libqt6core6/copyright /usr/share/doc/libqcustomplot2.1-qt6/copyright \
  /usr/share/doc/zlib1g/copyright || status=1
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/rm9.png
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "icon $png: $(file -b "$png" 2>&1)"
done

desktop=$prefix/share/applications/rm9.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
for line in 'Type=Application' 'Name=RM-9' 'Name[ru]=Ривомер-9' 'Exec=rm9' 'Icon=rm9' 'Terminal=false' \
            'Categories=Science;Education;'; do
  grep -qxF -- "$line" "$desktop" || fail "rm9.desktop lacks the line $line"
done
grep -q '^Comment=.' "$desktop" || fail "rm9.desktop has no comment"

metainfo=$prefix/share/metainfo/org.example.rm9.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate: $metainfo"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"

for program in rm9 rm9-sim; do
  printed=$("$prefix/bin/$program" --version)
  [[ $printed == "$program $version" ]] || fail "$program --version printed \"$printed\", not \"$program $version\""
  printed=$("$prefix/bin/$program" -v)
  [[ $printed == "$program $version" ]] || fail "$program -v printed \"$printed\""

  page=$prefix/share/man/man1/$program.1.gz
  zcat "$page" >"$tmp/$program.1"
  warnings=$(groff -k -Tutf8 -man -ww -z "$tmp/$program.1" 2>&1)
  [[ -z $warnings ]] || fail "groff warns on $program.1: $warnings"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$tmp/$program.txt")
  [[ -z $warnings ]] || fail "man warns on $program.1: $warnings"
  [[ -s $tmp/$program.txt ]] || fail "man renders $program.1 empty"
  # Every option of --help is documented (the page writes "-" as "\-").
  sed 's/\\-/-/g' "$tmp/$program.1" >"$tmp/$program.plain"
  options=$("$prefix/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
  [[ -n $options ]] || fail "$program --help lists no options"
  for option in $options; do
    grep -qF -- "$option" "$tmp/$program.plain" || fail "$program.1 does not document $option"
  done
done
exit $status
