// SPDX-License-Identifier: MIT
// The per-line and per-character work of the two passes, with the real
// components reporting to observers that do nothing, and the progress
// display drawing into a screen model that no terminal shows.
//
// The program comes from the file named by GRONCH_BENCH_PROGRAM (bench/run
// passes the generated one); without it a small built-in program is used.
// Each benchmark walks through the program's lines one per iteration, so the
// figures are per line (per character for showScanned).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Crunch.h"
#include "basictext/Detokenizer.h"
#include "console/ProgressDisplay.h"
#include "console/Screen.h"
#include "passes/Answers.h"
#include "passes/LineCombiner.h"
#include "passes/LineRewriter.h"
#include "passes/ProtectSet.h"
#include "passes/ReferenceScanner.h"
#include "passes/ReferenceSet.h"
#include "passes/RunCounters.h"
#include "tokens/CrunchCheck.h"

namespace {

using namespace gronch;

const char* const builtInProgram[] = {
    "10 REM A SMALL PROGRAM FOR THE BENCHMARK",
    "20 X = A + 1 : Y = X * 2 - B / 3",
    "30 PRINT \"HELLO WORLD\" ; X ; \"AND MORE\"",
    "40 IF X > 10 THEN 90 ELSE 70",
    "50 ON K GOTO 10, 40, 70, 90, 120",
    "60 GOSUB 120 : REM DRAW THE MAP",
    "70 DATA 1, 2, 3, \"NORTH\", 5, 6",
    "80 FOR I = 1 TO 10 : T = T + I : NEXT I",
    "90 ' THE END OF THE LOOP",
    "100 A$ = \"TREASURE\" : B$ = \"GOLD SILVER\" : IF A$ = B$ THEN PRINT A$ ELSE GOTO 40",
    "110 S = S + 1 : P = P * 2 : Q = Q - 1 : Z = S ^ 2 : N = N + 1",
    "120 RETURN",
};

std::vector<Text> loadProgram() {
  std::vector<Text> lines;
  if (const char* path = std::getenv("GRONCH_BENCH_PROGRAM")) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
  }
  if (lines.empty()) lines.assign(std::begin(builtInProgram), std::end(builtInProgram));
  return lines;
}

const std::vector<Text>& program() {
  static const std::vector<Text> lines = loadProgram();
  return lines;
}

std::int64_t programBytes() {
  std::int64_t n = 0;
  for (const Text& line : program()) n += static_cast<std::int64_t>(line.size());
  return n;
}

Answers allOptions() {
  // Built whole rather than assigned: GCC 12 at -O3 warns falsely
  // (-Wrestrict) on assigning a short literal to a string.
  return Answers{Text("Y"), Text("Y"), Text("Y"), Text("N")};
}

// Pass 1 over the whole program: the references it finds, in order.
ReferenceSet collectReferences() {
  RunCounters counters;
  ReferenceSet references;
  ReferenceScanner scanner(counters, references, ScanObserver{}, "BIG.BAS");
  for (const Text& line : program()) scanner.scanLine(line);
  return references;
}

void setPerLine(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  state.counters["lines"] = static_cast<double>(program().size());
}

// ReferenceScanner::scanLine, reporting to nobody.
void BM_scanLine(benchmark::State& state) {
  const auto& lines = program();
  RunCounters counters;
  ReferenceSet references;
  ReferenceScanner scanner(counters, references, ScanObserver{}, "BIG.BAS");
  std::size_t i = 0;
  for (auto _ : state) {
    scanner.scanLine(lines[i]);
    if (++i == lines.size()) {
      state.PauseTiming();
      i = 0;
      references = ReferenceSet{};
      counters = RunCounters{};
      state.ResumeTiming();
    }
  }
  setPerLine(state);
}
BENCHMARK(BM_scanLine);

// LineRewriter::rewrite with all options on, reporting to nobody.
void BM_rewrite(benchmark::State& state) {
  const auto& lines = program();
  const ReferenceSet ordered = collectReferences();
  const Answers options = allOptions();
  RunCounters counters;
  ReferenceSet references = ordered;
  ProtectSet protect;
  protect.orderAscending();
  LineRewriter rewriter(RewriteContext{options, counters, references, protect, RewriteObserver{}});
  std::size_t i = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    LineDisposition d = rewriter.rewrite(lines[i]);
    benchmark::DoNotOptimize(d);
    bytes += static_cast<std::int64_t>(lines[i].size());
    if (++i == lines.size()) {
      state.PauseTiming();
      i = 0;
      references = ordered;
      state.ResumeTiming();
    }
  }
  setPerLine(state);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_rewrite);

