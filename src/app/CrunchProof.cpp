// SPDX-License-Identifier: MIT
#include "app/CrunchProof.h"

#include <signal.h>

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "tokens/LineScanner.h"

namespace gronch {
namespace {

CheckRules rulesOf(const RunState& run) {
  CheckRules rules;
  rules.remarksMayGo = run.options.deleteRemarks();
  rules.isProtected = protectedLineTest(run);
  rules.inputComesTwice = true;
  return rules;
}

}  // namespace

std::function<bool(std::string_view line)> protectedLineTest(const RunState& run) {
  // Numbers accepted before a missing input file still protect their lines
  // when the question is answered N the next time: the set decides. The
  // test is made here from what the set holds, not with the set's own
  // lookup, so that a fault there cannot hide itself from the proof; and it
  // is a copy: the check's thread asks while the passes order the run's set.
  if (run.protect.protectsNone()) return {};
  const auto accepted = run.protect.acceptedNumbers();
  std::vector<LineNumber> numbers(accepted.begin(), accepted.end());
  std::sort(numbers.begin(), numbers.end());
  return [numbers = std::move(numbers), ranges = run.protect.ranges()](std::string_view line) {
    // The line's number as the check reads it, as the loader does.
    const LineNumber n = scanning::lineStartOf(line).number;
    return std::binary_search(numbers.begin(), numbers.end(), n) ||
           std::any_of(ranges.begin(), ranges.end(), [n](const auto& r) { return r.first <= n && n <= r.second; });
  };
}

std::string CrunchRefused::inPcCharacters(std::string text) {
  // « and » in UTF-8, as the check writes them, and in the PC's code page 437.
  for (const auto& [utf8, pc] : {std::pair<std::string_view, char>{"\xC2\xAB", '\xAE'}, {"\xC2\xBB", '\xAF'}})
    for (size_t at; (at = text.find(utf8)) != std::string::npos;) text.replace(at, utf8.size(), 1, pc);
  return text;
}

CrunchProof::CrunchProof(const RunState& run)
    : check_(rulesOf(run)), workerReader_(check_.rules()), mainReader_(check_.rules()) {
  current_ = &chunks_[0];
  for (size_t k = 1; k < chunks_.size(); ++k) free_.push_back(&chunks_[k]);
  // The check's thread takes no signals: they go to the main thread and
  // wake its waits.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  try {
    worker_ = std::thread([this] { work(); });
    pthread_setname_np(worker_.native_handle(), "gronch-proof");
  } catch (const std::system_error&) {
    // No thread: send() and prove() read the chunks here.
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

CrunchProof::~CrunchProof() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    full_.clear();  // unproven: nothing more to read
  }
  wakeWorker_.notify_one();
  worker_.join();
}

void CrunchProof::output(const TokenizedLine& line) {
  char bytes[3 + 4096];
  const std::size_t n = std::min(line.tokens.size(), sizeof bytes - 3);
  bytes[0] = static_cast<char>(line.number & 0xFF);
  bytes[1] = static_cast<char>(line.number >> 8);
  bytes[2] = static_cast<char>(line.load);
  std::memcpy(bytes + 3, line.tokens.data(), n);
  put(Record::tokens, std::string_view(bytes, 3 + n));
}

// The passes wait for a free chunk only while every other chunk is with the
// check; they read one themselves then, rather than wait.
void CrunchProof::send() {
  endChunk();
  if (!worker_.joinable()) {
    readHere(*current_);
    current_->used = 0;
    return;
  }
  std::unique_lock lock(mutex_);
  current_->state = ChunkState::queued;
  full_.push_back(current_);
  wakeWorker_.notify_one();
  while (free_.empty())
    if (!step(lock, mainReader_)) wakeProducer_.wait(lock);
  current_ = free_.back();
  free_.pop_back();
  current_->used = 0;
}

void CrunchProof::prove() {
  endChunk();
  if (!worker_.joinable()) {
    readHere(*current_);
    current_->used = 0;
    if (!error_) {
      try {
        failure_ = check_.finish();
      } catch (...) {
        error_ = std::current_exception();
      }
    }
  } else {
    std::unique_lock lock(mutex_);
    current_->state = ChunkState::queued;
    full_.push_back(current_);
    ending_ = true;
    wakeWorker_.notify_one();
    while (!stopped_)
      if (!step(lock, mainReader_)) wakeProducer_.wait(lock);
    // The current chunk was handed over; the destructor needs none.
    current_ = nullptr;
  }
  if (error_) std::rethrow_exception(error_);
  if (failure_) throw CrunchRefused(*failure_);
}

