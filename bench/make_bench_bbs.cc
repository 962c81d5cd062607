// Writes a full-size benchmark BBS:
//   make_bench_bbs [--seed N] [--rising] <dir> [records] [exclusion lines]
//                  [prefix]
// gives <dir>/node1/MWORK/USERS.DAT (32,767 records by default) and
// <dir>/BENCH.CFG (1,000 exclusion lines by default), to be run as
// "vandrell BENCH.CFG" from <dir>.  With a prefix every user's name and
// every list line begin with it, as on a BBS whose names all start alike
// ("USER 00001 ...").  --seed makes other callers than the benchmark's
// own; --rising gives record n the count n on every board (n thousand
// kilobytes) and a level below the threshold, so that every user beats
// every board's last row: the most work the boards can be given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_bbs.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::uint64_t kBenchSeed = 20261222;
  std::uint64_t seed = kBenchSeed;
  bool rising = false;
  for (; argc > 1 && argv[1][0] == '-' && argv[1][1] == '-'; --argc, ++argv) {
    if (std::string(argv[1]) == "--rising") {
      rising = true;
    } else if (std::string(argv[1]) == "--seed" && argc > 2) {
      seed = std::strtoull(argv[2], nullptr, 10);
      --argc;
      ++argv;
    } else {
      break;
    }
  }
  if (argc < 2 || argc > 5 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: make_bench_bbs [--seed N] [--rising] <dir> [records] "
                 "[exclusions] [prefix]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const int records = argc > 2 ? std::atoi(argv[2]) : 32767;
  const int exclusions = argc > 3 ? std::atoi(argv[3]) : 1000;
  const std::string prefix = argc > 4 ? argv[4] : "";
  if (records < 1 || records > 32767 || exclusions < 0) {
    std::fprintf(stderr, "records must be 1..32767, exclusions 0 or more\n");
    return 2;
  }

  // The same seed for every size, so a small BBS is the start of a big one.
  BenchRandom random(seed);
  std::vector<TestUser> users;
  std::string userFile;
  for (int i = 1; i <= records; ++i) {
    users.push_back(MakeBenchUser(random, i));
    if (rising) RiseToTheTop(users.back(), i);
    if (!users.back().name.empty()) users.back().name.insert(0, prefix);
    const auto record = EncodeTestUser(users.back());
    userFile.append(record.begin(), record.end());
  }
  // The benchmark's own list is made from the seed 1000.
  BenchRandom listRandom(seed == kBenchSeed ? 1000 : seed + 1);
  std::vector<std::string> lines =
      MakeExclusionLines(users, exclusions, listRandom);
  // The names that match nobody begin like the others too.
  PrefixExclusionLines(lines, prefix);
  const std::string config = MakeBenchConfig(lines);

  std::error_code error;
  std::filesystem::create_directories(dir / "node1" / "MWORK", error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(),
                 error.message().c_str());
    return 1;
  }
  const bool written =
      WriteFile(dir / "node1" / "MWORK" / "USERS.DAT", userFile) &&
      WriteFile(dir / "BENCH.CFG", config);
  return written ? 0 : 1;
}
