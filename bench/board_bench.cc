// The boards, per user offered: a full-size BBS in file order (most users
// fall off at the 15th row), and the worst case, where every user beats
// every row and all fifteen rows move down on all six boards.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_bbs.h"
#include "ranking/board.h"
#include "users/user_record.h"

namespace {

// The largest 16-bit count, so the casts of the record number to `calls` below lose nothing.
constexpr int kFullSize = 32767;

// Each user is encoded and decoded again, so the boards are offered what the decoder yields from a
// record's bytes, not the generator's own TestUser.
std::vector<UserRecord> FullSizeRecords() {
  BenchRandom random(20261222);
  std::vector<UserRecord> records;
  for (int i = 1; i <= kFullSize; ++i) {
    const std::string bytes = EncodeTestUser(MakeBenchUser(random, i));
    records.push_back(
        DecodeUserRecord(reinterpret_cast<const unsigned char*>(bytes.data())));
  }
  return records;
}

std::vector<UserRecord> RisingRecords() {
  std::vector<UserRecord> records;
  for (int i = 1; i <= kFullSize; ++i) {
    UserRecord r;
    // 1000 + i % 1000 always has four digits, so all names are equally long and copying them costs
    // the same for each record.
    r.name = "A Caller With Thirty Chars " + std::to_string(1000 + i % 1000);
    r.alias = r.name;
    r.calls = static_cast<std::int16_t>(i);
    r.messages = r.uploads = r.downloads = i;
    r.kbUploaded = r.kbDownloaded = i * 1000;
    records.push_back(r);
  }
  return records;
}

void OfferAll(benchmark::State& state, const std::vector<UserRecord>& records) {
  for (auto _ : state) {
    // Made anew in each iteration: boards kept from the last pass would already hold the top rows,
    // and the rising records would no longer climb over every row.
    RankedBoards boards;
    for (const UserRecord& record : records) {
      OfferToBoards(boards, record, true);
    }
    benchmark::DoNotOptimize(boards);
  }
  // One iteration offers the whole list, so counting records turns the result into a rate per
  // user.
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(records.size()));
}

void BM_OfferToBoards_FileOrder(benchmark::State& state) {
  OfferAll(state, FullSizeRecords());
}
BENCHMARK(BM_OfferToBoards_FileOrder)->Unit(benchmark::kMillisecond);

void BM_OfferToBoards_EveryUserOnTop(benchmark::State& state) {
  OfferAll(state, RisingRecords());
}
BENCHMARK(BM_OfferToBoards_EveryUserOnTop)->Unit(benchmark::kMillisecond);

// The records are encoded before the timed loop, so only decoding is measured; `next` wraps round
// to reuse them however many iterations run.
void BM_DecodeUserRecord(benchmark::State& state) {
  BenchRandom random(20261222);
  std::vector<std::string> file;
  for (int i = 1; i <= 4096; ++i) {
    file.push_back(EncodeTestUser(MakeBenchUser(random, i)));
  }
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeUserRecord(
        reinterpret_cast<const unsigned char*>(file[next].data())));
    next = (next + 1) % file.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeUserRecord);

}  // namespace
