// The exclusion rules with the full-size list of 1,000 names, per user:
// with the list kept after its first reading, and the first reading itself
// (the cost a run would pay for every user if it read the file each time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_bbs.h"
#include "config/settings.h"
#include "console/model_console.h"
#include "ranking/exclusion.h"
#include "users/user_record.h"

namespace {

constexpr int kFullSize = 32767;

/// The benchmark BBS's configuration in a directory of its own, removed
/// when the fixture goes.
class BenchConfig {
 public:
  BenchConfig() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vandrell-bench-XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    BenchRandom random(20261222);
    for (int i = 1; i <= kFullSize; ++i) {
      const std::string bytes = EncodeTestUser(MakeBenchUser(random, i));
      users_.push_back(DecodeUserRecord(
          reinterpret_cast<const unsigned char*>(bytes.data())));
    }
    std::vector<TestUser> named;
    BenchRandom again(20261222);
    for (int i = 1; i <= kFullSize; ++i)
      named.push_back(MakeBenchUser(again, i));
    BenchRandom listRandom(1000);
    const std::string config =
        MakeBenchConfig(MakeExclusionLines(named, 1000, listRandom));
    const std::string file = dir_ + "/BENCH.CFG";
    std::ofstream(file, std::ios::binary) << config;
    settings_.configPath = "BENCH.CFG";
    settings_.configFile = file;
    settings_.securityThreshold = 200;
  }
  ~BenchConfig() { std::filesystem::remove_all(dir_); }
  BenchConfig(const BenchConfig&) = delete;
  BenchConfig& operator=(const BenchConfig&) = delete;

  const Settings& settings() const { return settings_; }
  const std::vector<UserRecord>& users() const { return users_; }

 private:
  std::string dir_;
  Settings settings_;
  std::vector<UserRecord> users_;
};

void BM_ApplyExclusionRules_ListKept(benchmark::State& state) {
  const BenchConfig config;
  ModelConsole console;
  ExclusionList list;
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
BENCHMARK(BM_ApplyExclusionRules_ListKept);

void BM_ApplyExclusionRules_FirstUse(benchmark::State& state) {
  const BenchConfig config;
  ModelConsole console;
  // A user below the threshold, so the list is read and every line compared.
  UserRecord user;
  user.name = "NOBODY ON THE LIST";
  for (auto _ : state) {
    ExclusionList list;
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
