#!/usr/bin/env bash
# Times whole runs of vandrell on a full-size BBS (32,767 users, 1,000
# exclusion-list lines), and on one whose names and list lines all begin
# alike, and compares them with two floors: reading the user file once
# (cat), and one 256-byte positioned read per record of it.
#
#   bench/run_bench.sh [--runs N] [--cpu C] [--instructions] [--no-micro]
#                      [--keep] [--before DIR]
#
# Builds a Release tree, as the README installs it, in build-bench/
# (BUILD=... to use another), makes the BBS in a scratch directory, then
# runs, N times each (default 9) and interleaved, each round in an order
# of its own, so that a busy machine hurts all of them alike:
#   true      a process that does nothing, what starting and ending one costs
#   cat       cat USERS.DAT, its output to /dev/null
#   baseline  pread_baseline on USERS.DAT
#   floor     durable_floor: USERS.DAT read in the program's blocks and a
#             file of the bulletin's size put in place durably, as the
#             program puts the bulletin: what no run can do without
#   headless  vandrell with no controlling terminal, stdin /dev/null
#   alike     the same on the BBS whose names begin alike
#   pty       vandrell on a fresh 80x25 pseudo-terminal, its output drained
#   small     both on a BBS of the first 1,000 of the same callers: what a
#             run costs besides its walk, and the memory it takes
#   own       headless on a full-size BBS of other callers (another seed),
#             and own_alike on the same callers with names that all begin
#             "SYSOP OF THE NORTH ": data the program was not tuned on
#   rising    headless on a full-size BBS where every record beats every
#             board's last row (make_bench_bbs --rising): the most work
#             the boards can be given, against a typical run
#   view      vandrell-view --text of the bulletin, to /dev/null, against
#             cat of the same bulletin (cat_bulletin)
#   check     vandrell --check on the full-size BBS, headless; and once on a
#             BBS of 500,000 users that the security level leaves out, for
#             the memory it takes; and a run and a check, once, with an
#             exclusion list of 10 million empty lines
# With --before DIR the build in DIR (its vandrell and vandrell-view, made
# from an older commit) runs the same headless, alike, pty, own, rising and
# view runs in the same rounds, and the figures of both are printed side by
# side.  With --cpu C every timed run is pinned to CPU C (taskset), which takes
# out most of the difference between one CPU and another of a shared or
# virtual machine.  It prints the medians with the middle half of the runs
# around them, the ratios, the bytes written to the terminal and the peak
# memory for 1,000 and for 32,767 records; then three runs on a slow
# terminal (a pseudo-terminal drained at 960 bytes a second, the user file
# read at 3,000 records a second by the fault shim): the bytes sent and
# how long after the end the last one arrived; with --instructions the
# instructions one run executes in user space, as callgrind counts them
# (the same on every run of the same build); then the Google Benchmark
# figures of the pieces run once per record.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=9
micro=1
keep=0
pin=()
instructions=0
before=""
usage="usage: $0 [--runs N] [--cpu C] [--instructions] [--no-micro] [--keep] [--before DIR]"
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --cpu) pin=(taskset -c "$2"); shift 2 ;;
    --instructions) instructions=1; shift ;;
    --no-micro) micro=0; shift ;;
    --keep) keep=1; shift ;;
    --before) before=$(realpath "$2"); shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

