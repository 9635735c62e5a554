#include "scan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include "report_reader.h"

namespace {

// Whole lines of the report and where they stand in it.
struct Buffer {
  enum class End { kMore, kEnd, kUnended, kTooLong, kReadError };
  std::vector<char> data;
  size_t size = 0;        // whole lines, and an unended last line
  int64_t firstLine = 0;  // the report line number of the first line
  uint64_t lines = 0;
  End end = End::kMore;   // what follows the lines
  int readErrno = 0;
  size_t order = 0;       // 0 for the first buffer of the report
};

class BufferQueue {
 public:
  void Push(Buffer* b) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(b);
    }
    ready_.notify_one();
  }
  // The next buffer; nullptr once the queue is closed and empty.
  Buffer* Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
    if (queue_.empty()) return nullptr;
    Buffer* b = queue_.front();
    queue_.pop_front();
    return b;
  }
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Buffer*> queue_;
  bool closed_ = false;
};

// Counts LF bytes; lanes of byte counters that the compiler turns into vector
// compares, emptied before they can wrap.
uint64_t CountLineEnds(const char* p, size_t n) {
  constexpr size_t kLanes = 32;
  uint64_t total = 0;
  while (n >= kLanes) {
    size_t rounds = std::min(n / kLanes, size_t{255});
    unsigned char lanes[kLanes] = {};
    for (size_t r = 0; r < rounds; ++r, p += kLanes)
      for (size_t k = 0; k < kLanes; ++k) lanes[k] = static_cast<unsigned char>(lanes[k] + (p[k] == '\n'));
    for (unsigned char c : lanes) total += c;
    n -= rounds * kLanes;
  }
  for (; n > 0; --n) total += *p++ == '\n';
  return total;
}

int UsableCpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// The plot's sample: the drawn dividers on every stride-th result line, the
// stride being the least power of two that keeps at most capacity of them.
// points are (line index from 0, point), all those whose index is a multiple
// of floor, a power of two known to be at most the stride.
uint64_t StrideKeeping(const std::vector<std::pair<uint64_t, PlotPoint>>& points, size_t capacity, uint64_t floor) {
  uint64_t stride = floor;
  auto kept = [&] {
    return static_cast<size_t>(std::count_if(points.begin(), points.end(),
                                             [stride](const auto& p) { return p.first % stride == 0; }));
  };
  while (capacity > 0 && kept() > capacity) stride *= 2;
  return stride;
}

// What one evaluating thread keeps.
struct Worker {
  Worker(const ScanSettings& s, int64_t firstLine, std::shared_ptr<SharedNames> names)
      : top(s.top, s.by), all(s.circuit, s.by, firstLine, std::move(names)) {}
  TopList top;
  CompactList all;
  std::vector<std::pair<uint64_t, PlotPoint>> points;  // by line index
};

struct Failure {
  size_t order = std::numeric_limits<size_t>::max();  // of its buffer
  ScanOutcome::Failure kind = ScanOutcome::Failure::kNone;
  int64_t line = 0;
  std::string message;
  int readErrno = 0;
};

class Scan {
 public:
  Scan(const ScanSettings& settings, int64_t firstLine) : s_(settings), firstLine_(firstLine) {}

