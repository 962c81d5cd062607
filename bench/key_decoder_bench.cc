// The key decoder, per byte a terminal sends: what an operator types
// (letters, SPACE, Enter, the cursor and function keys in their CSI and
// SS3 forms, Alt keys, UTF-8 letters), fed as a terminal delivers it, a
// read at a time; and the poll that every record makes when no key waits.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"

namespace {

// One stretch of typing, about the bytes of forty keys.
const std::string& Typing() {
  static const std::string bytes =
      std::string("hello ") + "\r" + "\x1b[A" + "\x1b[B" + "\x1bOP" +
      "\x1b[15~" + "\x1b[1;5C" +
      "\x1b"
      "x" +
      "\xc3\xa9" + "\xc3\xbc" + "\x1b[24~" + "\x1bOH" + "\x1b[6~" + "  " +
      "\x7f" + "\x03" + "\x1b[[A" + "q" + "\x1b[200~" + "pasted" + "\x1b[201~";
  return bytes;
}

// Bytes arrive in the pieces one read gives: here a key or a few at a time.
std::vector<std::string_view> InReads(const std::string& bytes,
                                      std::size_t piece) {
  std::vector<std::string_view> reads;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reads.push_back(std::string_view(bytes).substr(at, piece));
  }
  return reads;
}

void DecodeInReads(benchmark::State& state, std::size_t piece) {
  const std::vector<std::string_view> reads = InReads(Typing(), piece);
  KeyDecoder decoder;
  for (auto _ : state) {
    for (std::string_view read : reads) {
      decoder.Feed(read);
      while (decoder.HasKey()) benchmark::DoNotOptimize(decoder.Next());
    }
    decoder.NothingMoreCame();
    while (decoder.HasKey()) benchmark::DoNotOptimize(decoder.Next());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(Typing().size()));
}

void BM_KeyDecoder_ByteByByte(benchmark::State& state) {
  DecodeInReads(state, 1);
}
BENCHMARK(BM_KeyDecoder_ByteByByte);

void BM_KeyDecoder_FourBytesARead(benchmark::State& state) {
  DecodeInReads(state, 4);
}
BENCHMARK(BM_KeyDecoder_FourBytesARead);

void BM_KeyDecoder_AllAtOnce(benchmark::State& state) {
  DecodeInReads(state, Typing().size());
}
BENCHMARK(BM_KeyDecoder_AllAtOnce);

// The record loop's poll when the operator types nothing: nothing fed,
// nothing waiting.
void BM_KeyDecoder_IdlePoll(benchmark::State& state) {
  KeyDecoder decoder;
  for (auto _ : state) {
    decoder.Feed(std::string_view());
    benchmark::DoNotOptimize(decoder.HasKey());
  }
}
BENCHMARK(BM_KeyDecoder_IdlePoll);

}  // namespace
