# Each manual page renders with groff's man macros without a warning.
# Usage: manual_render_test.sh PAGE...
set -u
command -v groff >/dev/null || { echo "SKIPPED: groff is not installed (groff-base)"; exit 77; }
status=0
for page in "$@"; do
    warnings="$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
    if [ -n "$warnings" ]; then
        printf 'FAIL: %s:\n%s\n' "$page" "$warnings"
        status=1
    fi
done
[ $status -eq 0 ] && echo "ok: $# pages render cleanly"
exit $status
