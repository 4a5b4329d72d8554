#!/usr/bin/env bash
# Signs one Windows file (a program, a DLL, an installer or an MSI) in place
# with Authenticode, when a certificate is named; does nothing otherwise.
#   sign.sh FILE
#   RM9_SIGN_PFX            the certificate and its key, a .pfx (PKCS#12) file
#   RM9_SIGN_PASSWORD_FILE  a file holding its password, or
#   RM9_SIGN_PASSWORD       the password itself
#   RM9_SIGN_TIMESTAMP_URL  a time-stamping server (optional)
# The password reaches osslsigncode on its standard input, never on a command
# line, and is never printed.
set -euo pipefail
file=$1
[[ -n ${RM9_SIGN_PFX:-} ]] || exit 0
[[ -f $RM9_SIGN_PFX ]] || { echo "sign.sh: RM9_SIGN_PFX: no such file: $RM9_SIGN_PFX" >&2; exit 1; }
tmp=$(umask 077 && mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# osslsigncode reads the password from the file, or from its standard input.
if [[ -n ${RM9_SIGN_PASSWORD_FILE:-} ]]; then
  exec 3<"$RM9_SIGN_PASSWORD_FILE"
else
  exec 3< <(printf '%s' "${RM9_SIGN_PASSWORD:-}")
fi
args=(sign -pkcs12 "$RM9_SIGN_PFX" -readpass - -h sha256 -n "RM-9")
if [[ -n ${RM9_SIGN_TIMESTAMP_URL:-} ]]; then
  args+=(-ts "$RM9_SIGN_TIMESTAMP_URL")
fi
if ! osslsigncode "${args[@]}" -in "$file" -out "$tmp/signed" <&3 >"$tmp/log" 2>&1; then
  echo "sign.sh: osslsigncode could not sign $file:" >&2
  cat "$tmp/log" >&2
  exit 1
fi
exec 3<&-
cat "$tmp/signed" >"$file"
echo "sign.sh: signed $(basename "$file")"
