#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on)
# in build-fuzz/, replays every input under fuzz/regressions/<target>/, then
# fuzzes each target for a while from its seeds in fuzz/corpus/<target>/.
# Exits non-zero when any input crashes, hangs or breaks a check.
#
#   fuzz/smoke.sh [seconds per target]      (default 20)
#   fuzz/smoke.sh 3600 user_file_fuzzer     (one target, for an hour)
#
# New inputs found along the way go to a scratch directory, never into the
# committed seeds; a crashing input is kept and its path printed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
vandrell_need_packages cmake make clang-14 libclang-rt-14-dev nlohmann-json3-dev \
  libansilove-dev libacl1-dev libattr1-dev

seconds=${1:-20}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(config_reader_fuzzer key_decoder_fuzzer user_file_fuzzer
           real_field_text_fuzzer display_reader_fuzzer)
fi

build=${BUILD:-build-fuzz}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDRELL_FUZZ=ON -DVANDRELL_SANITIZE=ON \
  -DVANDRELL_TESTS=OFF -DVANDRELL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vandrell-fuzz-run-XXXXXX")
passed=0
failed=0
for target in "${targets[@]}"; do
  binary="$build/fuzz/$target"
  name=${target%_fuzzer}
  regressions=(fuzz/regressions/"$name"/*)
  if [ -e "${regressions[0]}" ]; then
    if ! "$binary" "${regressions[@]}" >"$scratch/$name-regressions.log" 2>&1; then
      echo "FAIL $target: a regression input crashes again" >&2
      tail -n 30 "$scratch/$name-regressions.log" >&2
      failed=$((failed + 1))
      continue
    fi
  fi

  mkdir -p "$scratch/$name-corpus" "$scratch/$name-artifacts"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$scratch/$name-artifacts/" "${dict[@]}" \
      "$scratch/$name-corpus" "fuzz/corpus/$name" \
      >"$scratch/$name.log" 2>&1; then
    runs=$(sed -n 's/^#\([0-9]*\).*DONE.*/\1/p' "$scratch/$name.log" | tail -n 1)
    echo "ok   $target: ${runs:-?} inputs in ${seconds}s"
    passed=$((passed + 1))
  else
    echo "FAIL $target:" >&2
    tail -n 40 "$scratch/$name.log" >&2
    echo "Crashing input kept in $scratch/$name-artifacts/; copy it to" \
         "fuzz/regressions/$name/ once the fault is understood." >&2
    failed=$((failed + 1))
  fi
done

echo "Fuzz smoke: $passed of ${#targets[@]} targets ok"
[ "$failed" -eq 0 ] || exit 1
rm -rf "$scratch"