build=${BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANDRELL_TESTS=OFF \
  -DVANDRELL_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target vandrell make_bench_bbs pread_baseline \
  timed_run hot_paths_bench vd_fault_shim vandrell-view durable_floor >/dev/null
vandrell=$(realpath "$build/vandrell")
viewer=$(realpath "$build/vandrell-view")
tools=$(realpath "$build/bench")
shim=$(realpath "$build/src/testing/libvd_fault_shim.so")

work=$(mktemp -d "${TMPDIR:-/tmp}/vandrell-bench-XXXXXX")
[ "$keep" -eq 1 ] || trap 'rm -rf "$work"' EXIT
"$tools/make_bench_bbs" "$work/full" 32767 1000
"$tools/make_bench_bbs" "$work/small" 1000 1000
# Every name and list line begins "BBS MEMBER ": the first ten characters
# tell no two apart.
"$tools/make_bench_bbs" "$work/alike" 32767 1000 "BBS MEMBER "
"$tools/make_bench_bbs" --seed 7031 "$work/own" 32767 1000
"$tools/make_bench_bbs" --seed 7031 "$work/own_alike" 32767 1000 "SYSOP OF THE NORTH "
"$tools/make_bench_bbs" --rising "$work/rising" 32767 1000
# 500,000 records, blank but for the first user's name (a sparse file),
# and a threshold of -5, which every record's level 0 reaches: all of
# them are left out.
mkdir -p "$work/leftout/node1/MWORK" "$work/leftout/text"
printf 'node1\r\n\r\n\r\ntext/top15\r\nA\r\n@X0B\r\n@X0F\r\n@X0A\r\n@X0E\r\n-5\r\nGUEST\r\n' \
  >"$work/leftout/BENCH.CFG"
printf 'SYSOP' >"$work/leftout/node1/MWORK/USERS.DAT"
truncate -s $((500000 * 256)) "$work/leftout/node1/MWORK/USERS.DAT"
# One user and an exclusion list of 10 million empty lines: what the list
# costs, which lines that repeat others must not.
mkdir -p "$work/emptylist/node1/MWORK" "$work/emptylist/text"
{
  printf 'node1\r\n\r\n\r\ntext/top15\r\nA\r\n@X0B\r\n@X0F\r\n@X0A\r\n@X0E\r\n0\r\n'
  head -c 10000000 /dev/zero | tr '\0' '\r'
} >"$work/emptylist/BENCH.CFG"
cp "$work/leftout/node1/MWORK/USERS.DAT" "$work/emptylist/node1/MWORK/USERS.DAT"
truncate -s 256 "$work/emptylist/node1/MWORK/USERS.DAT"

# One run, as "wall_us=... maxrss_kb=... tty_bytes=... exit=..."; a run
# that does not end with exit code 0 stops the benchmark.
measure() {
  local dir=$1
  shift
  local line
  line=$(cd "$dir" && ${pin[@]+"${pin[@]}"} "$tools/timed_run" "$@")
  case "$line" in
    *" exit=0") echo "$line" ;;
    *) echo "run failed in $dir: $* -> $line" >&2; exit 1 ;;
  esac
}
field() { sed -n "s/.*$1=\([0-9]*\).*/\1/p"; }
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2)}'; }
# The values a quarter and three quarters of the way up: the middle half
# of the runs lies between them.
quartiles() { sort -n | awk '{v[NR]=$1} END {i=int(NR/4+0.5); if (i<1) i=1; j=int(3*NR/4+0.5); if (j<1) j=1; print v[i], v[j]}'; }

declare -A samples
record() {  # record <name> <line>
  samples[$1]+="$2"$'\n'
}

# One warm-up of each, so that the user file is in the page cache.
measure "$work/full" -- "$tools/pread_baseline" node1/MWORK/USERS.DAT >/dev/null
measure "$work/full" -- "$vandrell" BENCH.CFG >/dev/null
measure "$work/full" --pty -- "$vandrell" BENCH.CFG >/dev/null
measure "$work/alike" -- "$vandrell" BENCH.CFG >/dev/null
measure "$work/alike" -- cat node1/MWORK/USERS.DAT >/dev/null
: >"$work/full/FLOOR.BBS"
measure "$work/full" -- "$tools/durable_floor" node1/MWORK/USERS.DAT FLOOR.BBS >/dev/null
measure "$work/own" -- "$vandrell" BENCH.CFG >/dev/null
measure "$work/own_alike" -- "$vandrell" BENCH.CFG >/dev/null
measure "$work/rising" -- "$vandrell" BENCH.CFG >/dev/null
bulletin=$(realpath "$work/full/TOP15.BBS")
measure "$work/full" -- "$viewer" --text "$bulletin" >/dev/null

# Each round runs every kind once, in an order of its own: a run that
# always came right after the same one would always inherit what that one
# left (the one-pread baseline, 15 ms of system calls, slows the run after
# it by up to 0.4 ms).
kinds=(true cat baseline headless alike pty small_headless small_pty check
  own own_alike rising view cat_bulletin floor)
old=$before/vandrell
old_viewer=$before/vandrell-view
if [ -n "$before" ]; then
  kinds+=(before_headless before_alike before_pty before_own before_rising before_view)
  measure "$work/full" -- "$old" BENCH.CFG >/dev/null
  measure "$work/full" -- "$old_viewer" --text "$bulletin" >/dev/null
