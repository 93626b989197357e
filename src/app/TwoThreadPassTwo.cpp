#include "app/TwoThreadPassTwo.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "basictext/TerminationRequest.h"

namespace gronch {
namespace {

// A piece of one of a batch's two texts.
struct Span {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
  bool inOutput = false;  // in the text the rewriting thread writes
};

// One line as read, and what the rewriter reported and decided for it.
struct RewrittenLine {
  Span input;
  bool headerReported = false;
  bool scanReported = false;
  Span headerLine;   // the line as the header report gave it
  Span scannedLine;  // the line as the scan report gave it
  LineNumber headerNumber = 0;
  int headerPrefixLength = 0;
  int firstScanned = 0;
  int lastScanned = 0;
  // What the rewrite added to the counters.
  long blanksDeleted = 0;
  Number remarksDeleted = 0;
  // The disposition, its text in the output text.
  LineDisposition::Kind kind = LineDisposition::Kind::Drop;
  bool takesNothingBehind = false;
  Span text;
  LineNumber lineNumber = 0;
  int prefixLength = 0;
};

// About 32 KB of the input's lines: read by the calling thread, rewritten by
// the rewriting thread, then shown and written by the calling thread. The
// texts lie in two buffers, one for each thread to append to, kept from
// batch to batch.
struct Batch {
  static constexpr std::size_t inputBytes = 32 * 1024;
  static constexpr std::size_t lineCount = 1024;

  Batch() {
    input.reserve(inputBytes + maxLineLength);
    output.reserve(inputBytes + maxLineLength + lineCount);
    lines.reserve(lineCount);
  }
  bool full() const { return input.size() >= inputBytes || lines.size() >= lineCount; }
  static Span append(std::string& text, std::string_view s, bool inOutput) {
    const Span span{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(s.size()),
                    inOutput};
    text.append(s);
    return span;
  }
  std::string_view view(Span s) const {
    return std::string_view(s.inOutput ? output : input).substr(s.at, s.size);
  }
  void clear() {
    input.clear();
    output.clear();
    lines.clear();
    readFailure = nullptr;
    rewriteFailure = nullptr;
    linesRewritten = 0;
    inputEnded = false;
  }

  std::string input;
  std::string output;
  std::vector<RewrittenLine> lines;
  // After the lines: the read that failed, or the end of the input.
  std::exception_ptr readFailure;
  bool inputEnded = false;
  // The rewrite that failed (out of memory), after the lines rewritten.
  std::exception_ptr rewriteFailure;
  std::size_t linesRewritten = 0;
  int lastScanPosition = 0;  // after the batch's last line
};

// At most this many batches are between reading and showing at a time.
constexpr std::size_t batchesInFlight = 3;

// Waits until ready() holds, with lock held on entry and on return. The
// other thread is usually a moment away from making it hold, and waking a
// thread that sleeps can take far longer than that moment on a busy or
// virtual machine: when spin is set, a short spin comes first. A spin that
// runs out says that the other thread is held up (another program is busy on
// its processor), and waits long enough to sleep through: spin is cleared.
template <typename Ready>
void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, bool& spin,
               Ready ready) {
  if (ready()) return;
  if (spin) {
    lock.unlock();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (!ready()) {
      if (std::chrono::steady_clock::now() >= giveUp) {
        spin = false;
        break;
      }
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    lock.lock();
  }
  changed.wait(lock, ready);
}

// The two threads of the pass on processors of their own. Left to itself,
// the scheduler may keep the new thread on the processor of the thread that
// started it, and the two then take turns instead of working side by side.
// So the calling thread stays on the processor it is on until the pass is
// over, and the rewriting thread is given the others it may use.
class ProcessorSplit {
 public:
  ProcessorSplit() {
    const int current = sched_getcpu();
    if (current < 0 || pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_) != 0) return;
    if (!CPU_ISSET(current, &saved_) || CPU_COUNT(&saved_) < 2) return;
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(current, &here);
    if (pthread_setaffinity_np(pthread_self(), sizeof here, &here) != 0) return;
    others_ = saved_;
    CPU_CLR(current, &others_);
    split_ = true;
  }
  ~ProcessorSplit() {
    if (split_) pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
  }
  ProcessorSplit(const ProcessorSplit&) = delete;
  ProcessorSplit& operator=(const ProcessorSplit&) = delete;

  // Whether the threads have a processor each.
  bool split() const { return split_; }
  void moveToTheOthers(std::thread& thread) const {
    if (split_) pthread_setaffinity_np(thread.native_handle(), sizeof others_, &others_);
  }

 private:
  bool split_ = false;
  cpu_set_t saved_;
  cpu_set_t others_;
};

// Batches from one thread to the other, in order. The calling thread keeps
// no more than batchesInFlight batches out, so handing over never waits.
class Handover {
 public:
  explicit Handover(bool spin) : spin_(spin) {}

