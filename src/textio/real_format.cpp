// STUB: replaced by the number formatting implementation.
#include "textio/real_format.h"
RealText RealToText(Extended, int, int) { return RealText{{'0'}, 1}; }
ScaledMagnitude DecimalScale(Extended a) { return {0, a}; }
DigitString RoundedDigits(Extended, int n) { DigitString d{}; d.length = n; return d; }
