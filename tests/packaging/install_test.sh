# cmake --install puts exactly the expected files under a fresh prefix, and
# the installed console program runs.
# Usage: install_test.sh CMAKE BUILD_DIR PREFIX "RELATIVE_PATH..."
set -u
export LC_ALL=C
cmake="$1" build="$2" prefix="$3" expected="$4"
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install failed"; exit 1; }
got="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)"
want="$(tr ' ' '\n' <<<"$expected" | sort)"
status=0
missing="$(comm -23 <(echo "$want") <(echo "$got"))"
extra="$(comm -13 <(echo "$want") <(echo "$got"))"
if [ -n "$missing" ]; then printf 'FAIL: not installed:\n%s\n' "$missing"; status=1; fi
if [ -n "$extra" ]; then printf 'FAIL: installed but not expected:\n%s\n' "$extra"; status=1; fi
"$prefix/bin/zembrat-report" --version >/dev/null || { echo "FAIL: the installed zembrat-report does not run"; status=1; }
[ $status -eq 0 ] && echo "ok: $(wc -l <<<"$got") files under $prefix"
exit $status