  void hand(std::unique_ptr<Batch> batch) {
    {
      std::lock_guard lock(mutex_);
      ring_[(first_ + count_) % ring_.size()] = std::move(batch);
      ++count_;
    }
    changed_.notify_one();
  }
  // The next batch; nothing once stopped.
  std::unique_ptr<Batch> take() {
    std::unique_lock lock(mutex_);
    waitUntil(lock, changed_, spin_, [&] { return count_ > 0 || stopped_; });
    if (stopped_) return nullptr;
    std::unique_ptr<Batch> b = std::move(ring_[first_]);
    first_ = (first_ + 1) % ring_.size();
    --count_;
    return b;
  }
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_one();
  }

 private:
  bool spin_;  // the taking thread's: whether its waits spin first
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<std::unique_ptr<Batch>, batchesInFlight> ring_;
  std::size_t first_ = 0;
  // Changed under the lock; read without it while spinning.
  std::atomic<std::size_t> count_{0};
  std::atomic<bool> stopped_{false};
};

// The observer of the rewriting thread's rewriter: records the reports that
// the calling thread's observer takes, into the line being rewritten.
class Recorder {
 public:
  explicit Recorder(const RewriteObserver& shown)
      : headers_(shown.lineHeader != nullptr), scans_(shown.scanned != nullptr) {}

  RewriteObserver observer() {
    RewriteObserver o;
    o.user = this;
    if (headers_) o.lineHeader = &onHeader;
    if (scans_) o.scanned = &onScanned;
    return o;
  }
  void start(Batch& batch, RewrittenLine& line) {
    batch_ = &batch;
    line_ = &line;
    input_ = batch.view(line.input);
  }
  void finish(const LineDisposition& d, long blanksBefore, Number remarksBefore,
              const RunCounters& after) {
    RewrittenLine& r = *line_;
    r.blanksDeleted = after.blanksDeleted - blanksBefore;
    r.remarksDeleted = after.remarksDeleted - remarksBefore;
    r.kind = d.kind;
    r.takesNothingBehind = d.takesNothingBehind;
    r.text = Batch::append(batch_->output, d.text, true);
    r.lineNumber = d.lineNumber;
    r.prefixLength = d.prefixLength;
  }

 private:
  // The line reported, as a rule the line as read: then it is not copied.
  Span spanOf(std::string_view line) {
    if (line.data() == input_.data() && line.size() == input_.size()) return line_->input;
    if (line.data() >= input_.data() && line.data() + line.size() <= input_.data() + input_.size())
      return Span{line_->input.at + static_cast<std::uint32_t>(line.data() - input_.data()),
                  static_cast<std::uint32_t>(line.size()), false};
    return Batch::append(batch_->output, line, true);
  }
  static void onHeader(void* user, std::string_view line, LineNumber lineNumber, int prefixLength,
                       const RunCounters&) {
    auto& self = *static_cast<Recorder*>(user);
    RewrittenLine& r = *self.line_;
    r.headerReported = true;
    r.headerLine = self.spanOf(line);
    r.headerNumber = lineNumber;
    r.headerPrefixLength = prefixLength;
  }
  static void onScanned(void* user, std::string_view line, int first, int last) {
    auto& self = *static_cast<Recorder*>(user);
    RewrittenLine& r = *self.line_;
    r.scanReported = true;
    r.scannedLine = self.spanOf(line);
    r.firstScanned = first;
    r.lastScanned = last;
  }

  bool headers_;
  bool scans_;
  Batch* batch_ = nullptr;
  RewrittenLine* line_ = nullptr;
  std::string_view input_;
};

// Rewrites the lines of each batch handed to it, on a thread of its own,
// with the calling thread's context and counters at the start of the pass.
class RewritingThread {
 public:
  RewritingThread(const RewriteContext& context, Handover& toRewrite, Handover& rewritten,
                  const ProcessorSplit& processors)
      : context_(context), counters_(context.counters), toRewrite_(toRewrite),
        rewritten_(rewritten), recorder_(context.observer) {
    // Termination signals go to the calling thread, which shows the screen
    // and acts on them. Crash signals stay open, so that a fault here still
    // runs their cleanup rather than ending the program with it undone.
    sigset_t blocked, saved;
    sigfillset(&blocked);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&blocked, sig);
    pthread_sigmask(SIG_SETMASK, &blocked, &saved);
    try {
      thread_ = std::thread([this] { run(); });
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &saved, nullptr);
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    processors.moveToTheOthers(thread_);
  }
  ~RewritingThread() {
    toRewrite_.stop();
    thread_.join();
  }
  RewritingThread(const RewritingThread&) = delete;
  RewritingThread& operator=(const RewritingThread&) = delete;

 private:
  void run() noexcept {
    LineRewriter rewriter(RewriteContext{context_.options, counters_, context_.references,
                                         context_.protect, recorder_.observer(),
                                         context_.linesAscend});
    while (std::unique_ptr<Batch> batch = toRewrite_.take()) {
      bool failed = false;
      try {
        rewriteLines(rewriter, *batch);
      } catch (...) {
        batch->rewriteFailure = std::current_exception();
        failed = true;
      }
      batch->lastScanPosition = rewriter.lastScanPosition();
      rewritten_.hand(std::move(batch));
      // The calling thread stops at the failure, before any later batch.
      if (failed) return;
    }
  }

  void rewriteLines(LineRewriter& rewriter, Batch& batch) {
    for (std::size_t i = 0; i < batch.lines.size(); ++i) {
      RewrittenLine& r = batch.lines[i];
      const long blanksBefore = counters_.blanksDeleted;
      const Number remarksBefore = counters_.remarksDeleted;
      recorder_.start(batch, r);
      const LineDisposition& d = rewriter.rewrite(batch.view(r.input));
      recorder_.finish(d, blanksBefore, remarksBefore, counters_);
      batch.linesRewritten = i + 1;
    }
  }

  const RewriteContext& context_;
  RunCounters counters_;
  Handover& toRewrite_;
  Handover& rewritten_;
  Recorder recorder_;
  std::thread thread_;
};

