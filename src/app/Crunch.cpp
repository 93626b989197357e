#include "app/Crunch.h"

#include <optional>

#include "app/CrunchProof.h"
#include "app/Passes.h"

namespace gronch {

CrunchResult crunchInMemory(const std::vector<Text>& program, const Options& options,
                            const std::vector<LineNumber>& protectedLines, bool prove) {
  RunState run;
  run.inputName = "IN.BAS";
  run.outputName = "OUT.BAS";
  run.options = options;
  for (LineNumber v : protectedLines)
    if (!run.protect.offer(v)) break;

  std::optional<CrunchProof> proof;
  if (prove) proof.emplace(run);
  Passes passes(run, {}, {}, proof ? &*proof : nullptr);  // nobody watches the progress
  for (const Text& line : program) passes.scanLine(line);
  passes.orderSets();

  CrunchResult result;
  const auto writeLine = [&](std::string_view line) {
    if (proof) proof->output(line);
    result.lines.emplace_back(line);
  };
  passes.beginPass2(writeLine);
  for (const Text& line : program) passes.rewriteLine(line);
  passes.endPass2();
  if (proof) proof->prove();
  result.counters = run.counters;
  result.lastScanPosition = run.lastScanPosition;
  return result;
}

}  // namespace gronch