  void Evaluate(const Buffer& b, Worker& w) {
    const Circuit& circuit = s_.circuit;
    // Every plotted divider's line index is a multiple of the sample's final
    // stride, which is at least the shared floor.
    uint64_t floor = plotFloor_.load(std::memory_order_relaxed);
    const char* p = b.data.data();
    const char* end = p + b.size;
    int64_t line = b.firstLine;
    ResultLine row;
    std::string message;
    for (; p < end; ++line) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      size_t length = static_cast<size_t>((nl != nullptr ? nl : end) - p);
      if (length > kMaxLineBytes) return Fail(b, line, TooLong());
      if (nl == nullptr) return Fail(b, line, "truncated line: no line end");
      std::string_view text(p, length);
      p = nl + 1;
      if (!ParseResultLine(text, row, message)) return Fail(b, line, message);
      int parts = row.upper.parts + row.lower.parts;
      uint64_t index = Index(line);
      if (parts > s_.maxParts) continue;
      bool plotted = s_.plot && index % floor == 0;
      double errorKey = ErrorKey(LoadedOutput(circuit, row.upper.ohms, row.lower.ohms), circuit.vout);
      bool ranked = !w.top.Excludes(errorKey, parts);
      if (!plotted && !ranked) continue;
      // The full list keeps what leads the order; by the error or the parts
      // that is the error and the part count alone.
      if (s_.top == 0 && !plotted && (s_.by == SortKey::kError || s_.by == SortKey::kParts || s_.by == SortKey::kSize)) {
        RankKeys keys;
        keys.error = errorKey;
        keys.parts = parts;
        keys.line = line;
        if (!w.all.Add(keys, row.upperName, row.upper, row.lowerName, row.lower)) return FailTooMany(b);
        continue;
      }
      Figures figures = ComputeFigures(circuit, row.upper, row.lower);
      if (plotted) w.points.push_back({index, {figures.riOhms, figures.errorPct}});
      if (!ranked) continue;
      RankKeys keys = MakeKeys(figures, circuit.vout, line);
      if (s_.top == 0) {
        if (!w.all.Add(keys, row.upperName, row.upper, row.lowerName, row.lower)) return FailTooMany(b);
      } else if (w.top.Wants(keys)) {
        w.top.Offer(Ranked{keys, figures, LegNotation(row.upperName), LegNotation(row.lowerName)});
      }
    }
    if (b.end == Buffer::End::kTooLong) return Fail(b, line, TooLong());
    if (b.end == Buffer::End::kReadError) {
      Failure f;
      f.kind = ScanOutcome::Failure::kReadError;
      f.readErrno = b.readErrno;
      return Record(b, std::move(f));
    }
    if (s_.plot) KeepWithinCapacity(w.points);
  }

  // Whether a buffer can still matter: none after the first that failed.
  bool Wanted(const Buffer& b) const { return b.order <= failedOrder_.load(std::memory_order_relaxed); }
  bool Failed() const { return failedOrder_.load(std::memory_order_relaxed) != std::numeric_limits<size_t>::max(); }
  Failure TakeFailure() { return std::move(failure_); }
  uint64_t PlotFloor() const { return plotFloor_.load(std::memory_order_relaxed); }

 private:
  uint64_t Index(int64_t line) const { return static_cast<uint64_t>(line - firstLine_); }
  static std::string TooMany() {
    return "--top 0 lists at most " + std::to_string(CompactList::kMaxLines) + " lines of at most " +
           std::to_string(CompactList::kMaxNames) + " distinct leg names; give --top N";
  }
  static std::string TooLong() { return "line longer than " + std::to_string(kMaxLineBytes) + " bytes"; }
  void FailTooMany(const Buffer& b) {
    Failure f;
    f.kind = ScanOutcome::Failure::kTooMany;
    f.message = TooMany();
    Record(b, std::move(f));
  }
  void Fail(const Buffer& b, int64_t line, std::string message) {
    Failure f;
    f.kind = ScanOutcome::Failure::kBadLine;
    f.line = line;
    f.message = std::move(message);
    Record(b, std::move(f));
  }
  void Record(const Buffer& b, Failure f) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (b.order >= failure_.order) return;
    f.order = b.order;
    failure_ = std::move(f);
    failedOrder_.store(b.order, std::memory_order_relaxed);
  }

  // The final stride is the least power of two at which at most capacity of
  // the drawn dividers' line indices are its multiples.  More than capacity
  // in one worker's share at the floor proves it larger: the floor doubles.
  void KeepWithinCapacity(std::vector<std::pair<uint64_t, PlotPoint>>& points) {
    for (;;) {
      uint64_t floor = plotFloor_.load(std::memory_order_relaxed);
      std::erase_if(points, [floor](const auto& point) { return point.first % floor != 0; });
      if (points.size() <= s_.plotCapacity) return;
      plotFloor_.compare_exchange_strong(floor, 2 * floor, std::memory_order_relaxed);
    }
  }

  const ScanSettings& s_;
  int64_t firstLine_;
  std::atomic<uint64_t> plotFloor_{1};
  std::mutex mutex_;
  Failure failure_;
  std::atomic<size_t> failedOrder_{std::numeric_limits<size_t>::max()};
};

}  // namespace