// Reads lines into batch until it is full or the input ends. A failure of
// the reading is kept in the batch, to be raised after its lines; a noted
// signal is left to the frames that show the lines read before it.
void readInto(Batch& batch, const LineSource& source) {
  termination::heldOff = true;
  struct HeldOffUntilReturn {
    ~HeldOffUntilReturn() { termination::heldOff = false; }
  } heldOffUntilReturn;
  try {
    while (!batch.full()) {
      if (source.atEnd()) {
        batch.inputEnded = true;
        return;
      }
      const std::string_view line = source.readLine();
      // Pass 1 let empty lines through only at the end, where they are skipped.
      if (line.empty()) continue;
      batch.lines.emplace_back().input = Batch::append(batch.input, line, false);
    }
  } catch (...) {
    batch.readFailure = std::current_exception();
  }
}

// The calls one thread makes for each line, in its order: the header with
// the counters before the line, the blanks, the scan, the remark, the
// combiner.
void replay(const Batch& batch, const RewriteObserver& shown, RunCounters& counters,
            LineCombiner& combiner, LineDisposition& d) {
  for (std::size_t i = 0; i < batch.linesRewritten; ++i) {
    const RewrittenLine& r = batch.lines[i];
    if (r.headerReported)
      shown.lineHeader(shown.user, batch.view(r.headerLine), r.headerNumber, r.headerPrefixLength,
                       counters);
    counters.blanksDeleted += r.blanksDeleted;
    if (r.scanReported) shown.scanned(shown.user, batch.view(r.scannedLine), r.firstScanned, r.lastScanned);
    counters.remarksDeleted += r.remarksDeleted;
    d.kind = r.kind;
    d.text = batch.view(r.text);  // valid while the combiner takes it
    d.lineNumber = r.lineNumber;
    d.prefixLength = r.prefixLength;
    d.takesNothingBehind = r.takesNothingBehind;
    combiner.accept(d);
  }
}

}  // namespace

int rewriteOnTwoThreads(const RewriteContext& context, LineCombiner& combiner,
                        const LineSource& source) {
  const ProcessorSplit processors;
  Handover toRewrite(processors.split()), rewritten(processors.split());
  std::vector<std::unique_ptr<Batch>> spare;
  LineDisposition d;
  int lastScanPosition = 0;
  // Stopped and joined on every way out, also when a write fails or a
  // signal is acted on here.
  RewritingThread rewriting(context, toRewrite, rewritten, processors);
  std::size_t inFlight = 0;
  bool readingOver = false;
  for (;;) {
    // Reading ahead while there is room, so that the rewriting thread always
    // has a batch in hand.
    while (!readingOver && inFlight < batchesInFlight) {
      std::unique_ptr<Batch> batch;
      if (spare.empty()) {
        batch = std::make_unique<Batch>();
      } else {
        batch = std::move(spare.back());
        spare.pop_back();
      }
      readInto(*batch, source);
      readingOver = batch->inputEnded || batch->readFailure;
      toRewrite.hand(std::move(batch));
      ++inFlight;
    }
    if (inFlight == 0) break;
    std::unique_ptr<Batch> batch = rewritten.take();
    --inFlight;
    replay(*batch, context.observer, context.counters, combiner, d);
    lastScanPosition = batch->lastScanPosition;
    // What failed comes after the lines before it.
    if (batch->rewriteFailure) std::rethrow_exception(batch->rewriteFailure);
    if (batch->readFailure) std::rethrow_exception(batch->readFailure);
    batch->clear();
    spare.push_back(std::move(batch));
  }
  return lastScanPosition;
}

}  // namespace gronch
