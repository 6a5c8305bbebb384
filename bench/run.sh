#!/usr/bin/env bash
# Whole-run benchmarks of strandkeep-cli against cp -a, rsync -a and rclone sync on generated
# trees. Prints a table of medians over RUNS runs, the ratio to each peer measured in the same
# run, and peak resident memory. Sizes can be scaled down for a quick look:
#   bash bench/run.sh                      # the full set (about 1 GB and up to 1,000,000 files)
#   FILES=20000 BIG=268435456 TOTAL=1000000000 SMALL=200000 GROWTH="20000 200000 1000000" \
#     MILLION=1000000 MILLION_RUNS=1 bash bench/run.sh
# MILLION=0 leaves out the rows of a tree of that many files (first copy and nothing changed,
# each tool once per MILLION_RUNS). Work happens under BENCH_DIR (default: a fresh folder in
# $TMPDIR or /tmp), removed at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
RUNS=${RUNS:-5}
FILES=${FILES:-20000}
TOTAL=${TOTAL:-1000000000}
BIG=${BIG:-268435456}
SMALL=${SMALL:-200000}
GROWTH=${GROWTH:-"20000 200000 1000000"}
MILLION=${MILLION:-1000000}
MILLION_RUNS=${MILLION_RUNS:-1}
# rclone needs no configuration for local folders; it must not read or write the user's.
export RCLONE_CONFIG=/dev/null
bash "$root/scripts/install-packages.sh" >&2
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRANDKEEP_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j2 >&2
cli="$root/build-bench/cli/strandkeep-cli"
maketree="$root/build-bench/bench/make-tree"
work=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/strandkeep-bench-XXXXXX")}
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/xdg"

