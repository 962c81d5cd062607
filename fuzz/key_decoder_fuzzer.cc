// Any bytes as what a terminal sends.  The decoder must give key codes and
// nothing worse: never more than two codes for a byte (a key without a
// character gives 0 and its scan code), and the same codes whether the
// bytes come all at once, one by one or in pieces of three.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/key_decoder.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

void Drain(KeyDecoder& decoder, std::string& codes) {
  while (decoder.HasKey()) {
    const std::optional<unsigned char> code = decoder.Next();
    Require(code.has_value(), "HasKey without a key");
    codes += static_cast<char>(*code);
  }
  Require(!decoder.Next().has_value(), "a key after HasKey said none");
}

// Feeds `bytes` in pieces of `piece` bytes, taking the codes after each,
// and then says that nothing more came, as the console does after its wait.
std::string Decode(std::string_view bytes, std::size_t piece) {
  KeyDecoder decoder;
  std::string codes;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    decoder.Feed(bytes.substr(at, piece));
    Drain(decoder, codes);
  }
  decoder.NothingMoreCame();
  Drain(decoder, codes);
  Require(!decoder.NeedsMore(), "bytes held after NothingMoreCame");
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string whole = Decode(bytes, size == 0 ? 1 : size);
  Require(whole.size() <= 2 * size, "more than two codes for a byte");
  Require(Decode(bytes, 1) == whole, "byte by byte differs from all at once");
  Require(Decode(bytes, 3) == whole, "pieces of three differ from all at once");

  KeyDecoder cleared;
  cleared.Feed(bytes);
  cleared.Clear();
  Require(!cleared.HasKey() && !cleared.NeedsMore(), "Clear kept something");
  return 0;
}