// LineCombiner::accept on the dispositions of the whole program.
void BM_accept(benchmark::State& state) {
  const auto& lines = program();
  const ReferenceSet ordered = collectReferences();
  const Answers options = allOptions();
  std::vector<LineDisposition> dispositions;
  // A disposition's text is valid until the rewriter's next line: the
  // texts are kept here, where they stay put.
  std::deque<Text> texts;
  {
    RunCounters counters;
    ReferenceSet references = ordered;
    ProtectSet protect;
    LineRewriter rewriter(
        RewriteContext{options, counters, references, protect, RewriteObserver{}});
    for (const Text& line : lines) {
      LineDisposition d = rewriter.rewrite(line);
      d.text = texts.emplace_back(d.text);
      dispositions.push_back(d);
    }
  }
  RunCounters counters;
  ReferenceSet references = ordered;
  std::size_t written = 0;
  const auto count = [&written](std::string_view text) { written += text.size(); };
  LineCombiner combiner(options, counters, references, count);
  std::size_t i = 0;
  for (auto _ : state) {
    combiner.accept(dispositions[i]);
    if (++i == dispositions.size()) {
      state.PauseTiming();
      i = 0;
      references = ordered;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(written);
  setPerLine(state);
}
BENCHMARK(BM_accept);

// ProgressDisplay::showScanned for every character of a 255-byte line; one
// iteration is one line, its header included (drawn as pass 2 draws it), and
// the rate is given per character.
void BM_showScanned(benchmark::State& state) {
  const Text line = "100 " + Text(251, 'X');
  Screen screen;
  ProgressDisplay display(screen);
  const PassTotals totals;
  const int last = static_cast<int>(line.size());
  for (auto _ : state) {
    display.showLineHeader(line, 100, 4, "BIG.BAS", "OUT.BAS", totals);
    for (int p = 5; p <= last; ++p) display.showScanned(line, p);
  }
  state.SetItemsProcessed(state.iterations() * (last - 4));
  benchmark::DoNotOptimize(screen.model());
}
BENCHMARK(BM_showScanned);

// ProgressDisplay::showLineHeader, once per pass-2 line.
void BM_showLineHeader(benchmark::State& state) {
  const auto& lines = program();
  Screen screen;
  ProgressDisplay display(screen);
  const PassTotals totals;
  std::size_t i = 0;
  for (auto _ : state) {
    display.showLineHeader(lines[i], static_cast<LineNumber>(i + 1), 4, "BIG.BAS", "OUT.BAS",
                           totals);
    if (++i == lines.size()) i = 0;
  }
  setPerLine(state);
}
BENCHMARK(BM_showLineHeader);

// Both passes over the whole program in memory: everything but the files
// and the terminal. One iteration is one whole program.
void BM_crunchInMemory(benchmark::State& state) {
  const auto& lines = program();
  const std::vector<LineNumber> protectedLines{1000, 20000, 40000, 0};
  const Answers options{Text("Y"), Text("Y"), Text("Y"), Text("Y")};
  for (auto _ : state) {
    CrunchResult r = crunchInMemory(lines, options, protectedLines);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * programBytes());
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_crunchInMemory)->Unit(benchmark::kMillisecond);

// The proof's reading of a line, as its thread reads it (where the line
// lies, a zero byte and room after it): each line of the program as input,
// then each line of its crunch as output. Per line read.
void BM_checkReading(benchmark::State& state) {
  const std::vector<LineNumber> protectedLines{1000, 20000, 40000, 0};
  const CrunchResult crunched = crunchInMemory(program(), allOptions(), protectedLines, false);
  // The lines one after the other, as in the proof's chunks.
  std::string bytes;
  std::vector<std::pair<std::size_t, std::size_t>> inputs, outputs;
  const auto keep = [&](const std::vector<Text>& lines, auto& places) {
    for (const Text& line : lines) {
      places.emplace_back(bytes.size(), line.size());
      bytes.append(line.data(), line.size());
      bytes.push_back('\0');
    }
  };
  keep(program(), inputs);
  keep(crunched.lines, outputs);
  bytes.append(lineRoom, '\0');
  CheckRules rules;
  CheckReader reader(rules);
  std::vector<LineReference> references;
  std::vector<char> statements(statementsBufferSize);
  std::size_t i = 0;
  for (auto _ : state) {
    if (i < inputs.size()) {
      references.clear();
      const auto [from, size] = inputs[i];
      benchmark::DoNotOptimize(reader.input(std::string_view(bytes).substr(from, size), references, TextRoom::roomAfter));
    } else {
      const auto [from, size] = outputs[i - inputs.size()];
      benchmark::DoNotOptimize(reader.output(std::string_view(bytes).substr(from, size), statements.data(), TextRoom::roomAfter));
    }
    if (++i == inputs.size() + outputs.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["lines"] = static_cast<double>(inputs.size() + outputs.size());
}
BENCHMARK(BM_checkReading);

// A tokenized program read into its ASCII form: the test fixture that holds
// every keyword token and number form. One iteration is the whole file.
void BM_detokenize(benchmark::State& state) {
  std::ifstream in(GRONCH_TOKENIZED_FIXTURE, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.empty()) {
    state.SkipWithError("fixture missing");
    return;
  }
  for (auto _ : state) {
    std::string ascii = detokenize(file);
    benchmark::DoNotOptimize(ascii);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_detokenize)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
