// eight_digit_bench: makes an eight-digit table for a database and measures what it costs.
//
// eight_digit_bench gen --db bins.csv [--keys 510000] [--prefixes 28000] [--seed 1] [--out F]
//   writes a made-up table beside the database, the same bytes for the same options: keys spread
//   over that many six-digit prefixes, most of them BINs of the database, a few not (a prefix that
//   only the table knows), each prefix split between one to four issuers in runs of keys, every
//   line of the database's eleven columns, in ascending key order.
// eight_digit_bench measure --db bins.csv --input cards.txt [--runs 5]
//   loads the database and the table beside it, then prints the best of the runs for: the
//   table's load, the lookup of every input line without the table (the six-digit rule alone)
//   and with it, and the table's memory against its file's size.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/gen_output.h"
#include "bench/random.h"
#include "data/bin_database.h"
#include "data/brand_index.h"
#include "data/bulk_lookup.h"
#include "data/eight_digit_table.h"
#include "data/result_line.h"

namespace {

using dravello::bench::Random;

struct Options {
  std::string db;
  std::string out;
  std::string input;
  int64_t keys = 510000;
  int64_t prefixes = 28000;
  uint64_t seed = 1;
  int runs = 5;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The six-digit BINs of the database's record lines.
std::vector<int64_t> BinsOf(const std::string& text) {
  std::vector<int64_t> bins;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end - at > 6 && std::all_of(text.begin() + at, text.begin() + at + 6,
                                    [](char c) { return c >= '0' && c <= '9'; }))
      bins.push_back(std::stoll(text.substr(at, 6)));
    at = end + 1;
  }
  std::sort(bins.begin(), bins.end());
  bins.erase(std::unique(bins.begin(), bins.end()), bins.end());
  return bins;
}

constexpr std::string_view kBanks[] = {"NORDEA BANK ABP",
                                       "DANSKE BANK A/S",
                                       "HANDELSBANKEN",
                                       "JYSKE BANK A/S",
                                       "SPAREKASSEN KRONJYLLAND",
                                       "BANCO SANTANDER S.A.",
                                       "CAIXABANK S.A.",
                                       "BNP PARIBAS",
                                       "SOCIETE GENERALE",
                                       "CREDIT AGRICOLE S.A.",
                                       "DEUTSCHE BANK AG",
                                       "COMMERZBANK AG",
                                       "ING BANK N.V.",
                                       "RABOBANK",
                                       "BARCLAYS BANK PLC",
                                       "HSBC BANK PLC",
                                       "LLOYDS BANK PLC",
                                       "JPMORGAN CHASE BANK N.A.",
                                       "BANK OF AMERICA N.A.",
                                       "WELLS FARGO BANK N.A.",
                                       "CITIBANK N.A.",
                                       "CAPITAL ONE BANK (USA)",
                                       "REVOLUT LTD",
                                       "MONZO BANK LIMITED",
                                       "UNICREDIT S.P.A.",
                                       "INTESA SANPAOLO S.P.A.",
                                       "ERSTE BANK",
                                       "RAIFFEISEN BANK",
                                       "PKO BANK POLSKI S.A.",
                                       "SWEDBANK AB"};
struct Country {
  std::string_view name, alpha2, alpha3, numeric, phone;
};
constexpr Country kCountries[] = {
    {"DENMARK", "DK", "DNK", "208", "+45"},      {"SWEDEN", "SE", "SWE", "752", "+46"},
    {"GERMANY", "DE", "DEU", "276", "+49"},      {"FRANCE", "FR", "FRA", "250", "+33"},
    {"SPAIN", "ES", "ESP", "724", "+34"},        {"UNITED KINGDOM", "GB", "GBR", "826", "+44"},
    {"UNITED STATES", "US", "USA", "840", "+1"}, {"ITALY", "IT", "ITA", "380", "+39"},
    {"NETHERLANDS", "NL", "NLD", "528", "+31"},  {"POLAND", "PL", "POL", "616", "+48"}};
constexpr std::string_view kType1[] = {"DEBIT", "CREDIT", "PREPAID"};
constexpr std::string_view kType2[] = {"CLASSIC",  "GOLD",     "PLATINUM", "BUSINESS",
                                       "ELECTRON", "STANDARD", "WORLD",    ""};