fi
for ((i = 0; i < runs; i++)); do
  for kind in $(printf '%s\n' "${kinds[@]}" | shuf); do
    case $kind in
      true) line=$(measure "$work/full" -- true) ;;
      cat) line=$(measure "$work/full" -- cat node1/MWORK/USERS.DAT) ;;
      baseline) line=$(measure "$work/full" -- "$tools/pread_baseline" node1/MWORK/USERS.DAT) ;;
      headless) line=$(measure "$work/full" -- "$vandrell" BENCH.CFG) ;;
      alike) line=$(measure "$work/alike" -- "$vandrell" BENCH.CFG) ;;
      pty) line=$(measure "$work/full" --pty -- "$vandrell" BENCH.CFG) ;;
      small_headless) line=$(measure "$work/small" -- "$vandrell" BENCH.CFG) ;;
      small_pty) line=$(measure "$work/small" --pty -- "$vandrell" BENCH.CFG) ;;
      check) line=$(measure "$work/full" -- "$vandrell" --check BENCH.CFG) ;;
      own) line=$(measure "$work/own" -- "$vandrell" BENCH.CFG) ;;
      own_alike) line=$(measure "$work/own_alike" -- "$vandrell" BENCH.CFG) ;;
      rising) line=$(measure "$work/rising" -- "$vandrell" BENCH.CFG) ;;
      view) line=$(measure "$work/full" -- "$viewer" --text "$bulletin") ;;
      cat_bulletin) line=$(measure "$work/full" -- cat "$bulletin") ;;
      floor) line=$(measure "$work/full" -- "$tools/durable_floor" node1/MWORK/USERS.DAT FLOOR.BBS) ;;
      before_headless) line=$(measure "$work/full" -- "$old" BENCH.CFG) ;;
      before_alike) line=$(measure "$work/alike" -- "$old" BENCH.CFG) ;;
      before_pty) line=$(measure "$work/full" --pty -- "$old" BENCH.CFG) ;;
      before_own) line=$(measure "$work/own" -- "$old" BENCH.CFG) ;;
      before_rising) line=$(measure "$work/rising" -- "$old" BENCH.CFG) ;;
      before_view) line=$(measure "$work/full" -- "$old_viewer" --text "$bulletin") ;;
    esac
    record "$kind" "$line"
  done
done
measure "$work/full" --pty --capture "$work/pty-output.bin" -- "$vandrell" BENCH.CFG >/dev/null
measure "$work/leftout" -- "$vandrell" --check BENCH.CFG >/dev/null
record leftout "$(measure "$work/leftout" -- "$vandrell" --check BENCH.CFG)"
record emptylist "$(measure "$work/emptylist" -- "$vandrell" BENCH.CFG)"
record emptylist_check "$(measure "$work/emptylist" -- "$vandrell" --check BENCH.CFG)"

# A slow terminal and a slow disk: 32,767 records at 3,000 a second take
# about eleven seconds; three runs.
slow_disk=(env LD_PRELOAD="$shim" FAULT_SHIM_READ_RATE=$((3000 * 256)))
for ((i = 0; i < 3; i++)); do
  record slow "$(measure "$work/full" --pty --drain 960 -- "${slow_disk[@]}" "$vandrell" BENCH.CFG)"
done

med() { printf '%s' "${samples[$1]}" | field "$2" | median; }
spread() { printf '%s' "${samples[$1]}" | field "$2" | quartiles; }
bytes_full=$(med pty tty_bytes)
bytes_small=$(med small_pty tty_bytes)

