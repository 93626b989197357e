// SPDX-License-Identifier: MIT
#include "basictext/BinaryReal.h"

#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>

// The rules are those of docs/tokenized-format.md, "How a constant is
// listed" and "How a constant's text reads back": the interpreter computes
// with 8 bits more than the mantissa, and both its digits and its reading
// of digits are reproduced here step by step.

namespace gronch {
namespace {

// 128 bits hold every product of the arithmetic below.
__extension__ typedef unsigned __int128 Wide;

struct Precision {
  int mantissaBits;     // 24 or 56, the leading 1 included
  int workBits;         // the interpreter's arithmetic: 8 bits more
  int listedDigits;     // at most 7 or 16 significant digits in a listing
  char exponentLetter;  // E or D
  char fixedMark;       // ! or #, after a fixed form that needs it
  bool isDouble;
  int longestDigits;    // the most digits a longer text is given
};
constexpr Precision singlePrecision{24, 32, 7, 'E', '!', false, 20};
constexpr Precision doublePrecision{56, 64, 16, 'D', '#', true, 38};

// A positive number `mantissa` * 2^exponent, the mantissa's top bit set.
struct Binary {
  uint64_t mantissa = 0;
  int exponent = 0;
  bool operator==(const Binary&) const = default;
};

int bitLength(Wide v) {
  const auto high = static_cast<uint64_t>(v >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<uint64_t>(v));
}

enum class Halves { toEven, up };

// v * 2^exponent (v > 0) rounded to `bits` significant bits. `lost` is set
// when the rounding changed the value.
Binary rounded(Wide v, int exponent, int bits, Halves halves, bool* lost = nullptr) {
  const int drop = bitLength(v) - bits;
  if (drop > 0) {
    const Wide kept = v >> drop;
    const Wide rest = v - (kept << drop);
    const Wide half = Wide(1) << (drop - 1);
    const bool up = rest > half || (rest == half && (halves == Halves::up || (kept & 1) != 0));
    if (rest != 0 && lost) *lost = true;
    v = kept + (up ? 1 : 0);
    exponent += drop;
  }
  const int shift = 64 - bitLength(v);  // a carry may have made it one bit longer
  if (shift < 0) return {static_cast<uint64_t>(v >> -shift), exponent - shift};
  return {static_cast<uint64_t>(v << shift), exponent - shift};
}

// 1/10 cut (not rounded) to `bits` bits: 0.8 * 2^-3.
Binary tenth(int bits) {
  const uint64_t all = 0xCCCCCCCCCCCCCCCCu;
  return {all & ~((uint64_t(1) << (64 - bits)) - 1), -67};
}

// x * 10^steps in the interpreter's arithmetic: each step a product with
// 10 or with the cut tenth, rounded to `bits` bits, halves to even.
Binary scaled(Binary x, int steps, int bits, bool* lost = nullptr) {
  const Binary t = tenth(bits);
  for (; steps > 0; --steps) x = rounded(Wide(x.mantissa) * 10, x.exponent, bits, Halves::toEven, lost);
  for (; steps < 0; ++steps) {
    x = rounded(Wide(x.mantissa) * t.mantissa, x.exponent + t.exponent, bits, Halves::toEven, lost);
    if (lost) *lost = true;  // the tenth itself is not exact
  }
  return x;
}

constexpr std::array<uint64_t, 20> powersOfTen = [] {
  std::array<uint64_t, 20> p{};
  uint64_t v = 1;
  for (auto& e : p) {
    e = v;
    v *= 10;
  }
  return p;
}();

std::string decimal(Wide v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return s;
}

// The bits from the highest set bit to the lowest set bit.
int significantBits(Wide v) {
  if (v == 0) return 0;
  const auto low = static_cast<uint64_t>(v);
  const int zeros = low != 0 ? std::countr_zero(low) : 64 + std::countr_zero(static_cast<uint64_t>(v >> 64));
  return bitLength(v) - zeros;
}

// A text for the constant, and the digits and decimal exponent that the
// interpreter's reading takes from it: the text's value is
// readDigits * 10^readExponent.
struct Candidate {
  std::string text;
  Wide readDigits = 0;
  int readExponent = 0;
};

// Whether the interpreter reads digits * 10^exponent back as `target`. The
// digits must fit the mantissa, or the reading cuts them. When the steps
// rounded, the result must come within half a unit of the target less a
// margin of (steps + 8)/512 unit, more than the steps here were seen to
// miss the interpreter's by.
bool readsBackAs(Wide digits, int exponent, Binary target, const Precision& p) {
  if (digits == 0 || significantBits(digits) > p.mantissaBits) return false;
  bool lost = false;
  const Binary read = scaled(rounded(digits, 0, p.workBits, Halves::toEven), exponent, p.workBits, &lost);
  if (!lost) return rounded(read.mantissa, read.exponent, p.mantissaBits, Halves::toEven) == target;
  const int apart = read.exponent - target.exponent;
  if (apart < -2 || apart > 2) return false;
  const int grid = std::min(read.exponent, target.exponent);
  const Wide r = Wide(read.mantissa) << (read.exponent - grid);
  const Wide t = Wide(target.mantissa) << (target.exponent - grid);
  const Wide distance = r > t ? r - t : t - r;
  const int steps = exponent < 0 ? -exponent : exponent;
  const Wide unit = Wide(1) << (target.exponent + 64 - p.mantissaBits - grid);
  return distance * 512 <= Wide(256 - 8 - steps) * unit;
}

// The listing's form of digits * 10^exponent, at most p.listedDigits digits.
Candidate listedForm(uint64_t digits, int exponent, const Precision& p) {
  while (digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }
  const std::string d = decimal(digits);
  const int length = static_cast<int>(d.size());
  const int point = length + exponent;  // the value is 0.d * 10^point
  Candidate c{"", digits, exponent};
  if ((point > 0 && point <= p.listedDigits) || (point <= 0 && length - point <= p.listedDigits)) {
    if (point <= 0) {
      c.text = "." + std::string(-point, '0') + d;
    } else if (point >= length) {
      c.text = d + std::string(point - length, '0');
      c.readDigits = digits * powersOfTen[point - length];  // the zeros are digits
      c.readExponent = 0;
    } else {
      c.text = d.substr(0, point) + "." + d.substr(point);
    }
    if (p.isDouble || point >= length) c.text += p.fixedMark;
    return c;
  }
  const int e = point - 1;
  c.text = d.substr(0, 1) + (length > 1 ? "." + d.substr(1) : "") + p.exponentLetter +
           (e < 0 ? '-' : '+') + (std::abs(e) < 10 ? "0" : "") + std::to_string(std::abs(e));
  return c;
}

// A form with more digits than a listing has. A single can only be fixed,
// with "!"; a double is fixed with "#" or in D notation, whichever is
// shorter, fixed when they are as long.
Candidate longForm(Wide digits, int exponent, const Precision& p) {
  const std::string d = decimal(digits);
  const int length = static_cast<int>(d.size());
  const int point = length + exponent;
  Candidate c{"", digits, exponent};
  const bool fixed = !p.isDouble || (point > 0 && point < length) || (point <= 0 && -point <= 3);
  if (fixed) {
    if (point <= 0)
      c.text = "." + std::string(-point, '0') + d;
    else
      c.text = d.substr(0, point) + "." + d.substr(point);
    c.text += p.fixedMark;
    return c;
  }
  const int e = point - 1;
  c.text = d.substr(0, 1) + "." + d.substr(1) + p.exponentLetter + (e < 0 ? '-' : '+') +
           (std::abs(e) < 10 ? "0" : "") + std::to_string(std::abs(e));
  return c;
}

struct Listed {
  uint64_t digits;  // p.listedDigits of them
  int exponent;     // the value is digits * 10^exponent
  Binary scaledValue;
};

uint64_t integerHalvesUp(Binary v) {
  const int shift = -v.exponent;
  if (shift > 64) return 0;
  if (shift <= 0) return v.mantissa;  // not reached: the digits are far below 2^63
  const Wide m = v.mantissa;
  return static_cast<uint64_t>((m >> shift) + ((m >> (shift - 1)) & 1));
}

// The interpreter's digits for `value`: brought to p.listedDigits digits
// before the point, rounded to the mantissa with halves up, then to an
// integer with halves up.
Listed listedDigits(Binary value, const Precision& p) {
  const int n = p.listedDigits;
  int point = static_cast<int>(std::floor(std::log10(static_cast<long double>(value.mantissa)) +
                                          value.exponent * std::log10(2.0L))) + 1;
  for (int tries = 0; tries < 4; ++tries) {
    const Binary s = scaled(value, n - point, p.workBits);
    const uint64_t digits = integerHalvesUp(rounded(s.mantissa, s.exponent, p.mantissaBits, Halves::up));
    if (digits == powersOfTen[n]) return {powersOfTen[n - 1], point - n + 1, s};
    if (digits > powersOfTen[n]) {
      ++point;
    } else if (digits < powersOfTen[n - 1]) {
      --point;
    } else {
      return {digits, point - n, s};
    }
  }
  return {powersOfTen[n - 1], point - n + 1, value};  // not reached
}

// A text with more digits, the fewest that do, and of those the nearest:
// digit integers that fit the mantissa, within half a unit of the value.
std::optional<Candidate> longerText(Binary value, int point, const Precision& p) {
  const int first = p.listedDigits + 1, last = p.longestDigits;
  for (int count = first; count <= last; ++count) {
    const int exponent = point - count;
    const Binary c = scaled(value, -exponent, 64);  // value * 10^-exponent, near enough
    const Wide centre = c.exponent < 0 ? Wide(c.mantissa) >> -c.exponent : Wide(c.mantissa) << c.exponent;
    const Wide reach = (centre >> p.mantissaBits) + (centre >> 60) + 4;
    const Wide step = Wide(1) << std::max(0, bitLength(centre + reach) - p.mantissaBits);
    std::optional<Candidate> best;
    Wide bestDistance = 0;
    for (Wide m = (centre - reach) / step * step; m <= centre + reach; m += step) {
      if (m == 0 || m % 10 == 0 || !readsBackAs(m, exponent, value, p)) continue;
      const Wide distance = m > centre ? m - centre : centre - m;
      if (!best || distance < bestDistance) {
        best = longForm(m, exponent, p);
        bestDistance = distance;
      }
    }
    if (best) return best;
  }
  return std::nullopt;
}

std::string magnitudeText(Binary value, const Precision& p) {
  const Listed listed = listedDigits(value, p);
  const Candidate own = listedForm(listed.digits, listed.exponent, p);
  if (readsBackAs(own.readDigits, own.readExponent, value, p)) return own.text;

  // The neighbours of the listed digits, the nearer first.
  const Binary& s = listed.scaledValue;
  const bool above = static_cast<long double>(s.mantissa) * std::ldexp(1.0L, s.exponent) >=
                     static_cast<long double>(listed.digits);
  for (const uint64_t d : above ? std::array{listed.digits + 1, listed.digits - 1}
                                : std::array{listed.digits - 1, listed.digits + 1}) {
    const Candidate c = listedForm(d, listed.exponent, p);
    if (readsBackAs(c.readDigits, c.readExponent, value, p)) return c.text;
  }

  const int point = listed.exponent + p.listedDigits;
  // A single of 2^23 or more is an integer: its exact digits read back.
  if (!p.isDouble && value.exponent >= -40)
    return decimal(Wide(value.mantissa >> 40) << (value.exponent + 40)) + p.fixedMark;
  if (const auto longer = longerText(value, point, p)) return longer->text;
  return own.text;  // none found: the listing, whose value may differ
}

}  // namespace

std::string realConstantText(std::span<const uint8_t> bytes) {
  const Precision& p = bytes.size() == 8 ? doublePrecision : singlePrecision;
  const size_t last = bytes.size() - 1;
  if (bytes[last] == 0) return std::string("0") + p.fixedMark;
  uint64_t raw = 0;
  for (size_t i = last; i-- > 0;) raw = raw << 8 | bytes[i];
  const uint64_t top = uint64_t(1) << (p.mantissaBits - 1);
  const bool negative = (raw & top) != 0;
  // value = (raw with its top bit as 1) * 2^(exponent byte - 128 - mantissa bits)
  const Binary value{(raw | top) << (64 - p.mantissaBits), bytes[last] - 128 - 64};
  return (negative ? "-" : "") + magnitudeText(value, p);
}

}  // namespace gronch
