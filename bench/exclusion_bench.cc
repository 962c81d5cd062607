// The exclusion rules with the full-size list of 1,000 names, per user:
// with the list kept after it is first made, on the benchmark BBS and on
// one whose names and list lines all begin alike, and the file's reading
// with the list's first making (the cost a run would pay for every user if
// it read the file each time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_bbs.h"
#include "config/config_reading.h"
#include "config/settings.h"
#include "console/model_console.h"
#include "ranking/board.h"
#include "ranking/exclusion.h"
#include "ranking/ranking.h"
#include "users/user_file.h"
#include "users/user_record.h"

namespace {

constexpr int kFullSize = 32767;

/// The benchmark BBS's configuration in a directory of its own, removed
/// when the fixture goes; with `prefix` at the start of every name and
/// list line, as make_bench_bbs makes them.
class BenchConfig {
 public:
  explicit BenchConfig(const std::string& prefix = "", bool rising = false) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vandrell-bench-XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    BenchRandom random(20261222);
    std::vector<TestUser> named;
    for (int i = 1; i <= kFullSize; ++i) {
      named.push_back(MakeBenchUser(random, i));
      if (rising) RiseToTheTop(named.back(), i);
      if (!named.back().name.empty()) named.back().name.insert(0, prefix);
      const std::string bytes = EncodeTestUser(named.back());
      file_ += bytes;
      users_.push_back(DecodeUserRecord(
          reinterpret_cast<const unsigned char*>(bytes.data())));
    }
    BenchRandom listRandom(1000);
    std::vector<std::string> lines =
        MakeExclusionLines(named, 1000, listRandom);
    PrefixExclusionLines(lines, prefix);
    const std::string config = MakeBenchConfig(lines);
    const std::string file = dir_ + "/BENCH.CFG";
    std::ofstream(file, std::ios::binary) << config;
    settings_.configPath = "BENCH.CFG";
    settings_.configFile = file;
    settings_.securityThreshold = 200;
    reading_ = ReadConfigBytes(config);
  }
  ~BenchConfig() { std::filesystem::remove_all(dir_); }
  BenchConfig(const BenchConfig&) = delete;
  BenchConfig& operator=(const BenchConfig&) = delete;

  const Settings& settings() const { return settings_; }
  /// The configuration as a run reads it.
  const ConfigReading& reading() const { return reading_; }
  const std::vector<UserRecord>& users() const { return users_; }
  /// The user file's bytes.
  const std::string& file() const { return file_; }

 private:
  std::string dir_;
  Settings settings_;
  ConfigReading reading_;
  std::vector<UserRecord> users_;
  std::string file_;
};

void ApplyToEveryUser(benchmark::State& state, const BenchConfig& config) {
  ModelConsole console;
  ExclusionList list(config.reading());
  std::size_t next = 0;
  int excluded = 0;
  for (auto _ : state) {
    excluded += ApplyExclusionRules(console, config.users()[next],
                                    config.settings(), list);
    next = (next + 1) % config.users().size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["excluded_share"] = benchmark::Counter(
      static_cast<double>(excluded) / static_cast<double>(state.iterations()));
}

void BM_ApplyExclusionRules_ListKept(benchmark::State& state) {
  ApplyToEveryUser(state, BenchConfig());
}
BENCHMARK(BM_ApplyExclusionRules_ListKept);

void BM_ApplyExclusionRules_NamesAlike(benchmark::State& state) {
  ApplyToEveryUser(state, BenchConfig("BBS MEMBER "));
}
BENCHMARK(BM_ApplyExclusionRules_NamesAlike);

// The walk's work for every record of the user file, its bytes in memory
// and copied a block at a time into a block's room, as a run reads them:
// each record handed to a ranking of its own walk (Ranking::Take), which
// makes the list at the first user the level lets through.
void WalkEveryRecord(benchmark::State& state, const BenchConfig& config) {
  ModelConsole console;
  const std::string& file = config.file();
  constexpr std::size_t kBlockBytes =
      std::size_t{RecordsAhead::kBlockRecords} * kUserRecordSize;
  std::vector<unsigned char> block(kBlockBytes);
  for (auto _ : state) {
    Ranking ranking(console, config.settings(), config.reading());
    std::int32_t n = 0;
    for (std::size_t at = 0; at < file.size(); at += kBlockBytes) {
      const std::size_t size = std::min(kBlockBytes, file.size() - at);
      std::memcpy(block.data(), file.data() + at, size);
      for (std::size_t i = 0; i + kUserRecordSize <= size;
           i += kUserRecordSize) {
        ranking.Take(++n, block.data() + i);
      }
    }
    benchmark::DoNotOptimize(ranking.boards());
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(config.users().size()));
}

void BM_Walk_FullSize(benchmark::State& state) {
  WalkEveryRecord(state, BenchConfig());
}
BENCHMARK(BM_Walk_FullSize)->Unit(benchmark::kMillisecond);

void BM_Walk_NamesAlike(benchmark::State& state) {
  WalkEveryRecord(state, BenchConfig("BBS MEMBER "));
}
BENCHMARK(BM_Walk_NamesAlike)->Unit(benchmark::kMillisecond);

// Every user beats every board's last row: all of them are looked up in
// the list and enter all six boards at the top.
void BM_Walk_EveryUserOnTop(benchmark::State& state) {
  WalkEveryRecord(state, BenchConfig("", true));
}
BENCHMARK(BM_Walk_EveryUserOnTop)->Unit(benchmark::kMillisecond);

void BM_ApplyExclusionRules_FirstUse(benchmark::State& state) {
  const BenchConfig config;
  ModelConsole console;
  // A user below the threshold, so the list is read and every line compared.
  UserRecord user;
  user.name = "NOBODY ON THE LIST";
  for (auto _ : state) {
    WalkedPath walked = WalkPath(config.settings().configFile,
                                 PathSyntax::Linux, PathUse::Read);
    const ConfigReading reading = ReadConfig(walked);
    ExclusionList list(reading);
    benchmark::DoNotOptimize(
        ApplyExclusionRules(console, user, config.settings(), list));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyExclusionRules_FirstUse)->Unit(benchmark::kMicrosecond);

void BM_MakeMatchText(benchmark::State& state) {
  const std::string name = "Christopher X. Abernathy-Wolcott Jr.";
  for (auto _ : state) benchmark::DoNotOptimize(MakeMatchText(name));
}
BENCHMARK(BM_MakeMatchText);

}  // namespace
