// Reading the command-line tool's text input.
#ifndef DRAVELLO_CLI_INPUT_H_
#define DRAVELLO_CLI_INPUT_H_

#include <cstdio>
#include <string>

namespace dravello::cli {

// Reads standard input into *text up to its end or its first NUL byte (a NUL ends the text, so
// an endless source of NULs ends too). Returns 0, or the errno of a failed read.
int ReadStandardInput(std::string* text);

// Reads the input named `name` into *text: standard input for "-", else the file, up to the
// first NUL either way. On a failure writes the message to err and returns false.
bool ReadInput(const std::string& name, std::string* text, std::FILE* err);

// Reads the input named `name` (standard input for "-") piece by piece, up to its end or its first
// NUL byte, holding little more than the piece being handed out.
class InputReader {
 public:
  InputReader() = default;
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;
  ~InputReader();

  // Opens the input and reads its first piece, so that an input that cannot be read is refused
  // before anything is written. On a failure writes the message (as ReadInput does) to err and
  // returns false.
  bool Open(const std::string& name, std::FILE* err);
  // Reads the whole rest of the input now and closes its file; Next then hands it out without
  // reading.
  void ReadAll();
  // Replaces *chunk with the next piece of the input: about `bytes` bytes (at least 1) that end
  // just after a line feed, or all that is left. A piece so cut holds whole lines: splitting the
  // pieces one by one gives the lines of the whole input. Returns false when nothing is left.
  bool Next(size_t bytes, std::string* chunk);
  // After Next gave false: true when the input ended by a failed read, whose message (as ReadInput
  // gives it) is then written to err.
  bool Failed(std::FILE* err) const;

 private:
  // Reads up to n more bytes onto the end of held_; false at the end of the input.
  bool ReadMore(size_t n);
  // Reads up to n more bytes onto the end of *text; false at the end of the input.
  bool ReadOnto(std::string* text, size_t n);
  // Next when less than `bytes` is held: reads on into *chunk itself and keeps in held_ only the
  // start of the line that crosses the end of what was read.
  bool ReadInto(size_t bytes, std::string* chunk);

  std::string name_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;  // file_ was opened here
  bool ended_ = false;  // the end, a NUL or a failed read was met
  int error_ = 0;       // errno of a failed read
  std::string held_;    // bytes read, not yet handed out from pos_ on
  size_t pos_ = 0;
};

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_INPUT_H_