# time_of CMD...: prints "seconds peak_kib" of one run.
time_of() {
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
  cat "$work/time.txt"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
row() { printf '%-44s %10s %10s %12s\n' "$@"; }

# measure NAME PREPARE CMD...: RUNS timed runs, PREPARE run before each (untimed).
measure() {
  local name=$1 prepare=$2; shift 2
  local times=() mems=()
  for _ in $(seq "$RUNS"); do
    eval "$prepare"
    read -r t m < <(time_of "$@")
    times+=("$t"); mems+=("$m")
  done
  local mt mm
  mt=$(printf '%s\n' "${times[@]}" | median)
  mm=$(printf '%s\n' "${mems[@]}" | median)
  echo "$mt $mm" > "$work/result-$name"
}
result() { cat "$work/result-$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

job() {  # job NAME SOURCE TARGET [--remove-targets]
  "$cli" --quiet add-job --name "$1" --source "$2" --target "$3" ${4:-} >/dev/null
}

row "benchmark" "median s" "peak MiB" "ratio"
# first_copies KEY TREE FILES: strandkeep, cp -a, rsync -a and rclone sync each copy TREE afresh into
# TREE-sk, TREE-cp, TREE-rs and TREE-rc; one row each, ratios to the peers on strandkeep's.
first_copies() {
  local key=$1 tree=$2 files=$3 t m tc mc tr mr tk mk
  job "$key" "$tree" "$tree-sk"
  measure "sk-$key" "rm -rf '$tree-sk'" "$cli" --quiet run "$key"
  measure "cp-$key" "rm -rf '$tree-cp'" cp -a "$tree" "$tree-cp"
  measure "rs-$key" "rm -rf '$tree-rs'" rsync -a "$tree/" "$tree-rs/"
  measure "rc-$key" "rm -rf '$tree-rc'" rclone sync -q "$tree" "$tree-rc"
  read -r t m < <(result "sk-$key"); read -r tc mc < <(result "cp-$key"); read -r tr mr < <(result "rs-$key")
  read -r tk mk < <(result "rc-$key")
  row "first copy, $files files: strandkeep" "$t" "$((m / 1024))" \
      "cp $(ratio "$t" "$tc"), rsync $(ratio "$t" "$tr"), rclone $(ratio "$t" "$tk")"
  row "first copy: cp -a" "$tc" "$((mc / 1024))" ""
  row "first copy: rsync -a" "$tr" "$((mr / 1024))" ""
  row "first copy: rclone sync" "$tk" "$((mk / 1024))" ""
}

# 1. First copy.
"$maketree" "$work/first" "$FILES" "$TOTAL" "$BIG" 1
sync
first_copies first "$work/first" "$FILES"
rm -rf "$work/first" "$work/first-sk" "$work/first-cp" "$work/first-rs" "$work/first-rc"

# 2. to 4. on a tree of small files.
"$maketree" "$work/small" "$SMALL" "$((SMALL * 2000))" 0 2
job small "$work/small" "$work/small-sk"  # no mirror: rsync -a does not delete either
"$cli" --quiet run small >/dev/null || true
rsync -a "$work/small/" "$work/small-rs/"
rclone sync -q "$work/small" "$work/small-rc"
measure sk-nothing ':' "$cli" --quiet run small
measure rs-nothing ':' rsync -a "$work/small/" "$work/small-rs/"
measure rc-nothing ':' rclone sync -q "$work/small" "$work/small-rc"
read -r t m < <(result sk-nothing); read -r tr _ < <(result rs-nothing); read -r tk mk < <(result rc-nothing)
row "nothing changed, $SMALL files: strandkeep" "$t" "$((m / 1024))" "rsync $(ratio "$t" "$tr"), rclone $(ratio "$t" "$tk")"
row "nothing changed: rsync -a" "$tr" "" ""
row "nothing changed: rclone sync" "$tk" "$((mk / 1024))" ""

# The same as a mirror job, against rsync's own deleting run (the usual way to keep a copy).
job smallmirror "$work/small" "$work/small-sk" --remove-targets
measure sk-nothing-mirror ':' "$cli" --quiet run smallmirror
measure rs-nothing-mirror ':' rsync -a --delete "$work/small/" "$work/small-rs/"
read -r t m < <(result sk-nothing-mirror); read -r tr _ < <(result rs-nothing-mirror)
row "nothing changed, mirror job: strandkeep" "$t" "$((m / 1024))" "rsync --delete $(ratio "$t" "$tr"), rclone $(ratio "$t" "$tk")"
row "nothing changed: rsync -a --delete" "$tr" "" ""

touch_some() {  # changes 1% of the files
  find "$work/small" -name '*.dat' | awk 'NR % 100 == 0' | while read -r f; do printf x >> "$f"; done
}
measure sk-onepct 'touch_some' "$cli" --quiet run small
measure rs-onepct 'touch_some' rsync -a "$work/small/" "$work/small-rs/"
measure rc-onepct 'touch_some' rclone sync -q "$work/small" "$work/small-rc"
read -r t m < <(result sk-onepct); read -r tr _ < <(result rs-onepct); read -r tk _ < <(result rc-onepct)
row "1% changed: strandkeep" "$t" "$((m / 1024))" "rsync $(ratio "$t" "$tr"), rclone $(ratio "$t" "$tk")"
row "1% changed: rsync -a" "$tr" "" ""
row "1% changed: rclone sync" "$tk" "" ""

# 4. Mirror after 10% deleted: each run starts from a full target and a source missing 10%.
restore_and_delete() {
  # Hard-linked copies (cp -al) make each run's starting point quickly; deleting a link is
  # still a deletion for the mirror pass.
  rm -rf "$work/small-cut" "$work/cut-sk" "$work/cut-rs" "$work/cut-rc"
  cp -al "$work/small" "$work/small-cut"
  find "$work/small-cut" -name '*.dat' | awk 'NR % 10 == 0' | xargs rm -f
  cp -al "$work/small-rs" "$work/cut-sk"; cp -al "$work/small-rs" "$work/cut-rs"; cp -al "$work/small-rs" "$work/cut-rc"
}
job cut "$work/small-cut" "$work/cut-sk" --remove-targets
measure sk-mirror 'restore_and_delete' "$cli" --quiet run cut
measure rs-mirror 'restore_and_delete' rsync -a --delete "$work/small-cut/" "$work/cut-rs/"
measure rc-mirror 'restore_and_delete' rclone sync -q "$work/small-cut" "$work/cut-rc"
read -r t m < <(result sk-mirror); read -r tr _ < <(result rs-mirror); read -r tk _ < <(result rc-mirror)
row "mirror after 10% deleted: strandkeep" "$t" "$((m / 1024))" "rsync $(ratio "$t" "$tr"), rclone $(ratio "$t" "$tk")"
row "mirror after 10% deleted: rsync -a --delete" "$tr" "" ""
row "mirror after 10% deleted: rclone sync" "$tk" "" ""
rm -rf "$work/small" "$work/small-sk" "$work/small-rs" "$work/small-rc" "$work/small-cut" "$work/cut-sk" \
       "$work/cut-rs" "$work/cut-rc"

# 5. Growth of a nothing-changed run.
for n in $GROWTH; do
  "$maketree" "$work/g$n" "$n" "$((n * 100))" 0 3
  job "g$n" "$work/g$n" "$work/g$n-sk"
  "$cli" --quiet run "g$n" >/dev/null || true
  measure "g$n" ':' "$cli" --quiet run "g$n"
  read -r t m < <(result "g$n")
  row "nothing changed, $n files" "$t" "$((m / 1024))" \
      "$(awk -v t="$t" -v n="$n" 'BEGIN { printf "%.2f us/file", t * 1e6 / n }'), $(awk -v m="$m" -v n="$n" 'BEGIN { printf "%.0f B/file", m * 1024 / n }')"
  rm -rf "$work/g$n" "$work/g$n-sk"
done

# 6. A tree of MILLION small files: the first copy and a nothing-changed run, with peak memory.
if [ "$MILLION" -gt 0 ]; then
  saved_runs=$RUNS; RUNS=$MILLION_RUNS
  "$maketree" "$work/m" "$MILLION" "$((MILLION * 100))" 0 4
  sync
  first_copies million "$work/m" "$MILLION"
  rm -rf "$work/m-cp"
  measure sk-mnothing ':' "$cli" --quiet run million
  measure rs-mnothing ':' rsync -a "$work/m/" "$work/m-rs/"
  measure rc-mnothing ':' rclone sync -q "$work/m" "$work/m-rc"
  read -r t m < <(result sk-mnothing); read -r tr mr < <(result rs-mnothing); read -r tk mk < <(result rc-mnothing)
  row "nothing changed, $MILLION files: strandkeep" "$t" "$((m / 1024))" "rsync $(ratio "$t" "$tr"), rclone $(ratio "$t" "$tk")"
  row "nothing changed: rsync -a" "$tr" "$((mr / 1024))" ""
  row "nothing changed: rclone sync" "$tk" "$((mk / 1024))" ""
  rm -rf "$work/m" "$work/m-sk" "$work/m-rs" "$work/m-rc"
  RUNS=$saved_runs
fi

echo
"$root/build-bench/bench/strandkeep-bench" --benchmark_min_time=0.2