ScanOutcome ScanResultLines(int fd, std::string_view begun, bool ended, int64_t firstLine,
                            const ScanSettings& settings) {
  int threads = settings.threads > 0 ? settings.threads : std::min(8, UsableCpus());
  size_t capacity = std::max({settings.bufferBytes, 2 * (kMaxLineBytes + 1), begun.size() + 1});
  std::vector<Buffer> buffers(2 * static_cast<size_t>(threads) + 2);
  BufferQueue free;
  BufferQueue filled;
  for (Buffer& b : buffers) {
    b.data.assign(capacity + 1, '\0');
    free.Push(&b);
  }
  Scan scan(settings, firstLine);
  std::vector<Worker> workers;
  workers.reserve(static_cast<size_t>(threads));
  auto names = std::make_shared<SharedNames>();
  for (int i = 0; i < threads; ++i) workers.emplace_back(settings, firstLine, names);
  // The first failure of an evaluating thread (memory, mostly), raised again
  // once every thread has ended; the buffers keep flowing back meanwhile, so
  // that the reading thread never waits for one.
  std::mutex failedMutex;
  std::exception_ptr failed;
  auto guarded = [&](auto&& step) {
    try {
      step();
    } catch (...) {
      std::lock_guard<std::mutex> lock(failedMutex);
      if (!failed) failed = std::current_exception();
    }
  };
  auto evaluate = [&](Buffer* b, Worker& w) {
    if (scan.Wanted(*b)) guarded([&] { scan.Evaluate(*b, w); });
    free.Push(b);
  };
  // A thread that cannot start (a process limit, no address space for its
  // stack) leaves the buffers to the others; with none, this thread
  // evaluates each buffer right after reading it.
  std::vector<std::thread> pool;
  for (Worker& w : workers) {
    try {
      pool.emplace_back([&w, &filled, &evaluate] {
        while (Buffer* b = filled.Pop()) evaluate(b, w);
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  const bool alone = pool.empty();

  // Step 1: this thread reads; a partial last line moves to the next buffer.
  std::string carry(begun);
  bool eof = ended;
  int64_t nextLine = firstLine;
  for (size_t order = 0; !scan.Failed(); ++order) {
    Buffer* b = free.Pop();
    char* data = b->data.data();
    std::memcpy(data, carry.data(), carry.size());
    size_t size = carry.size();
    int readErrno = 0;
    while (!eof && size < capacity) {
      ssize_t got = read(fd, data + size, capacity - size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        readErrno = errno;
        break;
      }
      if (got == 0) eof = true;
      size += static_cast<size_t>(got);
    }
    const void* lastEnd = size > 0 ? memrchr(data, '\n', size) : nullptr;
    size_t whole = lastEnd != nullptr ? static_cast<size_t>(static_cast<const char*>(lastEnd) - data) + 1 : 0;
    size_t tail = size - whole;
    b->size = whole;
    b->readErrno = readErrno;
    if (tail > kMaxLineBytes) {
      b->end = Buffer::End::kTooLong;
    } else if (readErrno != 0) {
      b->end = Buffer::End::kReadError;
    } else if (eof) {
      b->end = tail > 0 ? Buffer::End::kUnended : Buffer::End::kEnd;
      b->size = size;
    } else {
      b->end = Buffer::End::kMore;
      carry.assign(data + whole, tail);
    }
    data[b->size] = '\0';
    b->lines = CountLineEnds(data, whole) + (b->end == Buffer::End::kUnended ? 1 : 0);
    b->firstLine = nextLine;
    b->order = order;
    nextLine += static_cast<int64_t>(b->lines);
    Buffer::End bufferEnd = b->end;
    if (alone) {
      evaluate(b, workers.front());
    } else {
      filled.Push(b);
    }
    if (bufferEnd != Buffer::End::kMore) break;
  }
  filled.Close();
  for (std::thread& t : pool) t.join();
  if (failed) std::rethrow_exception(failed);
  // The full lists are sorted once every name is in, one thread to a list
  // where threads start.
  if (settings.top == 0 && !scan.Failed()) {
    std::vector<std::thread> sorting;
    size_t started = 1;
    for (; started < workers.size(); ++started) {
      try {
        sorting.emplace_back([&guarded, &w = workers[started]] { guarded([&] { w.all.Sort(); }); });
      } catch (const std::system_error&) {
        break;
      }
    }
    guarded([&] { workers.front().all.Sort(); });
    for (size_t i = started; i < workers.size(); ++i) guarded([&] { workers[i].all.Sort(); });
    for (std::thread& t : sorting) t.join();
    if (failed) std::rethrow_exception(failed);
  }

  // Step 2: the first failure in the report, or the merged lists and sample.
  ScanOutcome outcome;
  Failure failure = scan.TakeFailure();
  if (failure.kind != ScanOutcome::Failure::kNone) {
    outcome.failure = failure.kind;
    outcome.line = failure.line;
    outcome.message = std::move(failure.message);
    outcome.readErrno = failure.readErrno;
    return outcome;
  }
  uint64_t seen = static_cast<uint64_t>(nextLine - firstLine);
  outcome.dividers = seen;
  if (settings.plot) {
    std::vector<std::pair<uint64_t, PlotPoint>> points;
    for (Worker& w : workers) points.insert(points.end(), w.points.begin(), w.points.end());
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    uint64_t stride = StrideKeeping(points, settings.plotCapacity, scan.PlotFloor());
    std::vector<PlotPoint> kept;
    for (const auto& [index, point] : points)
      if (index % stride == 0) kept.push_back(point);
    outcome.sample = PlotSample(settings.plotCapacity, seen, stride, std::move(kept));
  }
  if (settings.top == 0) {
    std::vector<CompactList> lists;
    for (Worker& w : workers) lists.push_back(std::move(w.all));
    outcome.listed = ListedRows(std::move(lists));
  } else {
    std::vector<Ranked> rows;
    for (Worker& w : workers) {
      std::vector<Ranked> part = w.top.Take();
      std::move(part.begin(), part.end(), std::back_inserter(rows));
    }
    std::sort(rows.begin(), rows.end(),
              [&settings](const Ranked& a, const Ranked& b) { return RanksBefore(a.keys, b.keys, settings.by); });
    if (rows.size() > settings.top) rows.resize(settings.top);
    outcome.listed = ListedRows(std::move(rows));
  }
  return outcome;
}
