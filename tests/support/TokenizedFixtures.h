// SPDX-License-Identifier: MIT
// The tokenized fixtures of tests/unit/basictext/tokenized (see make-fixtures
// there): NAME.tok, and what gronch writes for it.
#pragma once

#include <filesystem>
#include <string>

namespace gronch::testing {

const std::filesystem::path& tokenizedFixtureDir();

// The interpreter's ASCII save NAME.asc, with the constants of
// exact-constants.txt in gronch's texts: the text gronch writes for NAME.tok.
std::string gronchAsciiOf(const std::string& name);

}  // namespace gronch::testing
