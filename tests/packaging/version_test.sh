# zembrat-report --version: the name and CMake's project version on the
# first line, and, for a build from a git checkout of the sources, a second
# line naming a commit of that checkout.
# Usage: version_test.sh EXE PRODUCT VERSION SOURCE_DIR [GIT]
set -u
exe="$1" product="$2" version="$3" source="$4" git="${5:-}"
fail() { echo "FAIL: $*"; printf 'output was:\n%s\n' "$out"; exit 1; }

out="$("$exe" --version 2>&1)"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status, not 0"
first="$(sed -n 1p <<<"$out")"
[ "$first" = "zembrat-report ($product) $version" ] || fail "first line '$first'"
lines="$(wc -l <<<"$out")"
commit=""
if [ "$lines" -eq 2 ]; then
    commit="$(sed -nE '2s/^commit ([0-9a-f]{7,40})$/\1/p' <<<"$out")"
    [ -n "$commit" ] || fail "second line is not 'commit HASH'"
elif [ "$lines" -ne 1 ]; then
    fail "$lines lines, not 1 or 2"
fi
top=""
[ -n "$git" ] && top="$("$git" -C "$source" rev-parse --show-toplevel 2>/dev/null)"
if [ -n "$top" ] && [ "$(realpath "$top")" = "$(realpath "$source")" ]; then
    [ -n "$commit" ] || fail "built from a git checkout but names no commit"
    "$git" -C "$source" cat-file -e "$commit^{commit}" 2>/dev/null ||
        fail "commit $commit is not in $source"
fi
echo "ok: $out"
