// SPDX-License-Identifier: MIT
// The four answers of the dialog, upper-cased. The rewriter and the
// combiner read them; the dialog and the command line fill them in. An
// option is on exactly when its answer is "Y"; "YES" is not.
#pragma once

#include "basictext/Types.h"

namespace gronch {

struct Answers {
  Text spaces = "N";
  Text remarks = "N";
  Text combine = "N";
  Text protect = "N";

  bool deleteSpaces() const { return spaces == "Y"; }
  bool deleteRemarks() const { return remarks == "Y"; }
  bool combineLines() const { return combine == "Y"; }
  bool protectLines() const { return protect == "Y"; }
  bool nothingToDo() const {
    return spaces == "N" && remarks == "N" && combine == "N" && protect == "N";
  }
};

}  // namespace gronch
