/*
 * Turns whole numbers into decimal text and back, rejecting unsuitable text with ConversionError.
 */
#include "platform/NumberText.h"

#include "platform/Errors.h"

namespace tilewerk {

std::string DecimalText(int64_t value) { return std::to_string(value); }

int32_t ParseDecimal(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) throw ConversionError(text);
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') throw ConversionError(text);
    value = value * 10 + (c - '0');
    // Lets 2147483648 through, since a minus sign makes it the smallest int32_t. Stopping at once
    // keeps long digit strings from overflowing value.
    if (value > int64_t{INT32_MAX} + 1) throw ConversionError(text);
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) throw ConversionError(text);
  return static_cast<int32_t>(value);
}

}  // namespace tilewerk