bool CrunchProof::step(std::unique_lock<std::mutex>& lock, CheckReader& reader) {
  std::exception_ptr error;
  if (!checking_ && !full_.empty() && full_.front()->state == ChunkState::read) {
    Chunk* chunk = full_.front();
    full_.pop_front();
    checking_ = true;
    if (!error_) {
      lock.unlock();
      try {
        check(*chunk);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
    }
    checking_ = false;
    free_.push_back(chunk);
    // A chunk is free for the passes, and the end may have come.
    wakeProducer_.notify_one();
  } else {
    const auto queued = std::find_if(full_.begin(), full_.end(),
                                     [](const Chunk* c) { return c->state == ChunkState::queued; });
    if (queued == full_.end()) return false;
    Chunk* chunk = *queued;
    chunk->state = ChunkState::reading;
    if (!error_) {
      lock.unlock();
      try {
        read(*chunk, reader);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
    }
    chunk->state = ChunkState::read;
  }
  if (error && !error_) error_ = error;
  // The check's thread may wait for a chunk read or checked here; the
  // passes wait only for a free chunk (or the end).
  wakeWorker_.notify_one();
  return true;
}

void CrunchProof::readHere(Chunk& chunk) {
  if (error_) return;
  try {
    read(chunk, mainReader_);
    check(chunk);
  } catch (...) {
    error_ = std::current_exception();
  }
}

namespace {

// The records of a chunk, one after the other: their kind and bytes.
template <class Each>
void forEachRecord(const char* p, std::size_t used, Each each) {
  const char* const end = p + used;
  while (p < end) {
    const std::size_t n = static_cast<unsigned char>(p[1]) | static_cast<std::size_t>(static_cast<unsigned char>(p[2])) << 8;
    each(p[0], std::string_view(p + 3, n));
    p += 4 + n;
  }
}

TokenizedLine tokenizedLineOf(std::string_view bytes) {
  TokenizedLine line;
  line.number = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                            static_cast<unsigned char>(bytes[1]) << 8);
  line.load = static_cast<LineLoad>(bytes[2]);
  line.tokens.assign(bytes.substr(3));
  return line;
}

}  // namespace

void CrunchProof::read(Chunk& chunk, CheckReader& reader) {
  chunk.inputs.clear();
  chunk.references.clear();
  chunk.outputs.clear();
  chunk.statementsUsed = 0;
  // Room for the statements of one more output line.
  const auto room = [&chunk] {
    if (chunk.statementsUsed + statementsBufferSize <= chunk.statementsSize) return;
    const std::size_t size = std::max(2 * chunk.statementsSize, chunkSize + statementsBufferSize);
    auto bigger = std::make_unique_for_overwrite<char[]>(size);
    if (chunk.statementsUsed > 0) std::memcpy(bigger.get(), chunk.statements.get(), chunk.statementsUsed);
    chunk.statements = std::move(bigger);
    chunk.statementsSize = size;
  };
  forEachRecord(chunk.bytes.get(), chunk.used, [&](char kind, std::string_view bytes) {
    switch (static_cast<Record>(kind)) {
      case Record::input: {
        const std::size_t before = chunk.references.size();
        const InputReading line = reader.input(bytes, chunk.references, TextRoom::roomAfter);
        chunk.inputs.push_back({line, static_cast<std::uint32_t>(chunk.references.size() - before)});
        break;
      }
      case Record::again: break;
      case Record::output:
        room();
        chunk.outputs.push_back(
            reader.output(bytes, chunk.statements.get() + chunk.statementsUsed, TextRoom::roomAfter));
        chunk.statementsUsed += chunk.outputs.back().length;
        break;
      case Record::tokens:
        room();
        chunk.outputs.push_back(reader.output(tokenizedLineOf(bytes), chunk.statements.get() + chunk.statementsUsed));
        chunk.statementsUsed += chunk.outputs.back().length;
        break;
    }
  });
}

void CrunchProof::check(const Chunk& chunk) {
  std::size_t input = 0, reference = 0, output = 0, statements = 0;
  forEachRecord(chunk.bytes.get(), chunk.used, [&](char kind, std::string_view bytes) {
    switch (static_cast<Record>(kind)) {
      case Record::input: {
        const ReadInput& r = chunk.inputs[input++];
        check_.input(r.line, chunk.references.data() + reference, r.references, bytes);
        reference += r.references;
        break;
      }
      case Record::again: check_.rereadInputLine(bytes, true); break;
      case Record::output:
      case Record::tokens: {
        const OutputReading& r = chunk.outputs[output++];
        const std::string_view found(chunk.statements.get() + statements, r.length);
        statements += r.length;
        if (static_cast<Record>(kind) == Record::output) check_.output(r, found, bytes, {});
        else check_.output(r, found, {}, bytes.substr(3));
        break;
      }
    }
  });
  check_.keepLentLines();  // the chunk is to be reused
}

void CrunchProof::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (step(lock, workerReader_)) continue;
    if (ending_ && full_.empty() && !checking_) break;
    wakeWorker_.wait(lock);
  }
  if (!error_) {
    lock.unlock();
    std::exception_ptr error;
    try {
      failure_ = check_.finish();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error) error_ = error;
  }
  stopped_ = true;
  wakeProducer_.notify_all();
}

}  // namespace gronch
