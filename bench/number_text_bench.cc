// The number texts of every record: the progress percentage (record ÷
// count × 100, then width 3 with 1 decimal) and the megabyte values of the
// bulletin (width 5, 1 decimal).
#include <benchmark/benchmark.h>

#include <vector>

#include "numbers/number_text.h"
#include "numbers/real.h"
#include "run/progress_screen.h"

namespace {

constexpr int kFullSize = 32767;

void BM_Percentage(benchmark::State& state) {
  int record = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PercentDone(record, kFullSize));
    // Runs from 1 to 32767 and back to 1, since 32767 % 32767 + 1 = 1; the record number is never
    // 0.
    record = record % kFullSize + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Percentage);

void BM_RealFieldText_Percentage(benchmark::State& state) {
  // Worked out ahead of the timed loop, so that only the making of the text is measured and not
  // the division that BM_Percentage times.
  std::vector<Real> percentages;
  for (int i = 1; i <= kFullSize; ++i) {
    percentages.push_back(PercentDone(i, kFullSize));
  }
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RealFieldText(percentages[next], 3, 1));
    next = (next + 1) % percentages.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RealFieldText_Percentage);

void BM_RealFieldText_Megabytes(benchmark::State& state) {
  // The values climb from 0.997 to 4083.712 in steps of 0.997, so the texts have one to four
  // digits before the point and varied decimals to round.
  std::vector<Real> megabytes;
  for (int kb = 1; kb <= 4096; ++kb) {
    megabytes.push_back(
        RealDivide(RealFromInteger(kb * 997), RealFromInteger(1000)));
  }
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RealFieldText(megabytes[next], 5, 1));
    next = (next + 1) % megabytes.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RealFieldText_Megabytes);

// Record numbers from 1 to 32767 go in directly, with nothing to prepare. The longest have five
// digits and just fill the width of 5, while shorter ones leave room in the field.
void BM_IntegerFieldText(benchmark::State& state) {
  int record = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IntegerFieldText(record, 5));
    record = record % kFullSize + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntegerFieldText);

}  // namespace
