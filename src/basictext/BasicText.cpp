// SPDX-License-Identifier: MIT
#include "basictext/BasicText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace gronch {
namespace {

// BASIC answers a negative position or count with "Illegal function call".
void requireNonNegative(int n) {
  if (n < 0) throw BasicError(errors::illegalFunctionCall);
}

void requirePosition(int start) {
  if (start < 1) throw BasicError(errors::illegalFunctionCall);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Parses a number already delimited by basicVal, without its sign: digits,
// one '.', and an exponent with 'E' or 'e'. from_chars never consults the
// locale, so it reads the number exactly.
Number parseDelimited(std::string_view number) {
  double value = 0;
  const auto [end, ec] =
      std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a real: find out which from the exponent.
    const size_t e = number.find_first_of("Ee");
    const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
    return tiny ? 0.0 : std::numeric_limits<double>::max();
  }
  (void)end;
  return value;
}

// Appends the decimal digits of a non-negative integer.
void appendInteger(Text& out, unsigned long long n) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;
  out.append(digits, end);
}

// Puts a positive non-integral or very large value in BASIC's style:
// 7 significant digits, no leading zero before the point (".5"), and an
// upper-case exponent with its sign ("1E+20"). Returns the end.
char* putReal(char* out, double x) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 7);
  (void)ec;
  const char* p = buf;
  if (end - p >= 2 && p[0] == '0' && p[1] == '.') ++p;
  for (; p != end; ++p) *out++ = *p == 'e' ? 'E' : *p;
  return out;
}

}  // namespace

void failIllegalFunctionCall() { throw BasicError(errors::illegalFunctionCall); }

std::string_view midText(std::string_view t, int start, int count) {
  requirePosition(start);
  requireNonNegative(count);
  auto from = static_cast<size_t>(start - 1);
  if (from >= t.size()) return {};
  return t.substr(from, static_cast<size_t>(count));
}

std::string_view midText(std::string_view t, int start) {
  requirePosition(start);
  auto from = static_cast<size_t>(start - 1);
  if (from >= t.size()) return {};
  return t.substr(from);
}

std::string_view rightText(std::string_view t, int n) {
  requireNonNegative(n);
  auto keep = static_cast<size_t>(n);
  if (keep >= t.size()) return t;
  return t.substr(t.size() - keep);
}

int instr(int start, std::string_view t, std::string_view pattern) {
  requirePosition(start);
  auto from = static_cast<size_t>(start - 1);
  if (from >= t.size()) return 0;
  if (pattern.empty()) return start;  // as BASIC: an empty pattern is found at start
  size_t at = t.find(pattern, from);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

Text concat(std::string_view a, std::string_view b) {
  Text out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b);
  return out;
}

Text upperAscii(std::string_view t) {
  Text out(t);
  for (char& c : out) {
    int code = static_cast<unsigned char>(c);
    if (code > 96 && code < 123) c = static_cast<char>(code - 32);
  }
  return out;
}

namespace {

// Where the parts of the number at the start of a text lie: the mantissa
// (sign, digits, one decimal point) and an exponent that counts only when at
// least one digit follows the letter and its sign ("20ELSE" is 20).
struct NumberSpan {
  size_t mantissa = 0;  // first byte after the leading blanks
  size_t exponent = 0;  // the E or D, when there is an exponent
  size_t end = 0;       // first byte after the number
  bool anyDigit = false;
  bool hasExponent = false;
  bool point = false;
};

NumberSpan findNumber(std::string_view t) {
  NumberSpan s;
  size_t i = 0;
  const size_t n = t.size();
  // VAL and the program loader skip TAB and LF as they skip blanks.
  while (i < n && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n')) ++i;
  s.mantissa = i;
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  bool point = false;
  for (; i < n; ++i) {
    if (isDigit(t[i])) {
      s.anyDigit = true;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  s.end = i;
  s.point = point;
  if (s.anyDigit && i < n && (t[i] == 'E' || t[i] == 'D')) {
    size_t j = i + 1;
    if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
    if (j < n && isDigit(t[j])) {
      while (j < n && isDigit(t[j])) ++j;
      s.exponent = i;
      s.hasExponent = true;
      s.end = j;
    }
  }
  return s;
}

}  // namespace

int basicValLength(std::string_view t) {
  const NumberSpan s = findNumber(t);
  return s.anyDigit ? static_cast<int>(s.end) : 0;
}

namespace {

Number valueOf(std::string_view t, const NumberSpan& s) {
  if (!s.anyDigit) return 0;
  size_t first = s.mantissa;
  const bool negative = t[first] == '-';
  if (t[first] == '+' || t[first] == '-') ++first;
  const std::string_view number = t.substr(first, s.end - first);
  // Digits alone, as line numbers are written, are counted up here: a
  // whole number of up to nine digits is exact in a double.
  if (!s.point && !s.hasExponent && number.size() <= 9) {
    Number whole = 0;
    for (char c : number) whole = whole * 10 + (c - '0');
    return negative ? -whole : whole;
  }
  // from_chars knows no 'D' exponent: only then is the number copied.
  if (s.hasExponent && t[s.exponent] == 'D') {
    std::string copy(number);
    copy[s.exponent - first] = 'e';
    return negative ? -parseDelimited(copy) : parseDelimited(copy);
  }
  return negative ? -parseDelimited(number) : parseDelimited(number);
}

}  // namespace

Number basicValInFull(std::string_view t) { return valueOf(t, findNumber(t)); }

BasicValRead readBasicValInFull(std::string_view t) {
  const NumberSpan s = findNumber(t);
  return {valueOf(t, s), s.anyDigit ? static_cast<int>(s.end) : 0};
}

// Any value, whole numbers of any size included.
int formatAnyNumber(Number x, char* out) {
  char* p = out;
  *p++ = x < 0 ? '-' : ' ';
  const double a = std::fabs(x);
  if (a < 1e15 && a == std::floor(a)) {
    p = std::to_chars(p, out + numberTextCapacity, static_cast<unsigned long long>(a)).ptr;
  } else if (!std::isfinite(a)) {
    const std::string_view word = std::isnan(a) ? "NaN" : "1.701412E+38";  // BASIC's largest real
    p = std::copy(word.begin(), word.end(), p);
  } else {
    p = putReal(p, a);
  }
  *p++ = ' ';
  return static_cast<int>(p - out);
}

Text numberText(Number x) {
  char text[numberTextCapacity];
  return Text(text, static_cast<std::size_t>(formatNumber(x, text)));
}

Text errorNumberText(int n) {
  Text out(1, n < 0 ? '-' : ' ');
  appendInteger(out, n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n));
  return out;
}

}  // namespace gronch
