// The export record's reader on any bytes: it takes a record or says there is none, and what it
// takes it writes back as the very same text (the format has one spelling of every record).
#include <cstdlib>
#include <string>

#include "imaging/SheetRecord.h"

using namespace tilewerk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<SheetRecord> record = ParseSheetRecord(text);
  if (record && FormatSheetRecord(*record) != text) std::abort();
  return 0;
}
