#!/usr/bin/env bash
# Builds the Windows installers with CPack, signed with a throwaway
# certificate, checks the signatures, then installs each silently under Wine
# into a fresh Wine prefix of its own: the files and their DLLs, the licence
# notices beside rm9.exe, the program's --version and a short start, the
# Start-menu entry, the "Apps & features" entry; then uninstalls silently and
# checks that nothing is left but the user's own files.
#   check-windows-installers.sh BUILD_DIR VERSION QT_PLUGINS_DIR
# QT_PLUGINS_DIR: the toolchain's Qt plug-ins, for the offscreen platform that
# the installers do not ship (a user has the Windows one).
set -euo pipefail
build=$1
version=$2
qt_plugins=$3
started=$SECONDS
tmp=$(mktemp -d)
prefixes=()
cleanup() {
  for p in "${prefixes[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
objdump=x86_64-w64-mingw32-objdump
name="Ривомер-9"
uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# A throwaway code-signing certificate; the password travels in a file.
cert=$tmp/cert
mkdir -m 700 "$cert"
password="pw-$RANDOM-$RANDOM-$RANDOM"
printf '%s' "$password" >"$cert/password"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$cert/key.pem" -out "$cert/cert.pem" -days 2 \
  -subj "/CN=RM-9 test signing" -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1
openssl pkcs12 -export -inkey "$cert/key.pem" -in "$cert/cert.pem" -out "$cert/cert.pfx" \
  -passout "file:$cert/password"

log=$tmp/cpack.log
if ! env -u RM9_SIGN_PASSWORD -u RM9_SIGN_TIMESTAMP_URL RM9_SIGN_PFX="$cert/cert.pfx" \
     RM9_SIGN_PASSWORD_FILE="$cert/password" \
     cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$log" 2>&1; then
  cat "$log"; exit 1
fi
nsis=$tmp/out/rm9-$version-win64.exe
msi=$tmp/out/rm9-$version-win64.msi
for f in "$nsis" "$msi"; do
  [[ -f $f ]] || { cat "$log"; echo "FAIL: not made: $f" >&2; exit 1; }
done
! grep -qF -- "$password" "$log" || fail "the certificate's password is in CPack's output"
file -b "$nsis" | grep -q '^PE32+ executable (GUI) x86-64' || fail "the NSIS installer is not a 64-bit program: $(file -b "$nsis")"

verify() {  # FILE: signed by the throwaway certificate
  local out
  if ! out=$(osslsigncode verify -CAfile "$cert/cert.pem" -in "$1" 2>&1) \
     || ! grep -q 'Signature verification: ok' <<<"$out" || ! grep -q 'CN=RM-9 test signing' <<<"$out"; then
    fail "$(basename "$1") is not signed by the test certificate: $out"
  fi
}
verify "$nsis"
verify "$msi"

new_prefix() {  # DIR: a fresh Wine prefix
  export WINEPREFIX=$1
  prefixes+=("$1")
  wineboot --init >/dev/null 2>&1
  wineserver --wait
}

reg_value() {  # KEY NAME: the value's data, or nothing
  # reg query prints in the ANSI code page, which has no Cyrillic here; an
  # export is UTF-16.
  local file
  file=$(winepath -w "$tmp/key.reg")
  rm -f "$tmp/key.reg"
  wine reg export "$1" "$file" /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$tmp/key.reg" | tr -d '\r' | sed -n "s/^\"$2\"=\"\(.*\)\"\$/\1/p"
}

# The files in the installation folder, relative to it, sorted.
listing() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

# Every DLL that an installed program or plug-in imports is installed beside
# the program or is Windows' own (in the prefix's system32, or an API set,
# which the loader maps to one).
check_imports() {  # INSTALL_DIR
  local dir=$1 sys=$WINEPREFIX/drive_c/windows/system32 pe dll
  while IFS= read -r pe; do
    while IFS= read -r dll; do
      [[ ${dll,,} != api-ms-* && ${dll,,} != ext-ms-* ]] || continue
      if ! find "$dir/bin" -maxdepth 1 -iname "$dll" | grep -q . && ! find "$sys" -maxdepth 1 -iname "$dll" | grep -q .; then
        fail "${pe#"$dir"/} imports $dll, which is not installed"
      fi
    done < <("$objdump" -p "$pe" | awk '/DLL Name:/ { print $3 }')
  done < <(find "$dir" -iname '*.dll' -o -iname '*.exe')
}

# The licence notices beside rm9.exe: each file with the notice it must hold,
# RM-9.txt in Debian's copyright format, and every DLL installed in bin with
# the notice of its library.
check_licenses() {  # INSTALL_DIR
  local dir=$1/bin/licenses entry file phrase dll notice
  for entry in 'RM-9.txt|Files: libxlsxwriter/*' 'Qt.txt|Upstream-Name: qtbase-everywhere-src' \
               'Qt.txt|Upstream-Name: qtserialport-everywhere-src' 'Qt.txt|Upstream-Name: qtsvg-everywhere-src' \
               'QCustomPlot.txt|Upstream-Name: QCustomPlot' 'libxlsxwriter.txt|Copyright 2014-2021, John McNamara' \
               'libxlsxwriter.txt|Copyright (c) 2012-16 David Ireland' 'zlib.txt|Jean-loup Gailly' \
               'GCC-runtime.txt|GCC RUNTIME LIBRARY EXCEPTION' 'winpthreads.txt|mingw-w64-libraries/winpthreads' \
               'GPL-3.txt|GNU GENERAL PUBLIC LICENSE' 'LGPL-3.txt|GNU LESSER GENERAL PUBLIC LICENSE' \
               'MPL-2.0.txt|Mozilla Public License Version 2.0'; do
    file=${entry%%|*}
    phrase=${entry#*|}
    grep -qF -- "$phrase" "$dir/$file" 2>/dev/null || fail "licenses\\$file is missing or lacks \"$phrase\""
  done
  bash "$(dirname "${BASH_SOURCE[0]}")/check-copyright.sh" "$dir/RM-9.txt" 'Qt.txt' 'GCC-runtime.txt' \
    'winpthreads.txt' 'zlib.txt' 'MPL-2.0.txt' || status=1
  while IFS= read -r dll; do
    case ${dll,,} in
      qt6*.dll) notice=Qt.txt ;;
      libqcustomplot*.dll) notice=QCustomPlot.txt ;;
      libgcc_s_*.dll | libstdc++-*.dll) notice=GCC-runtime.txt ;;
      libwinpthread-*.dll) notice=winpthreads.txt ;;
      *) fail "bin\\$dll has no licence notice in licenses\\"; continue ;;
    esac
    [[ -s $dir/$notice ]] || fail "bin\\$dll: no licenses\\$notice"
  done < <(find "$1/bin" -maxdepth 1 -iname '*.dll' -printf '%f\n')
}

