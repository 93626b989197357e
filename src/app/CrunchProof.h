// SPDX-License-Identifier: MIT
// The proof of every crunch, before its output replaces anything: the lines
// both passes read and the lines pass 2 writes go to a CrunchCheck, and prove()
// refuses the output when it does not read as the input does. The rules
// come from the run: remarks may go only when they were to be deleted, and
// the protected lines must be copied as read.
//
// The check reads both programs as the interpreter does, which takes about
// twice the work of the passes: on the benchmark's largest program, made by
// bench/generate.py, 198 M instructions (callgrind) against 118 M for a run
// with --no-verify. It
// runs beside them: the lines go in chunks to a thread of its own - the
// input while pass 1 reads it, the output while pass 2 writes it - and a
// chunk is read on whichever thread is free and handed to the check in
// order. When every chunk is with the check, the passes read one
// themselves rather than wait, and prove() reads what is left beside the
// thread: the two cores of a small machine share the check. Measured on
// two cores, a run takes a tenth to a half longer than without it
// (bench/run, "cost of the proof"; the spread is the machine's load), and
// about twice the processor time.
// Where no thread can be made (a process limit, an address space with no
// room for its stack), the passes read the chunks themselves as they fill.
// The thread is named "gronch-proof".
#pragma once

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "basictext/Types.h"
#include "passes/RunState.h"
#include "tokens/CrunchCheck.h"

namespace gronch {

// The crunch was refused: BASIC error 51, with what differs. The error's
// own message is for the screen, which shows the PC's characters: its
// quotation marks are the PC's « and ».
class CrunchRefused : public BasicError {
 public:
  explicit CrunchRefused(const CheckFailure& f)
      : BasicError(errors::internalError, "Internal error: " + inPcCharacters(f.message())), failure_(f) {}
  // "line 120 does not read the same after crunching: «A B» became «AB»"
  std::string failureMessage() const { return failure_.message(); }
  unsigned line() const { return failure_.line; }

 private:
  static std::string inPcCharacters(std::string text);
  CheckFailure failure_;
};

// Whether a line of the run is protected: by the number the rewriter reads
// at its start, in the protected numbers the run holds now; empty when it
// holds none.
std::function<bool(std::string_view line)> protectedLineTest(const RunState& run);

class CrunchProof {
 public:
  // Made before pass 1, once the protected lines are known.
  explicit CrunchProof(const RunState& run);
  ~CrunchProof();
  CrunchProof(const CrunchProof&) = delete;
  CrunchProof& operator=(const CrunchProof&) = delete;

  // Each line of pass 1, then each line of pass 2 again.
  void input(std::string_view line) { put(Record::input, line); }
  void inputAgain(std::string_view line) { put(Record::again, line); }
  void output(std::string_view line) { put(Record::output, line); }
  void output(const TokenizedLine& line);
  // Throws CrunchRefused when the output does not read the same.
  void prove();

 private:
  enum class Record : char { input, again, output, tokens };
  static constexpr std::size_t chunkSize = 32 * 1024;
  // A chunk is handed over full (queued), read on either thread, and then
  // handed to the check, in order, on either thread.
  enum class ChunkState : char { queued, reading, read };
  struct ReadInput {
    InputReading line;
    std::uint32_t references;  // how many of the chunk's are this line's
  };
  struct Chunk {
    // Each record's bytes are followed by a zero byte, and the last by
    // room: the lines are read where they lie (TextRoom::roomAfter).
    std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(chunkSize + lineRoom);
    std::size_t used = 0;
    ChunkState state = ChunkState::queued;
    // What reading it gave: its input lines and their references, its
    // output lines and their statements, one after the other.
    std::vector<ReadInput> inputs;
    std::vector<LineReference> references;
    std::vector<OutputReading> outputs;
    std::unique_ptr<char[]> statements;
    std::size_t statementsSize = 0, statementsUsed = 0;
  };

  // A record: its kind, its size in two bytes, its bytes and a zero byte.
  void put(Record kind, std::string_view bytes) {
    if (current_->used + 4 + bytes.size() > chunkSize) send();
    char* at = current_->bytes.get() + current_->used;
    at[0] = static_cast<char>(kind);
    at[1] = static_cast<char>(bytes.size() & 0xFF);
    at[2] = static_cast<char>(bytes.size() >> 8);
    std::memcpy(at + 3, bytes.data(), bytes.size());
    at[3 + bytes.size()] = '\0';
    current_->used += 4 + bytes.size();
  }
  // The room after the last record, in zeros: what the reader looks at
  // there decides nothing, but is known.
  void endChunk() { std::memset(current_->bytes.get() + current_->used, 0, lineRoom); }
  void send();  // hands the current chunk over and takes a free one
  void work();  // the check's thread
  // One step of the check, on either thread, with the lock held (released
  // while it works): the first chunk handed to the check once it is read,
  // or else a chunk read. False when there is neither to do.
  bool step(std::unique_lock<std::mutex>& lock, CheckReader& reader);
  void read(Chunk& chunk, CheckReader& reader);
  void check(const Chunk& chunk);
  void readHere(Chunk& chunk);  // without a thread: the errors kept as the thread keeps them

  CrunchCheck check_;  // one thread at a time, the chunks in order
  CheckReader workerReader_, mainReader_;
  std::array<Chunk, 8> chunks_;
  Chunk* current_;
  std::mutex mutex_;
  std::condition_variable wakeWorker_, wakeProducer_;
  std::deque<Chunk*> full_;   // in order, for the check
  std::vector<Chunk*> free_;  // for the passes
  bool checking_ = false;     // a chunk is with the check
  bool ending_ = false;       // no more chunks come
  bool stopped_ = false;      // the check has ended
  std::optional<CheckFailure> failure_;
  std::exception_ptr error_;
  std::thread worker_;  // not joinable when the passes read the chunks themselves
};

}  // namespace gronch
