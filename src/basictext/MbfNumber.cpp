// SPDX-License-Identifier: MIT
#include "basictext/MbfNumber.h"

#include <cstddef>

namespace gronch {
namespace {

// The decimal conversion works on the mantissa shifted left by one byte (a
// carry byte below it), with room for the sums of the multiplication by ten:
// 64 + 8 bits and more for a double.
__extension__ using Wide = unsigned __int128;

struct Format {
  size_t size;  // bytes
  int digits;   // significant decimal digits LIST writes
  int bias;     // exponent bias, counted from the mantissa's lowest bit
  Wide topBit;  // the mantissa's leading bit, in the shifted form
  Wide carryMask;
  char suffix;
  char exponentLetter;
  // Ten, and the largest values below 10^digits and 10^(digits - 1).
  std::array<uint8_t, 8> ten, belowTop, belowBottom;
};

constexpr Format singleFormat{4, 7, 128 + 24, Wide(1) << 31, 0xFFFFFF00u, '!', 'E',
                              {0x00, 0x00, 0x20, 0x84},
                              {0x7F, 0x96, 0x18, 0x98},
                              {0xFF, 0x23, 0x74, 0x94}};
constexpr Format doubleFormat{8, 16, 128 + 56, Wide(1) << 63, 0xFFFFFFFFFFFFFF00u, '#', 'D',
                              {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x84},
                              {0xFF, 0xFF, 0x03, 0xBF, 0xC9, 0x1B, 0x0E, 0xB6},
                              {0xFF, 0xFF, 0x9F, 0x31, 0xA9, 0x5F, 0x63, 0xB2}};

// A value taken apart: exponent byte, shifted mantissa with its leading bit,
// sign.
struct Parts {
  int exp;
  Wide man;
  bool neg;
};

Parts partsOf(const uint8_t* b, const Format& f) {
  Parts p{b[f.size - 1], f.topBit, b[f.size - 2] >= 0x80};
  for (size_t i = 0; i + 1 < f.size; ++i) p.man |= Wide(b[i]) << (8 * (i + 1));
  return p;
}

Wide shifted(Wide v, int by) {  // left for by > 0, right for by < 0
  if (by >= 0) return by >= 128 ? 0 : v << by;
  return -by >= 128 ? 0 : v >> -by;
}

bool magnitudeAbove(const Parts& l, const Parts& r) {
  return l.exp != r.exp ? l.exp > r.exp : l.man > r.man;
}

// The interpreter's own addition, rounding quirks included; used here only
// for the multiplication by ten (x * 10 = 2x + 8x).
Parts add(Parts l, Parts r, const Format& f) {
  if (r.exp == 0) return l;
  if (l.exp == 0) return r;
  if (magnitudeAbove(l, r)) std::swap(l, r);
  const int gap = r.exp - l.exp;
  const bool lostNothing = (l.man & (shifted(1, gap) - 1)) == 0;
  const bool subtract = l.neg != r.neg;
  l.man = shifted(l.man, -gap);
  if ((l.man < 0x80 || (l.man == 0x80 && lostNothing)) && subtract) return r;
  Parts sum{r.exp, 0, false};
  if (!subtract) {
    sum.man = l.man + r.man;
    sum.neg = l.neg;
    if (sum.man >= 2 * f.topBit) {
      ++sum.exp;
      sum.man >>= 1;
    }
  } else {
    sum.man = r.man - l.man;
    sum.neg = r.neg;
  }
  if (!lostNothing && !subtract) sum.man |= 1;
  if (subtract && (sum.man & 0x1C0) == 0x80 && (sum.man & 0x1DF) != 0x80)
    sum.man &= f.carryMask + 0x7F;
  return sum;
}

Parts timesTen(const Parts& p, const Format& f) {
  return add({p.exp + 1, p.man, p.neg}, {p.exp + 3, p.man, p.neg}, f);
}

// The interpreter's long division of the mantissas, normalised again.
Parts dividedByTen(const Parts& l, const Format& f) {
  const Parts r = partsOf(f.ten.data(), f);
  Parts q{l.exp - (r.exp - f.bias - 8) + 1, 0, l.neg != r.neg};
  Wide rest = l.man;
  for (Wide divisor = r.man; divisor > 0; divisor >>= 1) {
    q.man <<= 1;
    --q.exp;
    if (rest > divisor) {
      rest -= divisor;
      q.man += 1;
    }
  }
  while (q.man != 0 && q.man < f.topBit) {
    --q.exp;
    q.man <<= 1;
  }
  return q;
}

// Rounds the carry byte into the mantissa and clears it.
Parts carried(Parts p, const Format& f) {
  if ((p.man & 0xFF) > 0x7F) p.man += 0x100;
  if (p.man >= 2 * f.topBit) {
    ++p.exp;
    p.man >>= 1;
  }
  p.man &= ~Wide(0xFF);
  return p;
}

struct Decimal {
  uint64_t digits;  // the significant digits as an integer
  int exponent;     // value = digits * 10^exponent
};

// Scales the value by tens into [10^(digits-1), 10^digits) and rounds it to
// an integer, as the interpreter does before it prints.
Decimal decimalOf(const uint8_t* b, const Format& f) {
  const Parts top = partsOf(f.belowTop.data(), f);
  const Parts bottom = partsOf(f.belowBottom.data(), f);
  Parts p = partsOf(b, f);
  int exponent = 0;
  while (magnitudeAbove(p, top)) {
    p = dividedByTen(p, f);
    ++exponent;
  }
  p = carried(p, f);
  while (magnitudeAbove(bottom, p)) {
    p = timesTen(p, f);
    --exponent;
  }
  p = carried(p, f);
  Wide man = shifted(p.man, p.exp - f.bias);
  if (man & 0x80) man += 0x80;
  return {static_cast<uint64_t>(man >> 8), exponent};
}

std::string listed(const uint8_t* b, const Format& f) {
  if (b[f.size - 1] == 0) return std::string("0") + f.suffix;
  const Decimal d = decimalOf(b, f);
  std::string digits = std::to_string(d.digits);
  if (digits.size() < static_cast<size_t>(f.digits)) digits.insert(0, f.digits - digits.size(), '0');
  digits.erase(digits.find_last_not_of('0') + 1);
  const int length = static_cast<int>(digits.size());
  // The exponent of the first digit.
  const int first = d.exponent + f.digits - 1;

  std::string text = b[f.size - 2] >= 0x80 ? "-" : "";
  if (first > f.digits - 1 || length - first > f.digits + 1) {
    text += digits[0];
    if (length > 1) text.append(".").append(digits, 1);
    text += f.exponentLetter;
    text += first < 0 ? '-' : '+';
    const std::string e = std::to_string(first < 0 ? -first : first);
    text += (e.size() < 2 ? "0" : "") + e;
    return text;
  }
  const int beforePoint = first + 1;
  std::string body;
  if (beforePoint >= length)
    body = digits + std::string(beforePoint - length, '0');
  else if (beforePoint > 0)
    body = digits.substr(0, beforePoint) + "." + digits.substr(beforePoint);
  else
    body.append(".").append(static_cast<size_t>(-beforePoint), '0').append(digits);
  if (body.find('.') == std::string::npos || f.suffix == '#') body += f.suffix;
  return text + body;
}

}  // namespace

std::string listedSingle(const std::array<uint8_t, 4>& bytes) {
  return listed(bytes.data(), singleFormat);
}

std::string listedDouble(const std::array<uint8_t, 8>& bytes) {
  return listed(bytes.data(), doubleFormat);
}

}  // namespace gronch