echo
echo "Machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(uname -sr)"
echo "Runs: $runs of each, interleaved, medians [middle half of the runs]${pin[*]:+, pinned: ${pin[*]}}; vandrell $("$vandrell" --version)"
echo
# Wall time is what the targets speak of; CPU time (user + system) shows
# the same with less of the noise of other work on the machine.
for kind in wall cpu; do
  awk -v k="$kind" -v c="$(med cat ${kind}_us)" -v b="$(med baseline ${kind}_us)" \
      -v h="$(med headless ${kind}_us)" -v a="$(med alike ${kind}_us)" \
      -v p="$(med pty ${kind}_us)" -v cs="$(spread cat ${kind}_us)" \
      -v bs="$(spread baseline ${kind}_us)" -v hs="$(spread headless ${kind}_us)" \
      -v as="$(spread alike ${kind}_us)" -v ps="$(spread pty ${kind}_us)" \
      -v s="$(med small_headless ${kind}_us)" -v ss="$(spread small_headless ${kind}_us)" \
      -v t="$(med true ${kind}_us)" -v k2="$(med check ${kind}_us)" \
      -v ks="$(spread check ${kind}_us)" 'BEGIN {
    split(cs, c2, " "); split(bs, b2, " "); split(hs, h2, " "); split(as, a2, " "); split(ps, p2, " "); split(ss, s2, " "); split(ks, kq, " ")
    printf "%-44s %6.1f ms [%5.1f..%5.1f]\n", "cat of the user file, " k, c / 1000, c2[1] / 1000, c2[2] / 1000
    printf "%-44s %6.1f ms [%5.1f..%5.1f]\n", "one pread per record, " k, b / 1000, b2[1] / 1000, b2[2] / 1000
    printf "%-44s %6.1f ms [%5.1f..%5.1f]  %5.2fx cat (target 1.5x), %5.2fx one pread\n", "vandrell headless, " k, h / 1000, h2[1] / 1000, h2[2] / 1000, h / c, h / b
    printf "%-44s %6.1f ms [%5.1f..%5.1f]  %5.2fx cat (target 1.5x)\n", "vandrell headless, names alike, " k, a / 1000, a2[1] / 1000, a2[2] / 1000, a / c
    printf "%-44s %6.1f ms [%5.1f..%5.1f]  %5.2fx headless (target 1.05x)\n", "vandrell on a pseudo-terminal, " k, p / 1000, p2[1] / 1000, p2[2] / 1000, p / h
    printf "%-44s %6.1f ms [%5.1f..%5.1f]  %5.2fx cat\n", "vandrell headless, 1,000 records, " k, s / 1000, s2[1] / 1000, s2[2] / 1000, s / c
    printf "%-44s %6.1f ms                %5.2fx cat less a process (%.1f ms)\n", "the walk of the other 31,767 records, " k, (h - s) / 1000, (h - s) / (c - t), t / 1000
    printf "%-44s %6.1f ms [%5.1f..%5.1f]  %5.2fx headless (target 1.5x)\n", "vandrell --check, " k, k2 / 1000, kq[1] / 1000, kq[2] / 1000, k2 / h
  }'
  awk -v c="$(med cat ${kind}_us)" -v h="$(med headless ${kind}_us)" \
      -v o="$(med own ${kind}_us)" -v os="$(spread own ${kind}_us)" \
      -v l="$(med own_alike ${kind}_us)" -v ls="$(spread own_alike ${kind}_us)" \
      -v r="$(med rising ${kind}_us)" -v rs="$(spread rising ${kind}_us)" \
      -v v="$(med view ${kind}_us)" -v vs="$(spread view ${kind}_us)" \
      -v b="$(med cat_bulletin ${kind}_us)" -v bs="$(spread cat_bulletin ${kind}_us)" \
      -v f="$(med floor ${kind}_us)" -v fs="$(spread floor ${kind}_us)" \
      -v k="$kind" 'BEGIN {
    split(os, o2, " "); split(ls, l2, " "); split(rs, r2, " "); split(vs, v2, " "); split(bs, b2, " "); split(fs, f2, " ")
    printf "%-44s %6.1f ms [%5.1f..%5.1f]  %5.2fx cat (target 1.5x)\n", "vandrell headless, other callers, " k, o / 1000, o2[1] / 1000, o2[2] / 1000, o / c
    printf "%-44s %6.1f ms [%5.1f..%5.1f]  %5.2fx cat (target 1.5x)\n", "the same, names alike, " k, l / 1000, l2[1] / 1000, l2[2] / 1000, l / c
    printf "%-44s %6.1f ms [%5.1f..%5.1f]  %5.2fx headless (target 1.5x)\n", "every record beats the last rows, " k, r / 1000, r2[1] / 1000, r2[2] / 1000, r / h
    printf "%-44s %6.1f ms [%5.1f..%5.1f]  %5.2fx cat; vandrell headless %5.2fx it\n", "the floor: blocks read, a file put durably, " k, f / 1000, f2[1] / 1000, f2[2] / 1000, f / c, h / f
    printf "%-44s %6.1f ms [%5.1f..%5.1f]\n", "cat of the bulletin, " k, b / 1000, b2[1] / 1000, b2[2] / 1000
    printf "%-44s %6.1f ms [%5.1f..%5.1f]  %5.2fx cat (target 3.0x)\n", "vandrell-view --text of the bulletin, " k, v / 1000, v2[1] / 1000, v2[2] / 1000, v / b
  }'
