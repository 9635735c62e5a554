#!/usr/bin/env python3
"""Prints the power-of-ten tables of src/textio/powers.cpp.

Each entry is the x87 80-bit value (64-bit significand) nearest to the exact
power 10^k, ties to even, written as an exact hexadecimal literal
Extended(0x<16 hex digits>p<exponent>L): a constant for either backend, the
x87 long double itself or SoftFloat80 built from a long double that holds
the value exactly (x87 or binary128).  Run: python3 tools/gen_powers.py
"""
from fractions import Fraction


def nearest64(k):
    """Returns (significand, exponent) with 2^63 <= significand < 2^64 and
    significand * 2^exponent the nearest 64-bit-significand value to 10^k."""
    x = Fraction(10) ** k
    e = x.numerator.bit_length() - x.denominator.bit_length() - 64
    while x / Fraction(2) ** e >= 2 ** 64:
        e += 1
    while x / Fraction(2) ** e < 2 ** 63:
        e -= 1
    q = x / Fraction(2) ** e
    m, rest = divmod(q.numerator, q.denominator)
    twice = 2 * rest
    if twice > q.denominator or (twice == q.denominator and m % 2 == 1):
        m += 1
    if m == 2 ** 64:
        m, e = 2 ** 63, e + 1
    return m, e


def table(name, exponents, comment):
    print(f"// {comment}")
    print(f"const Extended {name}[{len(exponents)}] = {{")
    for k in exponents:
        m, e = nearest64(k)
        exact = Fraction(m) * Fraction(2) ** e == Fraction(10) ** k
        note = "exact" if exact else "nearest"
        print(f"    Extended(0x{m:016X}p{e:+d}L),  // 10^{k} ({note})")
    print("};")
    print()


table("smallPowers", range(0, 32), "10^i, i = 0 to 31")
table("middlePowers", [32 * i for i in range(0, 16)], "10^(32*i), i = 0 to 15; entry 0 is 1 and unused")
table("largePowers", [512 * i for i in range(0, 10)], "10^(512*i), i = 0 to 9; entry 0 is 1 and unused")
