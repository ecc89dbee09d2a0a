# cpack -G DEB builds a package that holds the installed files under /usr,
# carries the project's version, a maintainer and a description, and
# declares the libraries the programs need as dependencies and recommends
# the address ranges.
# Usage: deb_test.sh CPACK BUILD_DIR OUT_DIR VERSION "RELATIVE_PATH..." "PACKAGE..."
set -u
export LC_ALL=C
cpack="$1" build="$2" out="$3" version="$4" files="$5" depends="$6"
for tool in dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed (packages dpkg, dpkg-dev)"; exit 77; }
done
rm -rf "$out"
if ! log="$("$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" 2>&1)"; then
    printf 'FAIL: cpack failed:\n%s\n' "$log"
    exit 1
fi
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { printf 'FAIL: not one .deb in %s:\n%s\n' "$out" "$log"; exit 1; }
deb="${debs[0]}"
status=0
fail() { echo "FAIL: $*"; status=1; }

contents="$(dpkg-deb -c "$deb" | awk '{ print $NF }')"
for file in $files; do
    grep -qx "\./usr/$file" <<<"$contents" || fail "the package has no /usr/$file"
done
[ "$(dpkg-deb -f "$deb" Package)" = zembrat ] || fail "Package is '$(dpkg-deb -f "$deb" Package)'"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is '$(dpkg-deb -f "$deb" Version)', not $version"
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
[[ $maintainer =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$maintainer' is not 'Name <address>'"
description="$(dpkg-deb -f "$deb" Description)"
[ "$(wc -l <<<"$description")" -ge 2 ] || fail "Description '$description' has no long description"
declared="$(dpkg-deb -f "$deb" Depends)"
for package in $depends; do
    [[ ", $declared," == *", $package "* || ", $declared," == *", $package,"* ]] ||
        fail "Depends '$declared' lacks $package"
done
# The countries-by-address report reads Debian's address ranges.
recommended="$(dpkg-deb -f "$deb" Recommends)"
[[ ", $recommended," == *", tor-geoipdb,"* ]] || fail "Recommends '$recommended' lacks tor-geoipdb"
[ $status -eq 0 ] && echo "ok: $(basename "$deb"), Depends: $declared"
exit $status
