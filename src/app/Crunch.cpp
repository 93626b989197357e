#include "app/Crunch.h"

#include "app/Passes.h"

namespace gronch {

CrunchResult crunchInMemory(const std::vector<Text>& program, const Answers& options,
                            const std::vector<LineNumber>& protectedLines) {
  RunState run;
  run.inputName = "IN.BAS";
  run.outputName = "OUT.BAS";
  run.options = options;
  for (LineNumber v : protectedLines)
    if (!run.protect.offer(v)) break;

  Passes passes(run);  // nobody watches the progress
  for (const Text& line : program) passes.scanLine(line);
  passes.orderSets();

  CrunchResult result;
  const auto writeLine = [&result](std::string_view line) { result.lines.emplace_back(line); };
  passes.beginPass2(writeLine);
  for (const Text& line : program) passes.rewriteLine(line);
  passes.endPass2();
  result.counters = run.counters;
  result.lastScanPosition = run.lastScanPosition;
  return result;
}

}  // namespace gronch
