# The manual page of zembrat-report lists exactly the options and reports of
# its --help, with the same argument placeholders: the .TP items of the
# OPTIONS and REPORTS sections against the option and report lines of --help.
# Usage: manual_page_test.sh EXE MANPAGE
set -u
export LC_ALL=C
exe="$1" page="$2"

help="$("$exe" --help)" || { echo "FAIL: $exe --help failed"; exit 1; }
from_help="$(
    sed -n '1,/^Reports/p' <<<"$help" | sed -nE 's/^  ((-h, )?--[a-z-]+( [^ ]+)?).*/\1/p'
    sed -n '/^Reports/,$p' <<<"$help" | sed -nE 's/^ +([0-9]+) ([a-z]+) .*/\1 \2/p'
)"
# The line after .TP in those sections, without macros, quotes and escapes.
from_page="$(
    awk '/^\.SH/ { section = $2; next }
         (section == "OPTIONS" || section == "REPORTS") && item { print; item = 0; next }
         (section == "OPTIONS" || section == "REPORTS") && /^\.TP/ { item = 1 }' "$page" |
        sed -E 's/^\.[A-Z]+ //; s/"//g; s/\\-/-/g; s/\\f[BIRP]//g; s/\\[&%]//g; s/  +/ /g; s/^ //; s/ $//'
)"
[ -n "$from_help" ] || { echo "FAIL: no options read from --help"; exit 1; }
[ -n "$from_page" ] || { echo "FAIL: no items read from $page"; exit 1; }
missing="$(comm -23 <(sort <<<"$from_help") <(sort <<<"$from_page"))"
extra="$(comm -13 <(sort <<<"$from_help") <(sort <<<"$from_page"))"
status=0
if [ -n "$missing" ]; then printf 'FAIL: in --help but not in %s:\n%s\n' "$page" "$missing"; status=1; fi
if [ -n "$extra" ]; then printf 'FAIL: in %s but not in --help:\n%s\n' "$page" "$extra"; status=1; fi
[ $status -eq 0 ] && echo "ok: $(wc -l <<<"$from_help") options and reports agree"
exit $status
