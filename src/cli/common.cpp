#include "cli/common.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/output.h"
#include "data/bin_loader.h"
#include "data/brand_index.h"
#include "data/errors.h"
#include "data/file_streams.h"
#include "data/parallel_loader.h"

namespace dravello::cli {
namespace {

bool leave_database_at_end = false;

}  // namespace

void LeaveDatabaseAtEnd(bool leave) {
  leave_database_at_end = leave;
}

void DatabaseDeleter::operator()(BinDatabase* db) const {
  if (!leave_database_at_end) {
    delete db;
    return;
  }
  static std::vector<BinDatabase*>* const left = new std::vector<BinDatabase*>;
  left->push_back(db);
}

DatabasePtr LoadDatabase(const std::string& path, std::FILE* err) {
  try {
    auto db = std::make_unique<BinDatabase>();  // a new store is empty
    // No command reads the lines after the load, so they are not kept.
    db->Load(path, DatabaseLoadOptions{.threads = LoadThreadsOfMachine(), .keep_lines = false});
    return DatabasePtr(db.release());
  } catch (const RangeError& e) {
    PrintError(err, RangeErrorText(e, path));
  } catch (const std::bad_alloc&) {
    PrintError(err, "Out of memory");
  } catch (const std::exception& e) {
    PrintError(err, e.what());
  }
  return nullptr;
}

DatabasePtr LoadDatabaseAndBrandIndex(const std::string& path, std::FILE* err) {
  std::thread builder;
  try {
    builder = std::thread([] {
      try {
        BuildBrandIndex();
      } catch (...) {
        // Raised again where the index is first used.
      }
    });
  } catch (const std::system_error&) {
    // Built when first used, then.
  }
  DatabasePtr db = LoadDatabase(path, err);
  if (builder.joinable()) builder.join();
  return db;
}

bool CanWriteTo(std::FILE* stream, std::string_view destination, std::FILE* err) {
  if (IsWritableStream(stream)) return true;
  if (err != nullptr) {
    PrintError(err, "Cannot write to " + std::string(destination) + ". " + ErrorText(EBADF));
  }
  return false;
}

bool FinishOutput(OutputBuffer* output, std::string_view destination, std::FILE* err) {
  const int error = output->Finish();
  if (error == 0) return true;
  PrintError(err, "Cannot write to " + std::string(destination) + ". " + ErrorText(error));
  return false;
}

}  // namespace dravello::cli
