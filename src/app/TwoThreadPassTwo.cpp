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

// A piece of a batch's text.
struct Span {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

// What the rewriter reported and decided for one line.
struct RewrittenLine {
  bool headerReported = false;
  bool scanReported = false;
  Span line;         // the line as the header report gave it
  Span scannedLine;  // the line as the scan report gave it
  LineNumber headerNumber = 0;
  int headerPrefixLength = 0;
  int firstScanned = 0;
  int lastScanned = 0;
  // What the rewrite added to the counters.
  long blanksDeleted = 0;
  Number remarksDeleted = 0;
  // The disposition, its text in the batch.
  LineDisposition::Kind kind = LineDisposition::Kind::Drop;
  bool takesNothingBehind = false;
  Span text;
  LineNumber lineNumber = 0;
  int prefixLength = 0;
};

// About 64 KB of the input's lines, recorded one after the other; the texts
// in one buffer, so that a batch costs no allocation once it is reused.
struct Batch {
  static constexpr std::size_t textBytes = 64 * 1024;
  static constexpr std::size_t lineCount = 1024;

  Batch() {
    text.reserve(textBytes + 3 * (maxLineLength + 1));
    lines.reserve(lineCount);
  }
  bool full() const { return text.size() >= textBytes || lines.size() >= lineCount; }
  Span append(std::string_view s) {
    const Span span{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(s.size())};
    text.append(s);
    return span;
  }
  std::string_view view(Span s) const { return std::string_view(text).substr(s.at, s.size); }
  void clear() {
    text.clear();
    lines.clear();
  }

  std::string text;
  std::vector<RewrittenLine> lines;
};

// Waits until ready() holds, with lock held on entry and on return. The
// other thread is usually a moment away from making it hold, and waking a
// thread that sleeps can take far longer than that moment on a busy or
// virtual machine: when the threads have a processor each, a short spin
// comes first.
template <typename Ready>
void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, bool spin,
               Ready ready) {
  if (ready()) return;
  if (spin) {
    lock.unlock();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (!ready() && std::chrono::steady_clock::now() < giveUp) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    lock.lock();
  }
  changed.wait(lock, ready);
}

// Whether this process may run on more than one processor at a time.
bool hasTwoProcessors() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

// The batches from the reading thread to the calling thread, in order, at
// most a few in flight; used batches go back to be filled again.
class BatchQueue {
 public:
  static constexpr std::size_t capacity = 3;

  BatchQueue() : spin_(hasTwoProcessors()) { spare_.reserve(capacity + 2); }

  // Reading thread: a batch to fill.
  std::unique_ptr<Batch> emptyBatch() {
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        std::unique_ptr<Batch> b = std::move(spare_.back());
        spare_.pop_back();
        return b;
      }
    }
    return std::make_unique<Batch>();
  }
  // Reading thread: waits for room; false once the queue is stopped.
  bool hand(std::unique_ptr<Batch> batch) {
    {
      std::unique_lock lock(mutex_);
      waitUntil(lock, roomMade_, spin_, [&] { return count_ < capacity || stopped_; });
      if (stopped_) return false;
      ring_[(first_ + count_) % capacity] = std::move(batch);
      ++count_;
    }
    filled_.notify_one();
    return true;
  }
  // Reading thread, last: nothing more comes; failure is what ended it.
  void finish(std::exception_ptr failure, int lastScanPosition) noexcept {
    {
      std::lock_guard lock(mutex_);
      failure_ = std::move(failure);
      lastScanPosition_ = lastScanPosition;
      finished_ = true;
    }
    filled_.notify_one();
  }
  bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

  // Calling thread: the next batch, or nothing once the reading thread has
  // finished and every batch it handed over was taken.
  std::unique_ptr<Batch> take() {
    std::unique_ptr<Batch> b;
    {
      std::unique_lock lock(mutex_);
      waitUntil(lock, filled_, spin_, [&] { return count_ > 0 || finished_; });
      if (count_ == 0) return nullptr;
      b = std::move(ring_[first_]);
      first_ = (first_ + 1) % capacity;
      --count_;
    }
    roomMade_.notify_one();
    return b;
  }
  void giveBack(std::unique_ptr<Batch> batch) {
    batch->clear();
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(batch));
  }
  // Calling thread: the reading thread is to stop at its next line.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    roomMade_.notify_one();
  }
  // Calling thread, once take() gave nothing.
  const std::exception_ptr& failure() const { return failure_; }
  int lastScanPosition() const { return lastScanPosition_; }

 private:
  const bool spin_;
  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable roomMade_;
  std::array<std::unique_ptr<Batch>, capacity> ring_;
  std::size_t first_ = 0;
  // Changed under the lock; read without it while spinning.
  std::atomic<std::size_t> count_{0};
  std::atomic<bool> stopped_{false};
  std::atomic<bool> finished_{false};
  std::exception_ptr failure_;
  int lastScanPosition_ = 0;
  std::vector<std::unique_ptr<Batch>> spare_;
};

