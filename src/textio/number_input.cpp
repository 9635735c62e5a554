// STUB: replaced by the number input implementation.
#include "textio/number_input.h"
Extended ReadNumber(TextChannel&) { return 0; }
void SkipLine(TextChannel&) {}
RealParse TextToReal(std::string_view) { return {0, 0}; }
Extended ScaleByPowerOfTen(Extended v, int32_t) { return v; }
