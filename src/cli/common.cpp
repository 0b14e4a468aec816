#include "cli/common.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/file_streams.h"
#include "cli/output.h"
#include "data/bin_loader.h"
#include "data/brand_index.h"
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
  // Allocated and never freed: a plain static vector would be destroyed at exit, leaving the
  // databases unreachable.
  static std::vector<BinDatabase*>* const left = new std::vector<BinDatabase*>;
  left->push_back(db);
}

DatabasePtr LoadDatabase(const std::string& path, std::FILE* err) {
  std::string failed = path;  // the file whose load failed
  try {
    auto db = std::make_unique<BinDatabase>();  // a new store is empty
    // No command reads the lines after the load, so they are not kept.
    const DatabaseLoadOptions options{.threads = LoadThreadsOfMachine(), .keep_lines = false};
    // The eight-digit table beside the database, when there is one, is part of it: a bad table
    // fails the command as a bad database does. It loads beside the database, on a thread of its
    // own (or after it, when none can be made); a fault of the database is named first.
    std::exception_ptr table_error;
    auto load_table = [&] {
      try {
        db->LoadEightDigitTable(path, options);
      } catch (...) {
        table_error = std::current_exception();
      }
    };
    std::thread table_loader;
    if (EightDigitTableExists(path)) {
      try {
        table_loader = std::thread(load_table);
      } catch (const std::system_error&) {
      }
    }
    try {
      db->Load(path, options);
    } catch (...) {
      if (table_loader.joinable()) table_loader.join();
      throw;
    }
    if (table_loader.joinable()) {
      table_loader.join();
    } else {
      load_table();
    }
    if (table_error) {
      failed = EightDigitTablePath(path);
      std::rethrow_exception(table_error);
    }
    return DatabasePtr(db.release());
  } catch (const RangeError& e) {
    PrintError(err, RangeErrorText(e, failed));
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
  // Joined after a failed load too, since destroying a joinable std::thread terminates the
  // process.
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
