#!/usr/bin/env bash
# Checks a copyright file in Debian's machine-readable format (copyright-format
# 1.0) as far as the installed notices need: the header's Format, fields and
# continuation lines only, every Files paragraph with Copyright and License,
# every licence named without text given in a License paragraph of its own,
# the project's own files under GPL-3+ with the reason in a comment, and each
# of the given phrases somewhere in the file (a notice that must be there).
#   check-copyright.sh FILE [PHRASE...]
set -euo pipefail
file=$1
shift
[[ -s $file ]] || { echo "FAIL: no copyright file $file" >&2; exit 1; }
paragraphs=$(mktemp)
trap 'rm -f "$paragraphs"' EXIT
status=0
fail() { echo "FAIL: $file: $*" >&2; status=1; }

head -n 1 "$file" | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "the first line is not the Format of copyright-format 1.0"
bad=$(grep -nvE '^([A-Za-z][A-Za-z0-9-]*:( .*)?| .*\S.*|)$' "$file" | head -n 5 || true)
[[ -z $bad ]] || fail "lines that are neither a field, a continuation nor empty: $bad"
bad=$(grep -nE '^[ \t]+$' "$file" | head -n 5 || true)
[[ -z $bad ]] || fail "blank continuation lines (an empty line is \" .\"): $bad"

# One line a paragraph: its fields, the licence's first line, whether the
# License field has text, and the Comment.
awk '
  function flush() {
    if (n) printf "%s\x1f%s\x1f%d\x1f%s\n", fields, license, text, comment
    n = 0; fields = ""; license = ""; text = 0; comment = ""
  }
  /^$/ { flush(); field = ""; next }
  /^[^ ]/ {
    n++; field = $1; sub(/:$/, "", field); fields = fields field ","
    value = $0; sub(/^[^:]*: ?/, "", value)
    if (field == "License") license = value
    if (field == "Comment") comment = value
    next
  }
  { if (field == "License") text = 1; if (field == "Comment") comment = comment " " substr($0, 2) }
  END { flush() }' "$file" >"$paragraphs"

declare -A given=()
needed=()
while IFS=$'\x1f' read -r fields license text comment; do
  if [[ $fields == *Files,* ]]; then
    [[ $fields == *Copyright,* ]] || fail "a Files paragraph without Copyright"
    [[ -n $license ]] || fail "a Files paragraph without License"
    if ((!text)); then
      for name in ${license//[()]/ }; do
        [[ $name == and || $name == or || $name == with ]] || needed+=("$name")
      done
    fi
  elif [[ $fields == License,* ]]; then
    ((text)) || fail "the License paragraph $license has no text"
    given[$license]=1
  fi
done <"$paragraphs"
for name in "${needed[@]}"; do
  [[ -n ${given[$name]:-} ]] || fail "the licence $name has no text"
done

own=$(awk 'BEGIN { RS = "" } /(^|\n)Files: \*(\n|$)/' "$file")
grep -qx 'License: GPL-3+' <<<"$own" || fail "the project's files (Files: *) are not under GPL-3+"
grep -q '^Comment: .*' <<<"$own" && grep -q 'QCustomPlot' <<<"$own" \
  || fail "the project's files have no comment that QCustomPlot's GPL-3 is the reason"
for phrase in "$@"; do
  grep -qF -- "$phrase" "$file" || fail "lacks \"$phrase\""
done
exit $status
