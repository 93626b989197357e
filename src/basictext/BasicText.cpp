#include "basictext/BasicText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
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

// Parses the characters of a number already delimited by basicVal. The
// buffer holds only digits, one '.', 'e' and signs, so from_chars (which
// never consults the locale) reads it exactly.
Number parseDelimited(const char* first, const char* last) {
  double value = 0;
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a real: find out which from the exponent.
    const char* e = static_cast<const char*>(std::memchr(first, 'e', static_cast<size_t>(last - first)));
    bool tiny = e != nullptr && e + 1 < last && e[1] == '-';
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

Text charText(int code) {
  if (code < 0 || code > 255) throw BasicError(errors::illegalFunctionCall);
  return Text(1, static_cast<char>(code));
}

int asciiOf(std::string_view t) {
  if (t.empty()) throw BasicError(errors::illegalFunctionCall);
  return static_cast<unsigned char>(t[0]);
}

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

std::string_view leftText(std::string_view t, int n) {
  requireNonNegative(n);
  return t.substr(0, static_cast<size_t>(n));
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

int compareText(std::string_view a, std::string_view b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  // memcmp compares as unsigned char, whatever the signedness of char.
  int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

Text upperAscii(std::string_view t) {
  Text out(t);
  for (char& c : out) {
    int code = static_cast<unsigned char>(c);
    if (code > 96 && code < 123) c = static_cast<char>(code - 32);
  }
  return out;
}

Number basicVal(std::string_view t) {
  size_t i = 0;
  const size_t n = t.size();
  while (i < n && t[i] == ' ') ++i;

  // The number is copied into a small buffer for from_chars, which takes
  // neither a '+' sign nor BASIC's 'D' exponent letter. A number longer than
  // the buffer falls back to a string, which no real program line needs.
  char small[320];
  std::string large;
  size_t used = 0;
  auto put = [&](char c) {
    if (used < sizeof small) {
      small[used++] = c;
      return;
    }
    if (large.empty()) large.assign(small, used);
    large.push_back(c);
    ++used;
  };

  bool negative = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  bool anyDigit = false;
  bool point = false;
  for (; i < n; ++i) {
    char c = t[i];
    if (isDigit(c)) {
      anyDigit = true;
      put(c);
    } else if (c == '.' && !point) {
      point = true;
      put(c);
    } else {
      break;
    }
  }
  if (!anyDigit) return 0;

  // An exponent counts only when at least one digit follows the letter and
  // its optional sign; otherwise the mantissa alone is the value ("20ELSE").
  if (i < n && (t[i] == 'E' || t[i] == 'D')) {
    size_t j = i + 1;
    char sign = '+';
    if (j < n && (t[j] == '+' || t[j] == '-')) sign = t[j++];
    if (j < n && isDigit(t[j])) {
      put('e');
      put(sign);
      for (; j < n && isDigit(t[j]); ++j) put(t[j]);
    }
  }

  const char* first = large.empty() ? small : large.data();
  Number value = parseDelimited(first, first + used);
  return negative ? -value : value;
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
