// Benchmarks of the data core's hot paths. The databases are generated in-process from a fixed
// seed, so every run measures the same bytes:
//
//   core_bench [--benchmark_filter=REGEX]
//
// Items are lines (parse, load) or result lines (format, scan); bytes are file bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/random.h"
#include "data/bin_loader.h"
#include "data/brand_index.h"
#include "data/filter.h"
#include "data/parallel_loader.h"
#include "data/result_line.h"
#include "data/selector_lists.h"

namespace {

using namespace dravello;

using dravello::bench::Random;

// A database of about `lines` lines in ascending BIN order, shaped like real files: a heading,
// mixed-case bank names, lower-case web addresses, CR LF breaks, a few empty columns.
std::string MakeDatabase(size_t lines, uint64_t seed = 1) {
  static const std::array<const char*, 8> kBrands = {
      "VISA",     "MASTERCARD", "AMERICAN EXPRESS", "Maestro",
      "DISCOVER", "JCB",        "PRIVATE LABEL",    "CHINA UNION PAY"};
  // CREDIT and DEBIT stand in the table twice, so a uniform draw gives each of them a third of the
  // lines, and CHARGE CARD and the empty type a sixth each.
  static const std::array<const char*, 6> kType1 = {"CREDIT", "DEBIT",       "DEBIT",
                                                    "CREDIT", "CHARGE CARD", ""};
  static const std::array<const char*, 7> kType2 = {"CLASSIC",  "GOLD",     "PLATINUM", "",
                                                    "BUSINESS", "Standard", "PREPAID"};
  struct Country {
    const char *name, *a2, *a3, *num;
  };
  static const std::array<Country, 6> kCountries = {{{"UNITED STATES", "US", "USA", "840"},
                                                     {"UNITED KINGDOM", "GB", "GBR", "826"},
                                                     {"GERMANY", "DE", "DEU", "276"},
                                                     {"BRAZIL", "BR", "BRA", "076"},
                                                     {"JAPAN", "JP", "JPN", "392"},
                                                     {"CANADA", "CA", "CAN", "124"}}};
  static const std::array<const char*, 8> kWords = {
      "First", "National", "Savings", "Trust", "Credit Union", "Bank", "Mutual", "Citizens"};
  Random random(seed);
  std::string text = "BIN;BRAND;BANK;TYPE;LEVEL;COUNTRY;ALPHA2;ALPHA3;NUMERIC;PHONE;URL\r\n";
  text.reserve(lines * 90);
  // The step spreads the lines over the BINs from 100000 to 999999. For 10000 lines, 900000 /
  // 10001 is 89, the step is 90 and each BIN lies 1 to 90 above the one before. For 900000 lines
  // the division gives 0, the step is 1 and the BINs follow each other without a gap. The added 1
  // also keeps the argument of Below from being 0.
  const size_t step = 900000 / (lines + 1) + 1;
  size_t bin = 100000;
  char buffer[512];
  // The second condition holds the BINs at six digits, so a request for 1000000 lines ends after
  // 900000.
  for (size_t i = 0; i < lines && bin <= 999999; ++i) {
    const Country& c = kCountries[random.Below(kCountries.size())];
    const char* w1 = kWords[random.Below(kWords.size())];
    const char* w2 = kWords[random.Below(kWords.size())];
    // snprintf returns the full length of the line, and the append below relies on that being less
    // than the 512 bytes of buffer. Much longer texts in the tables would need a larger buffer.
    const int n = std::snprintf(
        buffer, sizeof buffer, "%06zu;%s;%s %s of %s;%s;%s;%s;%s;%s;%s;+1 800 %03zu %04zu;%s\r\n",
        bin, kBrands[random.Below(kBrands.size())], w1, w2, c.a2,
        kType1[random.Below(kType1.size())], kType2[random.Below(kType2.size())], c.name, c.a2,
        c.a3, c.num, random.Below(1000), random.Below(10000),
        random.Below(4) == 0 ? "" : "https://www.bank-example.example/cards");
    text.append(buffer, static_cast<size_t>(n));
    // The added 1 keeps the BINs strictly ascending, so no two lines share one.
    bin += 1 + random.Below(step);
  }
  return text;
}

// Writes the database to a temporary file that lives as long as this object.
class DatabaseFile {
 public:
  // mkstemp creates the file and so reserves its name; the descriptor is closed at once because
  // the stream below opens the path again. That stream is a temporary, destroyed at the end of its
  // statement, which flushes the bytes before a benchmark reads the file. The text stays in memory
  // so that the benchmarks can take their byte counts from it.
  explicit DatabaseFile(size_t lines) {
    char pattern[] = "/tmp/dravello-core-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    ::close(fd);
    path_ = pattern;
    text_ = MakeDatabase(lines);
    std::ofstream(path_, std::ios::binary)
        .write(text_.data(), static_cast<std::streamsize>(text_.size()));
  }
  // The benchmarks declare their DatabaseFile before the timed loop, so the file is removed after
  // the last iteration and outside the measurement.
  ~DatabaseFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }
  const std::string& text() const { return text_; }