std::string BrandOf(int64_t prefix) {
  const int64_t first = prefix / 100000;
  if (first == 4) return "VISA";
  if (first == 5 || first == 2) return "MASTERCARD";
  if (first == 3) return "AMERICAN EXPRESS";
  if (first == 6) return "DISCOVER";
  return "PRIVATE LABEL";
}

// One issuer's columns 2 to 11, as a line gives them after its key.
std::string IssuerColumns(Random& rng, int64_t prefix) {
  const std::string_view bank = kBanks[rng.Below(std::size(kBanks))];
  const Country& c = kCountries[rng.Below(std::size(kCountries))];
  std::string url = "WWW.";
  for (const char ch : bank.substr(0, bank.find(' ')))
    url += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  url += "." + std::string(c.alpha2 == "GB" ? "co.uk" : c.alpha2 == "US" ? "com" : c.alpha2);
  std::string phone = std::string(c.phone) + " " + std::to_string(10000000 + rng.Below(89999999));
  std::string line = ";" + BrandOf(prefix) + ";" + std::string(bank) + ";" +
                     std::string(kType1[rng.Below(std::size(kType1))]) + ";" +
                     std::string(kType2[rng.Below(std::size(kType2))]) + ";" + std::string(c.name) +
                     ";" + std::string(c.alpha2) + ";" + std::string(c.alpha3) + ";" +
                     std::string(c.numeric) + ";" + phone + ";" + url;
  return line;
}

