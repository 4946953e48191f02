#pragma once
// Number texts as the program reads and writes them.

#include <cstdint>
#include <string>

namespace tilewerk {

// Decimal text of a whole number, without sign for non-negative values, leading zeros or blanks.
std::string DecimalText(int64_t value);

// Optional leading blanks, an optional sign, then decimal digits and nothing else. Any other text,
// and a number outside the signed 32-bit range, raises the conversion error naming the text.
int32_t ParseDecimal(const std::string& text);

}  // namespace tilewerk
