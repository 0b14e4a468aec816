// gen_transactions: writes a CSV export of N card transactions for the enrichment, as a payment
// system stores them: an id, the card number masked after its BIN (411111******1234), a merchant
// name in quotes with a comma in it, and an amount; CR LF line ends, a heading row. About 85%
// (--found-share) of the BINs are records of the given database (any BIN), the others are not.
// The same bytes for the same options and database on every machine.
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
#include "data/display_list.h"

namespace {

using dravello::bench::Random;

constexpr const char* kMerchants[] = {"Shop",   "Market", "Cafe", "Fuel", "Books",
                                      "Travel", "Hotel",  "Taxi", "Deli", "Pharmacy"};
constexpr const char* kForms[] = {"Inc", "Ltd", "GmbH", "SA", "LLC"};

struct Options {
  std::string db;
  int64_t rows = 1'000'000;
  uint64_t seed = 1;
  double found_share = 0.85;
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
  for (int v = 100000; v < dravello::BinStore::kSlotCount; ++v)
    (store.RecordAt(v) != nullptr ? found : not_found).push_back(v);
  if (found.empty() && options.found_share > 0) {
    std::fprintf(stderr, "%s holds no records\n", options.db.c_str());
    return 1;
  }
  std::FILE* file = options.out == "-" ? stdout : std::fopen(options.out.c_str(), "wb");
  if (file == nullptr) {
    std::perror(options.out.c_str());
    return 1;
  }
  Random rng(options.seed);
  const uint64_t found_per_million = static_cast<uint64_t>(options.found_share * 1e6 + 0.5);
  std::string buffer = "id,card,merchant,amount\r\n";
  buffer.reserve(1 << 21);
  char line[128];
  for (int64_t i = 0; i < options.rows; ++i) {
    const bool pick_found = rng.Below(1'000'000) < found_per_million;
    const std::vector<int>& pool = pick_found ? found : not_found;
    const int bin = pool[rng.Below(pool.size())];
    const int n =
        std::snprintf(line, sizeof line, "%lld,%06d******%04u,\"%s %u, %s\",%u.%02u\r\n",
                      static_cast<long long>(i + 1), bin, static_cast<unsigned>(rng.Below(10000)),
                      kMerchants[rng.Below(std::size(kMerchants))],
                      static_cast<unsigned>(rng.Below(1000)), kForms[rng.Below(std::size(kForms))],
                      static_cast<unsigned>(rng.Below(500)), static_cast<unsigned>(rng.Below(100)));
    buffer.append(line, static_cast<size_t>(n));
    dravello::bench::WriteWhenFull(file, &buffer);
  }
  return dravello::bench::FinishOutput(file, buffer, options.out);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"Writes a CSV of card transactions with masked card numbers, for the enrichment.",
               "gen_transactions"};
  app.add_option("--db", options.db, "Database file whose BINs are to be found")->required();
  app.add_option("--rows", options.rows, "Number of rows (default 1000000)")
      ->check(CLI::Range(int64_t{0}, int64_t{100'000'000}));
  app.add_option("--seed", options.seed, "Seed of the generator (default 1)");
  app.add_option("--found-share", options.found_share,
                 "Share of rows whose BIN is found (default 0.85)")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--out", options.out, "Output file (default - : standard output)");
  CLI11_PARSE(app, argc, argv);
  return Generate(options);
}