 private:
  std::string path_;
  std::string text_;
};

std::vector<std::string> SampleLines(size_t n) {
  PlainDisplayList list;
  list.SetText(MakeDatabase(n));
  std::vector<std::string> lines;
  for (size_t i = 1; i < list.Count(); ++i)
    lines.emplace_back(list.Line(i));
  return lines;
}

void BM_ParseRecordLine(benchmark::State& state) {
  const std::vector<std::string> lines = SampleLines(4096);
  // work and fields serve all iterations, so constructing them is not part of the measurement.
  std::string work;
  RecordFields fields;
  size_t i = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    // The mask walks the lines in a circle without a division. It works because 4096 is a power of
    // two, and it needs at least that many lines in the vector, so both numbers have to change
    // together.
    const std::string& line = lines[i++ & 4095];
    benchmark::DoNotOptimize(ParseRecordLine(line, &work, &fields));
    benchmark::DoNotOptimize(fields);
    // The lines differ in length, so the bytes are summed one by one instead of being multiplied
    // out at the end.
    bytes += static_cast<int64_t>(line.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ParseRecordLine);

// Parse and store lines into a store, as the loader's loop does, without the file.
void BM_ParseAndStore(benchmark::State& state) {
  const std::string text = MakeDatabase(static_cast<size_t>(state.range(0)));
  PlainDisplayList list;
  list.SetText(text);
  for (auto _ : state) {
    // The store is created, and at the end of the iteration destroyed, with the clock stopped, so
    // the time covers the loader's work and not the freeing of its result.
    state.PauseTiming();
    auto store = std::make_unique<BinStore>();
    state.ResumeTiming();
    // The same loop as LoadBinFile after reading: through a list that already holds the lines.
    class Preloaded final : public DisplayList {
     public:
      explicit Preloaded(const PlainDisplayList& l) : l_(l) {}
      // Clear and LoadFromFile do nothing, so a loader that calls them still finds the lines of l_
      // in place, in this iteration and in the next.
      void Clear() override {}
      void LoadFromFile(const std::string&) override {}
      size_t Count() const override { return l_.Count(); }
      std::string_view Line(size_t i) const override { return l_.Line(i); }

      // Taken from the wrapped list, because the views that Line returns point into that list's
      // bytes and this figure belongs to them.
      size_t ReadablePastLineEnd() const override { return l_.ReadablePastLineEnd(); }

     private:
      const PlainDisplayList& l_;
    } preloaded(list);
    LoadBinFile("", preloaded, *store);
    benchmark::DoNotOptimize(store->RecordCount());
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * list.Count()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndStore)->Arg(100000)->Arg(900000)->Unit(benchmark::kMillisecond);

void BM_SplitLines(benchmark::State& state) {
  const std::string text = MakeDatabase(static_cast<size_t>(state.range(0)));
  size_t lines = 0;
  for (auto _ : state) {
    // Set back in each pass, so that after the loop it holds the count of one pass, which is then
    // multiplied by the iterations.
    lines = 0;
    ForEachLine(text, [&](size_t, size_t) { ++lines; });
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SplitLines)->Arg(10000)->Arg(900000)->Unit(benchmark::kMillisecond);

void BM_FormatRecordLine(benchmark::State& state) {
  BinStore store;
  const std::vector<std::string> lines = SampleLines(4096);
  std::vector<const BinRecord*> records;
  {
    std::string work;
    RecordFields fields;
    std::vector<int32_t> bins;
    // SampleLines drops the heading, so each line is a record and the value of ParseRecordLine is
    // used as its BIN. BINs of at most 999999 fit into int32_t.
    for (const std::string& line : lines) {
      const int64_t v = ParseRecordLine(line, &work, &fields);
      store.StoreRecord(static_cast<int32_t>(v), fields);
      bins.push_back(static_cast<int32_t>(v));
    }
    // The pointers are taken in a second pass, after the last StoreRecord, so no later store can
    // move or change the records behind them.
    for (const int32_t v : bins)
      records.push_back(store.RecordAt(v));
  }
  const BrandIndex& brands = BuildBrandIndex();
  std::string out;
  size_t i = 0;
  for (auto _ : state) {
    // clear keeps the capacity, so once the buffer has reached the longest line its growth no
    // longer counts.
    out.clear();
    AppendRecordLine(*records[i++ % records.size()], brands, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FormatRecordLine);

void BM_LoadBinFile(benchmark::State& state) {
  const DatabaseFile file(static_cast<size_t>(state.range(0)));
  size_t lines = 0;
  for (auto _ : state) {
    // List and store are created and destroyed inside the timed loop, so this figure includes
    // freeing them, unlike that of BM_ParseAndStore.
    PlainDisplayList list;
    BinStore store;
    LoadBinFile(file.path(), list, store);
    lines = list.Count();
    benchmark::DoNotOptimize(store.RecordCount());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.text().size()));
}
BENCHMARK(BM_LoadBinFile)->Arg(10000)->Arg(100000)->Arg(900000)->Unit(benchmark::kMillisecond);

// LoadBinFileParallel on range(1) threads (the loader's own choice of pieces); compare with
// BM_LoadBinFile at the same size.
void BM_LoadBinFileParallel(benchmark::State& state) {
  const DatabaseFile file(static_cast<size_t>(state.range(0)));
  const unsigned threads = static_cast<unsigned>(state.range(1));
  size_t lines = 0;
  for (auto _ : state) {
    PlainDisplayList list;
    BinStore store;
    LoadBinFileParallel(file.path(), list, store, threads);
    lines = list.Count();
    benchmark::DoNotOptimize(store.RecordCount());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.text().size()));
}
// Real time is used because the library by default goes by the CPU time of the thread that runs
// the benchmark, which would miss work done on other threads.
BENCHMARK(BM_LoadBinFileParallel)
    ->ArgNames({"lines", "threads"})
    ->Args({900000, 2})
    ->Args({900000, 4})
    ->Args({900000, 8})
    ->Args({900000, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReadIntoList(benchmark::State& state) {
  const DatabaseFile file(static_cast<size_t>(state.range(0)));
  // Reads a file of the same content as BM_LoadBinFile at this size but neither parses nor stores,
  // so the difference between the two shows what those steps cost.
  for (auto _ : state) {
    PlainDisplayList list;
    list.LoadFromFile(file.path());
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.text().size()));
}
BENCHMARK(BM_ReadIntoList)->Arg(900000)->Unit(benchmark::kMillisecond);

// A whole filter run with every criterion "All": SearchFilter from LowestBin until it returns
// the empty text, as the Filter page calls it.
void BM_SearchFilterAll(benchmark::State& state) {
  const DatabaseFile file(static_cast<size_t>(state.range(0)));
  PlainDisplayList list;
  BinStore store;
  LoadBinFile(file.path(), list, store);
  const BrandIndex& brands = BuildBrandIndex();
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    // SearchFilter moves the position on through the pointer, so each iteration has to set it back
    // to the lowest BIN; without that, the second one would find nothing.
    int64_t position = store.LowestBin();
    for (;;) {
      // Each match comes back as a string of its own, so this figure includes building one per
      // record. BM_FindNextMatchAllIntoBuffer leaves that out by writing into one buffer.
      const std::string line = SearchFilter(store, brands, &position, store.HighestBin(), {});
      if (line.empty()) break;
      ++found;
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * found));
}
BENCHMARK(BM_SearchFilterAll)->Arg(900000)->Unit(benchmark::kMillisecond);

// The same scan through FindNextMatch and AppendRecordLine into one buffer, as the CLI writes.
void BM_FindNextMatchAllIntoBuffer(benchmark::State& state) {
  const DatabaseFile file(static_cast<size_t>(state.range(0)));
  PlainDisplayList list;
  BinStore store;
  LoadBinFile(file.path(), list, store);
  const BrandIndex& brands = BuildBrandIndex();
  std::string out;
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    out.clear();
    int64_t position = store.LowestBin();
    // A null pointer ends the scan. The buffer grows to the text of all records and is cleared
    // between iterations but not freed, so later iterations write into memory that is already
    // there.
    while (const BinRecord* r = FindNextMatch(store, &position, store.HighestBin(), {})) {
      AppendRecordLine(*r, brands, &out);
      out.push_back('\n');
      ++found;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * found));
}
BENCHMARK(BM_FindNextMatchAllIntoBuffer)->Arg(900000)->Unit(benchmark::kMillisecond);

}  // namespace

// The brand and card type lists of a loaded store, as dravello-cli lists and the program's Open
// take them from the data: one pass over the slots.
void BM_CollectSelectorLists(benchmark::State& state) {
  const DatabaseFile file(static_cast<size_t>(state.range(0)));
  PlainDisplayList list;
  BinStore store;
  LoadBinFile(file.path(), list, store);
  for (auto _ : state) {
    const SelectorLists lists = CollectSelectorLists(store);
    benchmark::DoNotOptimize(lists[0].data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * store.RecordCount()));
}
BENCHMARK(BM_CollectSelectorLists)->Arg(900000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