check_installed() {  # INSTALL_DIR
  local dir=$1 f
  for f in bin/rm9.exe bin/qt.conf bin/Qt6Core.dll bin/Qt6Widgets.dll bin/Qt6PrintSupport.dll bin/libQCustomPlotQt6.dll \
           bin/libstdc++-6.dll plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll \
           plugins/imageformats/qsvg.dll plugins/imageformats/qico.dll plugins/imageformats/qjpeg.dll \
           plugins/iconengines/qsvgicon.dll translations/qtbase_ru.qm translations/qtserialport_ru.qm; do
    [[ -f $dir/$f ]] || fail "not installed: $f"
  done
  check_imports "$dir"
  check_licenses "$dir"
  [[ -z $(find "$dir" -type l) ]] || fail "links installed: $(find "$dir" -type l)"
  while IFS= read -r f; do
    ! "$objdump" -h "$f" | grep -q '\.debug_' || fail "not stripped: ${f#"$dir"/}"
  done < <(find "$dir" -iname '*.dll')
  x86_64-w64-mingw32-windres -i "$dir/bin/rm9.exe" -O rc >"$tmp/rc" 2>/dev/null || fail "rm9.exe has no resources"
  grep -q 'RT_GROUP_ICON' "$tmp/rc" || fail "rm9.exe has no icon"
  grep -q "VALUE \"ProductVersion\", \"$version\"" "$tmp/rc" || fail "rm9.exe has no version $version"
  verify "$dir/bin/rm9.exe"

  local printed
  printed=$(wine "$dir/bin/rm9.exe" --version 2>&1 | tr -d '\r')
  [[ $printed == "rm9 $version" ]] || fail "installed rm9.exe --version printed \"$printed\""

  # A short start, headless, in the working folder of the Start-menu entry,
  # with the installed Windows style: Qt finds its plug-ins through qt.conf.
  local fonts plugins pid
  fonts=$(winepath -w /usr/share/fonts/truetype/liberation2)
  plugins=$(winepath -w "$qt_plugins/platforms")
  (cd "$work_dir" && WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_PLATFORM_PLUGIN_PATH="$plugins" \
     WINEQT_QPA_FONTDIR="$fonts" WINEQT_DEBUG_PLUGINS=1 WINEQT_FORCE_STDERR_LOGGING=1 \
     exec wine "$dir/bin/rm9.exe" -style windowsvista >"$tmp/run.log" 2>&1) &
  pid=$!
  sleep 8
  if kill -0 "$pid" 2>/dev/null; then
    # The main window was made: it opened the crash journal of the run.
    find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/*' -name 'journal-*' | grep -q . \
      || fail "rm9.exe runs but opened no journal: $(tail -n 5 "$tmp/run.log")"
    grep -q 'RM-9/plugins/styles/qwindowsvistastyle.dll" loaded library' "$tmp/run.log" \
      || fail "rm9.exe did not load the installed style plug-in"
    wine taskkill /F /IM rm9.exe >/dev/null 2>&1 || true
  else
    fail "rm9.exe ended within 8 s of its start: $(tail -n 5 "$tmp/run.log")"
  fi
  wait "$pid" 2>/dev/null || true
  wineserver --wait
}

check_shortcut() {  # LNK
  [[ -f $1 ]] || { fail "no Start-menu entry $1"; return; }
  # A shell link keeps its paths in UTF-16, some also in the ANSI code page.
  local text
  text=$(strings -el "$1"; strings "$1")
  grep -qiF 'RM-9\bin\rm9.exe' <<<"$text" || fail "the Start-menu entry does not start RM-9\\bin\\rm9.exe"
  grep -qiF 'Public\Documents\RM-9' <<<"$text" || fail "the Start-menu entry does not start in Public\\Documents\\RM-9"
}

check_uninstall_entry() {  # KEY
  local got
  got=$(reg_value "$1" DisplayName); [[ $got == "$name" ]] || fail "$1 DisplayName \"$got\""
  got=$(reg_value "$1" DisplayVersion); [[ $got == "$version" ]] || fail "$1 DisplayVersion \"$got\""
  got=$(reg_value "$1" Publisher); [[ $got == RM-9 ]] || fail "$1 Publisher \"$got\""
}

check_removed() {  # INSTALL_DIR LNK KEY
  [[ ! -e $1 ]] || fail "left behind: $(cd "$1" && find . | head -20)"
  [[ ! -e $2 ]] || fail "Start-menu entry left behind"
  ! wine reg query "$3" >/dev/null 2>&1 || fail "registry key left behind: $3"
  # The user's file stays, and so its folder.
  [[ -f $work_dir/user-file.txt ]] || fail "the user's file in the working folder was removed"
}

install_dir_of() { echo "$WINEPREFIX/drive_c/Program Files/RM-9"; }
lnk_of() { echo "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$name.lnk"; }
# Windows Installer puts ProgramMenuFolder in the all-users profile when
# ALLUSERS is set (the MSI sets it); Wine's keeps the installing user's.
user_lnk_of() { echo "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$name.lnk"; }
msi_lnk_of() { if [[ -f $(user_lnk_of) ]]; then user_lnk_of; else lnk_of; fi; }

echo "== NSIS: $(basename "$nsis")"
new_prefix "$tmp/prefix-nsis"
work_dir=$WINEPREFIX/drive_c/users/Public/Documents/RM-9
wine "$nsis" /S || fail "the NSIS installer failed"
wineserver --wait
dir=$(install_dir_of)
[[ -d $dir ]] || { fail "nothing installed in Program Files\\RM-9"; exit 1; }
[[ -d $work_dir ]] || fail "the working folder was not made"
check_installed "$dir"
verify "$dir/Uninstall.exe"
check_shortcut "$(lnk_of)"
key="$uninstall_root\\RM-9"
check_uninstall_entry "$key"
listing "$dir" | grep -vx Uninstall.exe >"$tmp/nsis-files"
# Installing again first removes the installation there (its uninstaller).
wine "$nsis" /S || fail "the NSIS installer failed over an installation"
wineserver --wait
listing "$dir" | grep -vx Uninstall.exe | diff "$tmp/nsis-files" - >"$tmp/files.diff" \
  || fail "installing again changed the files: $(cat "$tmp/files.diff")"
[[ -f $dir/Uninstall.exe ]] || fail "installing again left no uninstaller"
check_uninstall_entry "$key"
installed_kib=$(du -sk "$dir" | cut -f1)
echo "kept" >"$work_dir/user-file.txt"
wine "$dir/Uninstall.exe" /S || fail "the uninstaller failed"
wineserver --wait
check_removed "$dir" "$(lnk_of)" "$key"

echo "== MSI: $(basename "$msi")"
new_prefix "$tmp/prefix-msi"
work_dir=$WINEPREFIX/drive_c/users/Public/Documents/RM-9
wine msiexec /i "$(winepath -w "$msi")" /qn || fail "msiexec /i failed"
wineserver --wait
dir=$(install_dir_of)
[[ -d $dir ]] || { fail "nothing installed in Program Files\\RM-9"; exit 1; }
[[ -d $work_dir ]] || fail "the working folder was not made"
check_installed "$dir"
check_shortcut "$(msi_lnk_of)"
product=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }')
key="$uninstall_root\\$product"
check_uninstall_entry "$key"
listing "$dir" >"$tmp/msi-files"
diff "$tmp/nsis-files" "$tmp/msi-files" >"$tmp/files.diff" || fail "the MSI installs other files than NSIS: $(cat "$tmp/files.diff")"
echo "kept" >"$work_dir/user-file.txt"
wine msiexec /x "$(winepath -w "$msi")" /qn || fail "msiexec /x failed"
wineserver --wait
check_removed "$dir" "$(lnk_of)" "$key"
[[ ! -e $(user_lnk_of) ]] || fail "Start-menu entry left behind"

echo "installed: $installed_kib KiB; NSIS installer: $(($(stat -c %s "$nsis") / 1024)) KiB;" \
     "MSI: $(($(stat -c %s "$msi") / 1024)) KiB; test: $((SECONDS - started)) s"
exit $status
