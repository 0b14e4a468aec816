// gen_lookup_input: writes N lines of 16-digit card numbers for a bulk lookup, about half of them
// (--found-share) with a BIN that the given database holds in the range the lookup finds
// (200000..999999), the others with a BIN it does not find. The same bytes for the same options
// and database on every machine. Each number ends in its Luhn check digit, as real ones do.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/gen_output.h"
#include "bench/random.h"
#include "data/bin_loader.h"
#include "data/bin_store.h"
#include "data/bulk_lookup.h"
#include "data/display_list.h"

namespace {

using dravello::bench::Random;

// Appends the 16-digit card number of BIN bin: nine random digits and the Luhn check digit.
void AppendCardNumber(Random& rng, int bin, std::string* out) {
  char digits[16];
  for (int i = 5; i >= 0; --i, bin /= 10)
    digits[i] = static_cast<char>('0' + bin % 10);
  for (int i = 6; i < 15; ++i)
    digits[i] = static_cast<char>('0' + rng.Below(10));
  int sum = 0;
  for (int i = 14, k = 0; i >= 0; --i, ++k) {
    int d = digits[i] - '0';
    if (k % 2 == 0) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
  }
  digits[15] = static_cast<char>('0' + (10 - sum % 10) % 10);
  out->append(digits, sizeof digits);
}

struct Options {
  std::string db;
  int64_t lines = 1'000'000;
  uint64_t seed = 1;
  double found_share = 0.5;
  bool crlf = false;
  std::string out = "-";
};

int Generate(const Options& options) {
  dravello::PlainDisplayList list;
  dravello::BinStore store;
  try {
    dravello::LoadBinFile(options.db, list, store);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  std::vector<int> found;
  std::vector<int> not_found;
  for (int v = 0; v < dravello::BinStore::kSlotCount; ++v) {
    const bool is_found = v >= dravello::kLowestLookupBin && v <= dravello::kHighestLookupBin &&
                          store.RecordAt(v) != nullptr;
    (is_found ? found : not_found).push_back(v);
  }
  if (found.empty() && options.found_share > 0) {
    std::fprintf(stderr, "%s holds no BIN that a lookup finds\n", options.db.c_str());
    return 1;
  }

  std::FILE* file = options.out == "-" ? stdout : std::fopen(options.out.c_str(), "wb");
  if (file == nullptr) {
    std::perror(options.out.c_str());
    return 1;
  }
  Random rng(options.seed);
  const uint64_t found_per_million = static_cast<uint64_t>(options.found_share * 1e6 + 0.5);
  std::string buffer;
  buffer.reserve(1 << 21);
  for (int64_t i = 0; i < options.lines; ++i) {
    const bool pick_found = rng.Below(1'000'000) < found_per_million;
    const std::vector<int>& pool = pick_found ? found : not_found;
    AppendCardNumber(rng, pool[rng.Below(pool.size())], &buffer);
    buffer.append(options.crlf ? "\r\n" : "\n");
    dravello::bench::WriteWhenFull(file, &buffer);
  }
  return dravello::bench::FinishOutput(file, buffer, options.out);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"Writes card numbers for a bulk lookup, about half of them found in a database.",
               "gen_lookup_input"};
  app.add_option("--db", options.db, "Database file whose BINs are to be found")->required();
  app.add_option("--lines", options.lines, "Number of lines (default 1000000)")
      ->check(CLI::Range(int64_t{0}, int64_t{100'000'000}));
  app.add_option("--seed", options.seed, "Seed of the generator (default 1)");
  app.add_option("--found-share", options.found_share,
                 "Share of lines whose BIN is found (default 0.5)")
      ->check(CLI::Range(0.0, 1.0));
  app.add_flag("--crlf", options.crlf, "End lines with CR LF instead of LF");
  app.add_option("--out", options.out, "Output file (default - : standard output)");
  CLI11_PARSE(app, argc, argv);
  return Generate(options);
}
