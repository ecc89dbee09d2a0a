# zembrat-report's CSV, TSV and JSON read by the tools they are for: every
# report of the bundled logs, in both count modes and several settings, as
# CSV imported into sqlite3 (its counts sum to the text report's total) and
# as JSON parsed by jq (the same counts as the text lines, the same totals);
# the records of the elastic log (10,000 rows whose sizes sum to the general
# statistics' bytes); histories and trackings; and strange names (commas,
# quotes, backslashes, bytes above 0x7F, invalid UTF-8) that must come back
# byte for byte.
# Usage: export_tools_test.sh EXE EXAMPLES_DIR CLI_FIXTURES_DIR
set -u
export LC_ALL=C
exe="$1"
examples="$2"
fixtures="$3"
for tool in sqlite3 jq; do
    if ! command -v "$tool" >/dev/null; then
        echo "this test needs $tool (apt-get install $tool)"
        exit 1
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
run() { "$exe" --no-save "$@" 2>/dev/null; }

# The counts of a text report's item lines (the number before the bar), one
# per line, and its footer's total.
text_counts() { sed -n 's/^.* \([0-9][0-9,]*\)  |.*$/\1/p' | tr -d ,; }
text_total() { sed -n 's/^.* items, *\([0-9,]*\) [a-z]*, filter is.*$/\1/p' | tr -d ,; }
# The value of a general-statistics line "LABEL   N ...".
text_statistic() { grep -F -- "$1" | head -1 | sed 's/^[^0-9]*\([0-9][0-9,]*\).*$/\1/' | tr -d ,; }
# sum(count) and count(*) of a CSV file through sqlite3's importer.
sqlite_sum() { sqlite3 :memory: -cmd ".import --csv $1 t" "select coalesce(sum($2), 0) || ' ' || count(*) from t"; }

settings=(
    "--count hits"
    "--count bytes"
    "--count hits --top 5 --sort name"
    "--count bytes --sort reverse --filter off"
)
for name in elastic_apache_logs.log basjes_hackers-access.log; do
    log="$work/$name"
    cp "$examples/$name" "$log"
    for setting in "${settings[@]}"; do
        # shellcheck disable=SC2086
        for report in $(seq 1 15); do
            what="$name $setting --report $report"
            text="$(run $setting --report "$report" "$log")"
            run $setting --report "$report" --format csv "$log" >"$work/r.csv"
            run $setting --report "$report" --format json "$log" >"$work/r.json"
            total="$(text_total <<<"$text")"
            lines="$(text_counts <<<"$text" | wc -l)"
            [[ "$(sqlite_sum "$work/r.csv" count)" == "$total $lines" ]] ||
                fail "$what: sqlite3 sum and rows $(sqlite_sum "$work/r.csv" count), text $total $lines"
            [[ "$(jq -r '.items | map(.count) | join(" ")' "$work/r.json")" == "$(text_counts <<<"$text" | paste -sd ' ')" ]] ||
                fail "$what: JSON counts differ from the text lines"
            [[ "$(jq '.total' "$work/r.json") $(jq '.listed' "$work/r.json")" == "$total $lines" ]] ||
                fail "$what: JSON total and listed"
        done
        # The filter list: "name  (count)" lines.
        text="$(run $setting --report filter "$log")"
        run $setting --report filter --format csv "$log" >"$work/r.csv"
        expected="$(sed -n 's/^.*  (\([0-9]*\))  $/\1/p' <<<"$text" | awk '{s += $1; n++} END {print s + 0, n + 0}')"
        [[ "$(sqlite_sum "$work/r.csv" count)" == "$expected" ]] || fail "$name $setting: filter list"
        # The general statistics.
        text="$(run $setting "$log")"
        run $setting --format json "$log" >"$work/g.json"
        [[ "$(jq '.statistics.count_total' "$work/g.json")" == "$(grep -E 'No. of (hits|bytes):' <<<"$text" | text_statistic :)" ]] ||
            fail "$name $setting: general count_total"
        [[ "$(jq '.statistics.bytes_transferred' "$work/g.json")" == "$(text_statistic 'Total bytes trans' <<<"$text")" ]] ||
            fail "$name $setting: general bytes_transferred"
    done

    # Every report in one JSON document, each the same as on its own.
    run --all --format json "$log" >"$work/all.json"
    [[ "$(jq '.reports | length' "$work/all.json")" == 22 ]] || fail "$name: --all --format json has not 22 reports"
    run --report visitors --format json "$log" >"$work/r.json"
    [[ "$(jq -c '.reports[6]' "$work/all.json")" == "$(jq -c . "$work/r.json")" ]] ||
        fail "$name: visitors in --all differs from --report visitors"
done

log="$work/elastic_apache_logs.log"
# The records: 10,000 rows whose sizes sum to the bytes transferred.
bytes="$(run "$log" | text_statistic 'Total bytes trans')"
run --records --format csv "$log" >"$work/records.csv"
[[ "$(sqlite_sum "$work/records.csv" size)" == "$bytes 10000" ]] ||
    fail "records CSV: $(sqlite_sum "$work/records.csv" size), expected $bytes 10000"
[[ "$(run --records --format json "$log" | jq -s 'map(.size) | add') $(run --records --format tsv "$log" | wc -l)" == "$bytes 10001" ]] ||
    fail "records JSON Lines and TSV"