// The observer of the reading thread's rewriter: records the reports that
// the calling thread's observer takes, into the line being recorded.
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
  // The next line is recorded at the end of batch.
  void start(Batch& batch) {
    batch_ = &batch;
    line_ = &batch.lines.emplace_back();
  }
  void finish(const LineDisposition& d, long blanksBefore, Number remarksBefore,
              const RunCounters& after) {
    RewrittenLine& r = *line_;
    r.blanksDeleted = after.blanksDeleted - blanksBefore;
    r.remarksDeleted = after.remarksDeleted - remarksBefore;
    r.kind = d.kind;
    r.takesNothingBehind = d.takesNothingBehind;
    r.text = batch_->append(d.text);
    r.lineNumber = d.lineNumber;
    r.prefixLength = d.prefixLength;
    line_ = nullptr;
  }
  // A line whose rewrite failed (out of memory) is not handed on.
  void dropUnfinished() {
    if (line_) batch_->lines.pop_back();
    line_ = nullptr;
  }

 private:
  static void onHeader(void* user, std::string_view line, LineNumber lineNumber, int prefixLength,
                       const RunCounters&) {
    auto& self = *static_cast<Recorder*>(user);
    RewrittenLine& r = *self.line_;
    r.headerReported = true;
    r.line = self.batch_->append(line);
    self.headerLine_ = line;
    r.headerNumber = lineNumber;
    r.headerPrefixLength = prefixLength;
  }
  static void onScanned(void* user, std::string_view line, int first, int last) {
    auto& self = *static_cast<Recorder*>(user);
    RewrittenLine& r = *self.line_;
    r.scanReported = true;
    // The same line as the header's, as a rule: its text is kept once.
    const bool sameAsHeader = r.headerReported && line.data() == self.headerLine_.data() &&
                              line.size() == self.headerLine_.size();
    r.scannedLine = sameAsHeader ? r.line : self.batch_->append(line);
    r.firstScanned = first;
    r.lastScanned = last;
  }

  bool headers_;
  bool scans_;
  Batch* batch_ = nullptr;
  RewrittenLine* line_ = nullptr;
  std::string_view headerLine_;
};

// Reads and rewrites on a thread of its own, started with the calling
// thread's context and counters at the start of the pass.
class ReadingThread {
 public:
  ReadingThread(const RewriteContext& context, const LineSource& source, BatchQueue& queue)
      : context_(context), counters_(context.counters), source_(source), queue_(queue),
        recorder_(context.observer) {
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
  }
  ~ReadingThread() {
    queue_.stop();
    thread_.join();
  }
  ReadingThread(const ReadingThread&) = delete;
  ReadingThread& operator=(const ReadingThread&) = delete;

 private:
  void run() noexcept {
    // Its reads never wait for the user (pass 2 reads a regular file or
    // the bytes pass 1 kept): a noted signal is left to the calling thread.
    termination::actedOnHere = false;
    std::exception_ptr failure;
    int lastScanPosition = 0;
    try {
      lastScanPosition = readAndRewrite();
    } catch (...) {
      failure = std::current_exception();
    }
    queue_.finish(std::move(failure), lastScanPosition);
  }

  int readAndRewrite() {
    LineRewriter rewriter(RewriteContext{context_.options, counters_, context_.references,
                                         context_.protect, recorder_.observer(),
                                         context_.linesAscend});
    std::unique_ptr<Batch> batch = queue_.emptyBatch();
    try {
      while (!source_.atEnd()) {
        if (queue_.stopped()) return 0;
        const std::string_view line = source_.readLine();
        // Pass 1 let empty lines through only at the end, where they are skipped.
        if (line.empty()) continue;
        const long blanksBefore = counters_.blanksDeleted;
        const Number remarksBefore = counters_.remarksDeleted;
        recorder_.start(*batch);
        const LineDisposition& d = rewriter.rewrite(line);
        recorder_.finish(d, blanksBefore, remarksBefore, counters_);
        if (batch->full()) {
          if (!queue_.hand(std::move(batch))) return 0;
          batch = queue_.emptyBatch();
        }
      }
    } catch (...) {
      // The lines read before the failure are shown and written first.
      recorder_.dropUnfinished();
      if (batch && !batch->lines.empty()) queue_.hand(std::move(batch));
      throw;
    }
    if (!batch->lines.empty() && !queue_.hand(std::move(batch))) return 0;
    return rewriter.lastScanPosition();
  }

  const RewriteContext& context_;
  RunCounters counters_;
  const LineSource& source_;
  BatchQueue& queue_;
  Recorder recorder_;
  std::thread thread_;
};

// The calls one thread makes for each line, in its order: the header with
// the counters before the line, the blanks, the scan, the remark, the
// combiner.
void replay(const Batch& batch, const RewriteObserver& shown, RunCounters& counters,
            LineCombiner& combiner, LineDisposition& d) {
  for (const RewrittenLine& r : batch.lines) {
    if (r.headerReported)
      shown.lineHeader(shown.user, batch.view(r.line), r.headerNumber, r.headerPrefixLength, counters);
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
  BatchQueue queue;
  LineDisposition d;
  {
    // Stopped and joined on every way out, also when a write fails or a
    // signal is acted on here.
    ReadingThread reading(context, source, queue);
    while (std::unique_ptr<Batch> batch = queue.take()) {
      replay(*batch, context.observer, context.counters, combiner, d);
      queue.giveBack(std::move(batch));
    }
  }
  // What ended the reading thread comes after all the lines read before it.
  if (queue.failure()) std::rethrow_exception(queue.failure());
  return queue.lastScanPosition();
}

}  // namespace gronch
