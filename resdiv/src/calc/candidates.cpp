#include "calc/candidates.h"

#include <sys/mman.h>

#include <string_view>

#include "arith/extended.h"
#include "process/run_errors.h"
#include "textio/channel.h"

namespace {

constexpr int kDecades = 5;

// The two messages differ by a letter; each names the operation that overfilled.
constexpr char kCombineOverflowMessage[] = "too much elements/cells";
constexpr char kAppendOverflowMessage[] = "too much elemnts/cells";

void TestCapacity(const Txset& set, const char* message) {
  if (set.count <= kMaxSetCount) return;
  WriteText(consoleOutput, message);
  WriteLine(consoleOutput);
  CheckIo();
  StopRun(kExitStop);
}

// "(" + inner + joint + outer + ")", built in place.
void StorePairName(const Tcell& a, std::string_view joint, const Tcell& b, std::string& name) {
  name.clear();
  name.reserve(a.name.size() + joint.size() + b.name.size() + 2);
  name += '(';
  name += a.name;
  name += joint;
  name += b.name;
  name += ')';
}

void StoreParallel(const Tcell& a, const Tcell& b, Tcell& cell) {
  const Extended one(1);
  cell.value = b.value > 0 ? StoreSingle(one / (one / Extended(a.value) + one / Extended(b.value)))
                           : 0.0f;
  cell.stressR = a.value < b.value ? a.value : b.value;  // the smaller member carries the most power
  cell.isSeries = 0;
  StorePairName(a, "||", b, cell.name);
}

void StoreSeries(const Tcell& a, const Tcell& b, Tcell& cell) {
  cell.value = StoreSingle(Extended(a.value) + Extended(b.value));
  cell.stressR = a.value < b.value ? b.value : a.value;  // the larger member carries the most power
  cell.isSeries = 1;
  StorePairName(a, "-", b, cell.name);
}

}  // namespace

// Faulting 185 fresh pages in one by one, as the cell constructors touch
// them, costs a third more than mapping them populated (the sets' part of
// the fixed costs that bench/whole_run's run without results times).
void* Txset::operator new(std::size_t size) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (block == MAP_FAILED) RunErrorExit(kErrHeapExhausted, CodeLocation(__builtin_return_address(0)));
  return block;
}

void Txset::operator delete(void* block, std::size_t size) noexcept { munmap(block, size); }

// Default-initialised: every value is written before it is read, and zeroing
// 740 KB would cost time for nothing.
std::unique_ptr<Txset> NewSet() { return std::unique_ptr<Txset>(new Txset); }

void AddBaseCell(Txset& set, int32_t v) {
  Tcell& cell = set.cells[set.count];
  cell.value = StoreSingle(Extended(v));  // exact: every value is below 2^24
  cell.stressR = cell.value;
  cell.isSeries = 1;
  cell.name = std::to_string(v);
  ++set.count;
}

void BuildBaseline(Txset& set) {
  set.count = 0;
  for (const int32_t mantissa : baseValues) {
    uint16_t decade = 1;
    for (int d = 0; d < kDecades; ++d) {
      AddBaseCell(set, mantissa * decade);
      decade = static_cast<uint16_t>(decade * 10);  // wraps after the last use; harmless
    }
  }
}

void CombinePairs(const Txset& source, uint8_t mode, Txset& dest) {
  dest.count = 0;
  for (Tcell& cell : dest.cells) {
    cell.value = 0;
    cell.name.clear();
  }
  if (mode != kParallelMode && mode != kSeriesMode) return;
  const int32_t n = source.count;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i; j < n; ++j) {
      const Tcell& outer = source.cells[i];
      const Tcell& inner = source.cells[j];  // named first
      Tcell& cell = dest.cells[dest.count];
      if (mode == kParallelMode) {
        StoreParallel(inner, outer, cell);
      } else {
        StoreSeries(inner, outer, cell);
      }
      ++dest.count;
      TestCapacity(dest, kCombineOverflowMessage);
    }
  }
}

void AppendSet(Txset& dest, const Txset& source) {
  const int32_t start = dest.count;
  const int32_t k = source.count;
  for (int32_t x = 0; x < k; ++x) {
    dest.cells[start + x] = source.cells[x];
    ++dest.count;
    TestCapacity(dest, kAppendOverflowMessage);
  }
}

PairScratch NewPairScratch() {
  PairScratch scratch;
  scratch.parallel = NewSet();
  scratch.series = NewSet();
  return scratch;
}

void DerivePairs(Txset& base, PairScratch scratch) {
  CombinePairs(base, kParallelMode, *scratch.parallel);
  CombinePairs(base, kSeriesMode, *scratch.series);
  // Parallel pairs are computed first but stored last.
  AppendSet(base, *scratch.series);
  AppendSet(base, *scratch.parallel);
}

int32_t PairPosition(int32_t i, int32_t j, int32_t n) { return i * n - i * (i - 1) / 2 + (j - i); }