# A filter edit takes its records out.
filtered="$(run --add-filter codes:404 --records --format csv "$log" | wc -l)"
[[ "$filtered" == $((10001 - 213)) ]] || fail "records after --add-filter codes:404: $filtered lines"
# So does filtering every robot: the rows left are the hits the filtered
# general statistics count, and no row's agent is a robot's.
robot_hits="$(run --add-filter 'robots:*' "$log" | text_statistic 'No. of hits')"
run --add-filter 'robots:*' --records --format json "$log" >"$work/humans.jsonl"
[[ "$(wc -l <"$work/humans.jsonl")" == "$robot_hits" ]] ||
    fail "records after --add-filter robots:*: $(wc -l <"$work/humans.jsonl") rows, expected $robot_hits"
[[ "$robot_hits" -lt 10000 ]] || fail "the elastic log has no robot"
[[ "$(jq -s 'map(select(.agent | test("Googlebot"))) | length' "$work/humans.jsonl")" == 0 ]] ||
    fail "a robot's record is left after --add-filter robots:*"

# A history, whole whatever the page length, and a tracking.
text="$(run --history files:/ "$log")"
hits="$(sed -n 's/^Total number of hits = *\([0-9,]*\) *$/\1/p' <<<"$text" | tr -d ,)"
run --history files:/ --length 5 --format json "$log" >"$work/h.json"
[[ "$(jq '.total' "$work/h.json") $(jq '.records | length' "$work/h.json")" == "$hits $hits" ]] ||
    fail "history of files:/ as JSON: expected $hits records"
[[ "$(jq '[.records[].visit] | max' "$work/h.json")" == "$(grep -c '^[0-9][0-9]/[A-Z][a-z][a-z]/' <<<"$text")" ]] ||
    fail "history visits differ from the text's visit headers"
run --history files:/ --format csv "$log" >"$work/h.csv"
[[ "$(sqlite3 :memory: -cmd ".import --csv $work/h.csv t" "select count(*) from t")" == "$hits" ]] || fail "history CSV rows"
text="$(run --tracking codes:404 --count bytes "$log")"
total="$(sed -n 's/^ Total *\([0-9,]*\) bytes$/\1/p' <<<"$text" | tr -d ,)"
run --tracking codes:404 --count bytes --format csv "$log" >"$work/t.csv"
[[ "$(sqlite_sum "$work/t.csv" count)" == "$total 4" ]] || fail "tracking CSV: $(sqlite_sum "$work/t.csv" count), text $total"

# Strange names come back byte for byte: through sqlite3 from CSV, through
# jq from JSON (where the byte E9 of "/caf\xe9" and the bytes C0 AF, which
# are not UTF-8, read as Latin-1).
cp "$fixtures/strange.log" "$work/strange.log"
hex() { od -An -tx1 | tr -d ' \n' | tr a-f A-F; }
expected_names="$(printf '%s\n' '/a,b.html' '/back\\slash' $'/caf\xc3\xa9' $'/caf\xe9' $'/emoji\xf0\x9f\x98\x80' $'/over\xc0\xaflong' | hex)"
run --report files --sort name --format csv "$work/strange.log" >"$work/s.csv"
got="$(sqlite3 :memory: -cmd ".import --csv $work/s.csv t" "select name from t order by rank" | hex)"
[[ "$got" == "$expected_names" ]] || fail "strange names through sqlite3: $got"
expected_json="$(printf '%s\n' '/a,b.html' '/back\\slash' $'/caf\xc3\xa9' $'/caf\xc3\xa9' $'/emoji\xf0\x9f\x98\x80' $'/over\xc3\x80\xc2\xaflong' | hex)"
got="$(run --report files --sort name --format json "$work/strange.log" | jq -r '.items[].name' | hex)"
[[ "$got" == "$expected_json" ]] || fail "strange names through jq: $got"
expected_users="$(printf '%s\n' $'"b\xc3\xa9a"' '"us,er"' | hex)"
got="$(run --report usernames --sort name --format csv "$work/strange.log" >"$work/u.csv" &&
    sqlite3 :memory: -cmd ".import --csv $work/u.csv t" "select name from t order by rank" | hex)"
[[ "$got" == "$expected_users" ]] || fail "user names with quotes and commas through sqlite3: $got"
# A type filter with a tab, a newline, a quote and a backslash, in the
# caption and settings of every format.
type=$'a\tb\nc"d\\e'
[[ "$(run --report files --type "$type" --format json "$work/strange.log" | jq -j '.type_filter')" == "$type" ]] ||
    fail "type filter through jq"
[[ "$(run --report files --type "$type" --format json "$work/strange.log" | jq -r '.caption')" == "Web File Access for file type of ... $type" ]] ||
    fail "caption through jq"
run --records --format tsv "$work/strange.log" >"$work/s.tsv"
[[ "$(sed -n 3p "$work/s.tsv")" == $'02/Jan/2000\t10:00:10\th1.example.com\t200\t10\t/back\\\\\\\\slash\t\t"us,er"\tA' ]] ||
    fail "TSV escapes the backslash: $(sed -n 3p "$work/s.tsv")"

# The options that do not go together.
for bad in "--records" "--records --format text" "--all --format csv" "--all --format tsv" "--types --report files --format json" \
    "--format xml" "--records --format csv --report files" "--records --format csv --history files:/"; do
    # shellcheck disable=SC2086
    "$exe" --no-save $bad "$log" >/dev/null 2>&1
    [[ $? == 2 ]] || fail "'$bad' is not a usage error"
done
exit $status