done
awk -v f="$bytes_full" -v s="$bytes_small" 'BEGIN {
  printf "%-40s %8d bytes, %.3f per record (target 16 KiB)\n", "terminal output, 32,767 records", f, f / 32767
  printf "%-40s %8d bytes, %.3f per record\n", "terminal output, 1,000 records", s, s / 1000
}'
most() { printf '%s' "${samples[$1]}" | field "$2" | sort -n | tail -1; }
awk -v b="$(med slow tty_bytes)" -v bm="$(most slow tty_bytes)" \
    -v t="$(med slow tail_ms)" -v tm="$(most slow tail_ms)" \
    -v w="$(med slow wall_us)" 'BEGIN {
  printf "%-40s %8d bytes (most %d), target 4 KiB\n", "slow terminal, bytes sent", b, bm
  printf "%-40s %8d ms (most %d), target 500 ms\n", "slow terminal, last byte after the end", t, tm
  printf "%-40s %8.1f s\n", "slow terminal, the run", w / 1000000
}'
if [ -n "$before" ]; then
  echo
  echo "Before ($before) and now, medians; each against its own floor:"
  for kind in wall cpu; do
    for pair in "headless cat" "alike cat" "own cat" "pty headless" "rising headless" "view cat_bulletin"; do
      set -- $pair
      floor_before=$2
      case $2 in cat | cat_bulletin) ;; *) floor_before=before_$2 ;; esac
      awk -v n="$1, $kind" -v o="$(med before_$1 ${kind}_us)" -v c="$(med $1 ${kind}_us)" \
          -v of="$(med $floor_before ${kind}_us)" -v f="$(med $2 ${kind}_us)" -v fl="$2" 'BEGIN {
        printf "%-18s before %6.2f ms (%5.2fx %s)   now %6.2f ms (%5.2fx %s)\n", n, o / 1000, o / of, fl, c / 1000, c / f, fl
      }'
    done
  done
  printf '%-40s %8s kB before, %s kB now\n' "peak RSS, 32,767 records, headless" "$(med before_headless maxrss_kb)" "$(med headless maxrss_kb)"
  printf '%-40s %8s kB before, %s kB now\n' "peak RSS, vandrell-view --text" "$(med before_view maxrss_kb)" "$(med view maxrss_kb)"
fi
rss() { printf '%-40s %8s kB\n' "peak RSS, $1" "$(med "$2" maxrss_kb)"; }
rss "1,000 records, headless" small_headless
rss "32,767 records, headless" headless
rss "1,000 records, pseudo-terminal" small_pty
rss "32,767 records, pseudo-terminal" pty
rss "--check, 32,767 records" check
rss "--check, 500,000 users left out" leftout
rss "10 million empty list lines" emptylist
rss "--check, 10 million empty list lines" emptylist_check
rss "32,767 records, other callers" own
rss "32,767 records, every one beats the last rows" rising
rss "vandrell-view --text" view
[ "$keep" -eq 1 ] && echo "Kept: $work (pty-output.bin holds one run's terminal output)"

if [ "$instructions" -eq 1 ] && ! command -v valgrind >/dev/null; then
  echo "--instructions needs valgrind (apt-get install valgrind)" >&2
  instructions=0
fi
if [ "$instructions" -eq 1 ]; then
  # One run of each under callgrind; its own report goes to a file, so that
  # the pseudo-terminal carries the program's output alone.
  counted() {  # counted <name> <bbs> <measure's arguments>
    local log=$work/callgrind-$1.log
    local bbs=$2
    shift 2
    measure "$work/$bbs" "$@" >/dev/null
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log"
  }
  cg() { echo valgrind --tool=callgrind "--callgrind-out-file=$work/callgrind-$1.out" "--log-file=$work/callgrind-$1.log"; }
  echo
  printf '%-40s %12s\n' "instructions, cat" \
    "$(counted cat full -- $(cg cat) cat node1/MWORK/USERS.DAT)"
  printf '%-40s %12s\n' "instructions, baseline" \
    "$(counted baseline full -- $(cg baseline) "$tools/pread_baseline" node1/MWORK/USERS.DAT)"
  printf '%-40s %12s\n' "instructions, headless" \
    "$(counted headless full -- $(cg headless) "$vandrell" BENCH.CFG)"
  printf '%-40s %12s\n' "instructions, headless, names alike" \
    "$(counted alike alike -- $(cg alike) "$vandrell" BENCH.CFG)"
  printf '%-40s %12s\n' "instructions, headless, 1,000 records" \
    "$(counted small small -- $(cg small) "$vandrell" BENCH.CFG)"
  printf '%-40s %12s\n' "instructions, pseudo-terminal" \
    "$(counted pty full --pty -- $(cg pty) "$vandrell" BENCH.CFG)"
  printf '%-40s %12s\n' "instructions, --check" \
    "$(counted check full -- $(cg check) "$vandrell" --check BENCH.CFG)"
fi

if [ "$micro" -eq 1 ]; then
  echo
  # Five repetitions of each, reported as mean, median and spread.
  "$tools/hot_paths_bench" --benchmark_min_time=0.2 \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
