// SPDX-License-Identifier: MIT
// Names for the cases of a parameterised test, so that ctest lists a case by
// what it tests rather than as a dump of its bytes.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace gronch::testing {

// The case's index, then its text with letters and digits kept and every
// run of other bytes written as one '_', cut short where ctest's listing
// would wrap: "3_10_IF_A_THEN_100_ELSE_200". The index keeps apart two cases
// whose texts differ only in what is dropped.
inline std::string caseName(std::string_view text, std::size_t index) {
  constexpr std::size_t longest = 48;
  std::string name = std::to_string(index) + "_";
  for (const char c : text) {
    if (name.size() >= longest) break;
    if (std::isalnum(static_cast<unsigned char>(c)) != 0)
      name += c;
    else if (name.back() != '_')
      name += '_';
  }
  if (name.back() == '_') name.pop_back();
  return name;
}

// The name generator for cases whose text is their member `line`.
struct NameByLine {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return caseName(info.param.line, info.index);
  }
};

}  // namespace gronch::testing
