#pragma once
// Failures travel as exceptions that carry the German text the user sees.

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tilewerk {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// An index or value outside its table or type.
class RangeError : public Failure {
 public:
  RangeError() : Failure("Fehler bei Bereichsprüfung") {}
};

// A signed 32-bit sum outside its range.
class OverflowError : public Failure {
 public:
  OverflowError() : Failure("Integerüberlauf") {}
};

// A text that is no whole number.
class ConversionError : public Failure {
 public:
  explicit ConversionError(const std::string& text) : Failure("'" + text + "' ist kein gültiger Integerwert") {}
};

// A failed system call on a file, with the platform's German text for its error number.
class FileError : public Failure {
 public:
  explicit FileError(int errorNumber);
  int ErrorNumber() const { return errorNumber_; }

 protected:
  FileError(int errorNumber, const std::string& text) : Failure(text), errorNumber_(errorNumber) {}

 private:
  int errorNumber_;
};

// An input path that names a folder, a device or a pipe: reading one could block for ever or
// never end.
class NotRegularFileError : public FileError {
 public:
  NotRegularFileError() : FileError(EINVAL, "Das ist keine gewöhnliche Datei (Ordner, Gerät oder Pipe).") {}
};

// The German text for a system error number ("Datei nicht gefunden", "E/A-Fehler 5", ...).
std::string FileErrorText(int errorNumber);

// Raises the range error unless lo <= value <= hi.
inline void CheckRange(int64_t value, int64_t lo, int64_t hi) {
  if (value < lo || value > hi) throw RangeError();
}

// Signed 32-bit addition that raises the overflow error instead of wrapping.
inline int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) throw OverflowError();
  return sum;
}

// Element i of a fixed-size table, raising the range error for an index outside it.
template <class Table>
inline auto& CheckedAt(Table& table, int64_t i) {
  if (i < 0 || static_cast<uint64_t>(i) >= std::size(table)) throw RangeError();
  return table[static_cast<size_t>(i)];
}

}  // namespace tilewerk
