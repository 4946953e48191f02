// The export record's reader on any bytes: it takes a record or says there is none, and what it
// takes it writes back as a text that reads as the very same record, with LF line ends as written
// and with the CR LF ends a text editor may give it.
#include <cstdlib>
#include <string>

#include "files/SheetRecord.h"

using namespace tilewerk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<SheetRecord> record = ParseSheetRecord(text);
  if (!record) return 0;
  const std::string written = FormatSheetRecord(*record);
  if (ParseSheetRecord(written) != record) std::abort();
  std::string crlf;
  for (char c : written) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  if (ParseSheetRecord(crlf) != record) std::abort();
  return 0;
}