int Generate(const Options& o) {
  const std::vector<int64_t> bins = BinsOf(ReadFile(o.db));
  if (bins.empty() || o.prefixes < 1 || o.prefixes > 900000 || o.keys < o.prefixes ||
      o.keys > o.prefixes * 100) {
    std::fprintf(stderr,
                 "gen: need a database with BINs, and prefixes <= keys <= 100 * prefixes\n");
    return 64;
  }
  Random rng(o.seed);
  // Nine in ten prefixes are BINs of the database, the rest prefixes it lacks.
  std::set<int64_t> chosen;
  while (static_cast<int64_t>(chosen.size()) < o.prefixes) {
    if (rng.Below(10) != 0) {
      chosen.insert(bins[rng.Below(bins.size())]);
    } else {
      chosen.insert(200000 + static_cast<int64_t>(rng.Below(800000)));
    }
  }
  // Keys per prefix: at least one, the rest at random, none above 100.
  const std::vector<int64_t> prefixes(chosen.begin(), chosen.end());
  std::vector<int> count(prefixes.size(), 1);
  for (int64_t left = o.keys - o.prefixes; left > 0;) {
    const size_t p = rng.Below(prefixes.size());
    if (count[p] < 100) {
      ++count[p];
      --left;
    }
  }
  std::FILE* out = o.out.empty() || o.out == "-" ? stdout : std::fopen(o.out.c_str(), "wb");
  if (out == nullptr) {
    std::perror(o.out.c_str());
    return 1;
  }
  std::string line;
  for (size_t p = 0; p < prefixes.size(); ++p) {
    // Which of the 100 keys the prefix has, and its issuers: runs of keys of one issuer.
    std::vector<int> digits(100);
    for (int d = 0; d < 100; ++d)
      digits[d] = d;
    for (int d = 0; d < count[p]; ++d)
      std::swap(digits[d], digits[d + rng.Below(100 - d)]);
    std::sort(digits.begin(), digits.begin() + count[p]);
    const int issuers = 1 + static_cast<int>(rng.Below(4));
    std::vector<std::string> columns;
    for (int i = 0; i < issuers; ++i)
      columns.push_back(IssuerColumns(rng, prefixes[p]));
    for (int k = 0; k < count[p]; ++k) {
      char key[16];
      std::snprintf(key, sizeof key, "%06lld%02d", static_cast<long long>(prefixes[p]), digits[k]);
      line = key + columns[static_cast<size_t>(k) * issuers / count[p]] + "\r\n";
      std::fwrite(line.data(), 1, line.size(), out);
    }
  }
  return dravello::bench::FinishOutput(out, o.out.empty() ? "standard output" : o.out);
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

int Measure(const Options& o) {
  using Clock = std::chrono::steady_clock;
  dravello::BinDatabase db;
  const dravello::DatabaseLoadOptions load{.threads = dravello::LoadThreadsOfMachine(),
                                           .keep_lines = false};
  db.Load(o.db, load);
  const std::string table_name = dravello::EightDigitTablePath(o.db);
  double best_load = 1e9;
  for (int run = 0; run < o.runs; ++run) {
    const auto start = Clock::now();
    if (!db.LoadEightDigitTable(o.db, load)) {
      std::fprintf(stderr, "measure: no table %s\n", table_name.c_str());
      return 1;
    }
    best_load = std::min(best_load, Seconds(Clock::now() - start));
  }
  const std::string input = ReadFile(o.input);
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < input.size();) {
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    lines.push_back(std::string_view(input).substr(at, end - at));
    at = end + 1;
  }
  const dravello::BrandIndex& brands = dravello::BuildBrandIndex();
  const dravello::EightDigitTable none;
  // Each pass formats the result line of every line found, as the lookup does.
  auto pass = [&](const dravello::EightDigitTable& table, size_t* found) {
    std::string out;
    out.reserve(size_t{1} << 20);
    *found = 0;
    const auto start = Clock::now();
    for (const std::string_view line : lines) {
      const int64_t value = dravello::BulkLineValue(line);
      const dravello::BulkMatch m = dravello::MatchCardValue(db.Store(), table, line, value);
      if (m.outcome != dravello::BulkOutcome::kFound) continue;
      ++*found;
      dravello::AppendRecordLine(*m.record, brands.GroupOfValue(value), &out);
      out += '\n';
      if (out.size() > (size_t{1} << 20)) out.clear();
    }
    return Seconds(Clock::now() - start);
  };
  double best_without = 1e9, best_with = 1e9;
  size_t found_without = 0, found_with = 0, found8 = 0;
  for (int run = 0; run < o.runs; ++run) {
    best_without = std::min(best_without, pass(none, &found_without));
    best_with = std::min(best_with, pass(db.Table(), &found_with));
  }
  for (const std::string_view line : lines) {
    const int64_t key = dravello::EightDigitKeyOf(line);
    if (key >= 0 && db.Table().RecordAt(key) != nullptr) ++found8;
  }
  const double file_bytes = static_cast<double>(ReadFile(table_name).size());
  std::printf("table: %zu keys over %zu prefixes, file %.1f MB\n", db.Table().RecordCount(),
              db.Table().PrefixCount(), file_bytes / 1e6);
  std::printf("table load (best of %d, %u threads): %.4f s\n", o.runs, load.threads, best_load);
  std::printf("lookup of %zu lines without table: %.4f s (%zu found)\n", lines.size(), best_without,
              found_without);
  std::printf("lookup of %zu lines with table:    %.4f s (%zu found, %zu by eight digits)\n",
              lines.size(), best_with, found_with, found8);
  std::printf("lookup ratio with/without: %.3f\n", best_with / best_without);
  std::printf("table memory: %.1f MB, %.3f x its file\n",
              static_cast<double>(db.Table().MemoryBytes()) / 1e6,
              static_cast<double>(db.Table().MemoryBytes()) / file_bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Makes an eight-digit table for a database and measures what it costs");
  app.require_subcommand(1);
  Options o;
  CLI::App* gen = app.add_subcommand("gen", "Write a table for the database");
  gen->add_option("--db", o.db, "Database file")->required();
  gen->add_option("--keys", o.keys, "Eight-digit keys (default 510000)");
  gen->add_option("--prefixes", o.prefixes, "Six-digit prefixes they lie in (default 28000)");
  gen->add_option("--seed", o.seed, "Seed of the generator (default 1)");
  gen->add_option("--out", o.out, "Output file (default - : standard output)");
  CLI::App* measure = app.add_subcommand("measure", "Time the table's load and lookup");
  measure->add_option("--db", o.db, "Database file, its table beside it")->required();
  measure->add_option("--input", o.input, "Lines to look up")->required();
  measure->add_option("--runs", o.runs, "Runs of each step (default 5)");
  CLI11_PARSE(app, argc, argv);
  return gen->parsed() ? Generate(o) : Measure(o);
}
