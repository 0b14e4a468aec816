// dravello-cli enrich: a CSV file of card numbers written back with the BIN's fields appended to
// every row.
#ifndef DRAVELLO_CLI_ENRICH_H_
#define DRAVELLO_CLI_ENRICH_H_

#include <cstdio>
#include <string>

namespace CLI {
class App;
}

namespace dravello::cli {

struct EnrichCommandOptions {
  std::string db;
  std::string input = "-";   // "-": standard input
  std::string output = "-";  // "-": standard output
  std::string column;        // a heading or a 1-based number; empty: found by its heading
  bool no_heading = false;
  std::string format = "csv";  // "csv" or "json"
};

// Enriches the CSV input (CsvEnricher) with the database's records: the rows go to the output
// file (replaced only when complete) or to out, the summary and messages to err. A CSV that
// breaks the rules fails with its line named, status 1 and the output file as it was. Returns the
// exit status.
int Enrich(const EnrichCommandOptions& options, std::FILE* out, std::FILE* err);

// The subcommand table's entry: adds the options to cmd, and runs on what they were given.
void AddEnrich(CLI::App* cmd);
int RunEnrich(std::FILE* out, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_ENRICH_H_
