// SPDX-License-Identifier: MIT
#include "app/CrunchProof.h"

#include <signal.h>

#include <pthread.h>

#include <cstring>
#include <system_error>
#include <utility>

#include "basictext/BasicText.h"
#include "passes/LoadedLineNumber.h"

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
  // when the question is answered N the next time: the set decides. A copy:
  // the check's thread asks while the passes order the run's own set.
  if (run.protect.protectsNone()) return {};
  ProtectSet protect = run.protect;
  protect.orderAscending();
  return [protect = std::move(protect)](std::string_view line) {
    // The line's number as the rewriter reads it, as the loader does.
    return protect.protectStep(loadedLineNumber(line).number) == Protection::Protected;
  };
}

std::string CrunchRefused::inPcCharacters(std::string text) {
  // « and » in UTF-8, as the check writes them, and in the PC's code page 437.
  for (const auto& [utf8, pc] : {std::pair<std::string_view, char>{"\xC2\xAB", '\xAE'}, {"\xC2\xBB", '\xAF'}})
    for (size_t at; (at = text.find(utf8)) != std::string::npos;) text.replace(at, utf8.size(), 1, pc);
  return text;
}

CrunchProof::CrunchProof(const RunState& run) : check_(rulesOf(run)) {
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

void CrunchProof::send() {
  if (!worker_.joinable()) {
    readHere(*current_);
    current_->used = 0;
    return;
  }
  std::unique_lock lock(mutex_);
  full_.push_back(current_);
  wakeWorker_.notify_one();
  wakeProducer_.wait(lock, [this] { return !free_.empty(); });
  current_ = free_.back();
  free_.pop_back();
  current_->used = 0;
}

void CrunchProof::prove() {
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
    full_.push_back(current_);
    ending_ = true;
    wakeWorker_.notify_one();
    wakeProducer_.wait(lock, [this] { return stopped_; });
    // The current chunk was handed over; the destructor needs none.
    current_ = nullptr;
  }
  if (error_) std::rethrow_exception(error_);
  if (failure_) throw CrunchRefused(*failure_);
}

void CrunchProof::readHere(const Chunk& chunk) {
  if (error_) return;
  try {
    read(chunk);
  } catch (...) {
    error_ = std::current_exception();
  }
}

void CrunchProof::read(const Chunk& chunk) {
  const char* p = chunk.bytes.get();
  const char* const end = p + chunk.used;
  while (p < end) {
    const auto kind = static_cast<Record>(p[0]);
    const std::size_t n = static_cast<unsigned char>(p[1]) | static_cast<std::size_t>(static_cast<unsigned char>(p[2])) << 8;
    const std::string_view bytes(p + 3, n);
    p += 3 + n;
    switch (kind) {
      case Record::input: check_.inputLine(bytes); break;
      case Record::again: check_.rereadInputLine(bytes); break;
      case Record::output: check_.outputLine(bytes); break;
      case Record::tokens: {
        TokenizedLine line;
        line.number = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                                  static_cast<unsigned char>(bytes[1]) << 8);
        line.load = static_cast<LineLoad>(bytes[2]);
        line.tokens.assign(bytes.substr(3));
        check_.outputTokens(line);
        break;
      }
    }
  }
}

void CrunchProof::work() {
  try {
    for (;;) {
      Chunk* chunk;
      {
        std::unique_lock lock(mutex_);
        wakeWorker_.wait(lock, [this] { return !full_.empty() || ending_; });
        if (full_.empty()) break;
        chunk = full_.front();
        full_.pop_front();
      }
      read(*chunk);
      {
        std::lock_guard lock(mutex_);
        free_.push_back(chunk);
      }
      wakeProducer_.notify_one();
    }
    failure_ = check_.finish();
  } catch (...) {
    error_ = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wakeProducer_.notify_all();
}

}  // namespace gronch
