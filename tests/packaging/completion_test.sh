# The bash completion of zembrat-report, fed the words bash splits a command
# line into (COMP_WORDS, COMP_CWORD; '=' and ':' are words of their own).
# One row per case: the words after the program name, the last one being
# completed ("_" is an empty word), then the completions expected, in byte
# order.
# Usage: completion_test.sh EXE COMPLETION_FILE
set -u
export LC_ALL=C
exe="$1"
source "$2"

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
cd "$folder" && touch access.log access.old && mkdir ranges

cases=(
    "--so                     => --sort"
    "--fi                     => --filter --filter-file --fixed-width"
    "--ver                    => --version"
    "--report vis             => visitors"
    "--report _               => addresscountries agents browsers codes countries days domains domtypes files filetypes filter general hours keywords newsgroups referrals robots searches systems unknowns usernames visitors"
    "--add-filter rob         => robots:"
    "--ag                     => --agents"
    "--history fil            => files: filetypes: filter:"
    "--tracking referrals : _ => "
    "--count = b              => bytes"
    "--count =                => bytes hits"
    "--sort _                 => count name reverse"
    "--format _               => csv json text tsv"
    "--rec                    => --records"
    "--top _                  => "
    "--all acc                => access.log access.old"
    "--filter-file acc        => access.log access.old"
    "access.log acc           => access.log access.old"
    "--geoip-dir _            => ranges"
)
status=0
for row in "${cases[@]}"; do
    read -r -a words <<<"${row%%=>*}"
    expected="${row#*=> }"
    words=("${words[@]/#_/}")
    COMP_WORDS=("$exe" "${words[@]}")
    COMP_CWORD=${#words[@]}
    COMPREPLY=()
    _zembrat_report "$exe" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    got="$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')"
    got="${got% }"
    if [ "$got" != "$expected" ]; then
        echo "FAIL: [${row%%=>*}] gave '$got', expected '$expected'"
        status=1
    fi
done
[ $status -eq 0 ] && echo "ok: ${#cases[@]} cases"
exit $status
