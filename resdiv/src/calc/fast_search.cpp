#include "calc/fast_search.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "arith/extended.h"
#include "calc/pruning.h"
#include "calc/report.h"

namespace {

// Step 1 of the search: the rows are cut into blocks of consecutive rows, and
// each block is streamed by the one thread that computes it (a worker, or
// the writer while it has nothing to write) to the writer through a slot's
// fixed ring of bytes.  A window of slots holds the blocks after the last
// one written, so the rows ahead are bounded by the window and their bytes by
// the rings, whatever the rows hold (every pair of a row may be accepted):
// everything is allocated before the search starts, nothing during it.

// Pruned and uniform rows are cheap and mostly empty; exhaustive rows are costly.
constexpr int32_t kPrunedRowsPerBlock = 64;
constexpr int32_t kExhaustiveRowsPerBlock = 8;
constexpr int32_t kBlocksAheadPerThread = 2;
constexpr unsigned kMaxWorkers = 8;
constexpr size_t kWorkerStackBytes = 256 * 1024;
// The rings share at most 4.5 MB, each a power of two from 256 KB to 1 MB:
// four of 1 MB on two cores, eighteen of 256 KB on nine or more.  The 1 GB
// report of Vout = Vin keeps every ring full; a ring of 64 KB was measurably
// slower there, and on two cores one of 1 MB leaves the writer with nothing
// to write a fraction as often as one of 256 KB, while its worker is away.
constexpr uint64_t kRingBudget = 4608 * 1024;
constexpr uint64_t kMinRingBytes = 256 * 1024;
constexpr uint64_t kMaxRingBytes = 1024 * 1024;
// A producer publishes its records, and the writer hands back their room, at
// least this often: each hand-back may wake a waiting producer.
constexpr uint64_t kPublishBytes = 8 * 1024;
constexpr uint64_t kReleaseBytes = 32 * 1024;
// A pruned row that raises a flag falls back to every pair in extended precision.
const PairFilter kNoFilter;

// A record: this header, then the bytes its lengths count.
enum class RecordKind : uint8_t { kProgress, kPair, kTrap, kBlockEnd };
// A pair's bytes are its whole result line, assembled (ResultLineOf), so
// that the writer copies them in one piece.
struct RecordHeader {
  int32_t index;       // progress: the upper index; pair, trap: the lower index
  uint32_t textBytes;  // the bytes after the header
  RecordKind kind;
  uint8_t lengths[4];  // progress: its number's in [0]; pair: its four numbers'
};

uint64_t RecordSize(const RecordHeader& h) { return sizeof h + h.textBytes; }

struct Slot {
  std::unique_ptr<uint8_t[]> ring;
  std::atomic<uint64_t> produced{0};    // bytes published, counted from the run's start
  std::atomic<uint64_t> consumed{0};    // bytes the writer is done with
  std::atomic<uint32_t> roomSignal{0};  // bumped when consumed reaches roomWanted, or the search stops
  // The consumed count a worker waiting for room waits for: a quarter of the
  // ring free at least, so that it is woken, a system call of the writer's,
  // once per quarter ring and not at every hand-back.
  std::atomic<uint64_t> roomWanted{0};
  // Under the pipeline's mutex:
  int32_t block = -1;        // the block the slot holds; -1: none
  bool claimable = false;    // nobody computes it, and it is not complete
  int32_t resumeRow = 0;     // where its next producer goes on
  int32_t resumeLower = -1;  // -1: the row's progress line is due first
};

struct RowPipeline {
  const Parameters* parameters = nullptr;
  const Txset* set = nullptr;
  TextChannel* console = nullptr;
  Report* report = nullptr;
  PrunedSearch pruned;  // an empty value order: exhaustive or uniform rows
  PairFilter filter;    // the exhaustive rows' first look
  bool uniform = false;
  // A record starts only where this much is left before the ring's end, so
  // none is ever split; producer and writer skip the same tails.
  uint64_t maxRecord = 0;
  int32_t rowsPerBlock = kExhaustiveRowsPerBlock;
  int32_t blockCount = 0;
  int32_t window = 0;
  uint64_t ringBytes = kMinRingBytes;  // each slot's, a power of two
  std::unique_ptr<Slot[]> slots;
  // Room for a row's accepted pairs: the writer's first, then each worker's.
  std::unique_ptr<AcceptedPair[]> scratch;
  std::mutex mutex;
  std::condition_variable workAvailable;
  int32_t firstUnwritten = 0;           // the block the writer writes
  int32_t lastNeededBlock = INT32_MAX;  // no block after a trapping row is needed
  std::atomic<bool> stop{false};
  // The descriptors the writer writes on, taken before any worker starts.
  int writerHandles[2] = {-1, -1};
};

uint64_t TailToSkip(const RowPipeline& pipe, uint64_t at) {
  const uint64_t left = pipe.ringBytes - (at & (pipe.ringBytes - 1));
  return left < pipe.maxRecord ? left : 0;
}

Slot& SlotOf(RowPipeline& pipe, int32_t block) { return pipe.slots[static_cast<size_t>(block % pipe.window)]; }

void AssignBlock(RowPipeline& pipe, Slot& slot, int32_t block) {
  slot.block = block < pipe.blockCount ? block : -1;
  slot.claimable = slot.block >= 0;
  slot.resumeRow = block * pipe.rowsPerBlock;
  slot.resumeLower = -1;
}

bool ProbeLetsClaim(int32_t block, bool writer) {
  const PipelineProbe* probe = pipelineProbe;
  return probe == nullptr || probe->mayClaim == nullptr || probe->mayClaim(probe->context, block, writer);
}

// The first claimable block from `from` on within the window, now claimed,
// or nullptr; pipe.mutex held.
Slot* ClaimBlock(RowPipeline& pipe, int32_t from, bool writer) {
  const int32_t last = std::min({pipe.firstUnwritten + pipe.window - 1, pipe.blockCount - 1, pipe.lastNeededBlock});
  for (int32_t block = from; block <= last; ++block) {
    Slot& slot = SlotOf(pipe, block);
    // The writer leaves a ring at least half full: the row it would compute
    // there first would soon stop for room, and be computed again.
    if (writer && slot.produced.load(std::memory_order_relaxed) - slot.consumed.load(std::memory_order_relaxed) >
                      pipe.ringBytes / 2)
      continue;
    if (slot.block == block && slot.claimable && ProbeLetsClaim(block, writer)) {
      slot.claimable = false;
      return &slot;
    }
  }
  return nullptr;
}

// Step 2: the producer side of a slot.
struct Producer {
  RowPipeline& pipe;
  Slot& slot;
  AcceptedPair* scratch;  // room for a whole row's accepted pairs
  bool waitsForRoom;      // a worker waits for the writer; the writer pauses the block instead
  uint64_t at;
  uint64_t published;
  int32_t row = -1;  // the row whose records it puts; past the block for its end
  // The writer computing a block ahead: the block it waits for, and how much
  // of it was published when it ran dry.  Null for a worker and for the
  // writer's own block.
  const Slot* awaited = nullptr;
  uint64_t awaitedSeen = 0;
};

// Whether the writer, computing ahead, has bytes of the block it waits for to
// write again: writing is what the run waits for, so it stops at the next
// row and leaves the rest of its block to whoever claims it next.
bool AwaitedHasBytes(const Producer& p) {
  return p.awaited != nullptr && p.awaited->produced.load(std::memory_order_acquire) != p.awaitedSeen;
}

void Publish(Producer& p) {
  p.published = p.at;
  p.slot.produced.store(p.at, std::memory_order_release);
  p.slot.produced.notify_one();
}

// Room for a record of `size` bytes, or nullptr: the ring is full and the
// producer is the writer, or the search has stopped.
uint8_t* Reserve(Producer& p, uint64_t size) {
  const uint64_t ringBytes = p.pipe.ringBytes;
  const uint64_t skip = TailToSkip(p.pipe, p.at);
  for (;;) {
    const uint32_t signal = p.slot.roomSignal.load(std::memory_order_acquire);
    const uint64_t used = p.at - p.slot.consumed.load(std::memory_order_acquire);
    if (ringBytes - used >= skip + size) break;
    Publish(p);
    if (!p.waitsForRoom || p.pipe.stop.load(std::memory_order_relaxed)) return nullptr;
    if (const PipelineProbe* probe = pipelineProbe; probe != nullptr && probe->waitsForRoom != nullptr)
      probe->waitsForRoom(probe->context, p.slot.block);
    // Never 0 nor beyond at: the ring is short of skip + size free bytes.
    const uint64_t wanted = p.at + std::max(skip + size, ringBytes / 4) - ringBytes;
    // Stored before consumed is read again, as Release stores consumed before
    // it reads roomWanted: one of the two sees the other's store.
    p.slot.roomWanted.store(wanted, std::memory_order_seq_cst);
    if (p.slot.consumed.load(std::memory_order_seq_cst) >= wanted) continue;
    p.slot.roomSignal.wait(signal, std::memory_order_acquire);
  }
  p.at += skip;
  return p.slot.ring.get() + (p.at & (ringBytes - 1));
}

static_assert(static_cast<int>(PipelineProbe::Record::kProgress) == static_cast<int>(RecordKind::kProgress) &&
              static_cast<int>(PipelineProbe::Record::kPair) == static_cast<int>(RecordKind::kPair) &&
              static_cast<int>(PipelineProbe::Record::kTrap) == static_cast<int>(RecordKind::kTrap) &&
              static_cast<int>(PipelineProbe::Record::kBlockEnd) == static_cast<int>(RecordKind::kBlockEnd));

// Whether the probe has the writer find its ring full before this record.
bool ProbeFillsRing(const Producer& p, RecordKind kind, int32_t index) {
  const PipelineProbe& probe = *pipelineProbe;
  if (p.waitsForRoom || probe.ringFullAt == nullptr) return false;
  const int32_t lower = kind == RecordKind::kPair || kind == RecordKind::kTrap ? index : -1;
  return probe.ringFullAt(probe.context, static_cast<PipelineProbe::Record>(kind), p.row, lower);
}

// The record's bytes are the texts one after another; lengths, if given,
// are the header's.
bool PutRecord(Producer& p, RecordKind kind, int32_t index, const std::string_view* texts, size_t count,
               const std::string_view* lengths = nullptr, size_t lengthCount = 0) {
  if (pipelineProbe != nullptr && ProbeFillsRing(p, kind, index)) [[unlikely]] {
    Publish(p);
    return false;
  }
  RecordHeader h{index, 0, kind, {}};
  for (size_t k = 0; k < count; ++k) h.textBytes += static_cast<uint32_t>(texts[k].size());
  for (size_t k = 0; k < lengthCount; ++k) h.lengths[k] = static_cast<uint8_t>(lengths[k].size());
  const uint64_t size = RecordSize(h);
  uint8_t* out = Reserve(p, size);
  if (out == nullptr) return false;
  std::memcpy(out, &h, sizeof h);
  out += sizeof h;
  for (size_t k = 0; k < count; ++k) {
    std::memcpy(out, texts[k].data(), texts[k].size());
    out += texts[k].size();
  }
  p.at += size;
  if (p.at - p.published >= kPublishBytes) Publish(p);
  return true;
}

bool PutProgress(Producer& p, int32_t u) {
  const RealText number = ProgressNumber(u, p.pipe.set->count);
  const std::string_view text = number.view();
  return PutRecord(p, RecordKind::kProgress, u, &text, 1, &text, 1);
}

bool PutPair(Producer& p, int32_t lower, const PairQuantities& q) {
  const ResultNumbers rendered = FormatResultNumbers(q.Vo, q.Voload, q.Id, q.Ri);
  const std::string_view numbers[4] = {rendered.text[0].view(), rendered.text[1].view(), rendered.text[2].view(),
                                       rendered.text[3].view()};
  const ResultLinePieces pieces = ResultLineOf(*p.pipe.set, p.row, lower, numbers);
  return PutRecord(p, RecordKind::kPair, lower, pieces.data(), pieces.size(), numbers, 4);
}

// Row u's pairs from lower index `from` on.
RowStop EmitRow(Producer& p, int32_t u, int32_t from) {
  const Parameters& parameters = *p.pipe.parameters;
  const Txset& set = *p.pipe.set;
  const PairSink emit{&p, [](void* producer, int32_t l, const PairQuantities& q) {
                        return PutPair(*static_cast<Producer*>(producer), l, q);
                      }};
  if (p.pipe.uniform) return StreamUniformRow(parameters, set, u, from, emit);
  if (p.pipe.pruned.byValue.cells.empty()) return StreamExhaustiveRow(p.pipe.filter, parameters, set, u, from, emit);
  size_t count = 0;
  const unsigned flags = PrunedRowPairs(parameters, set, p.pipe.pruned, u, p.scratch, count);
  if (flags != 0) return StreamExhaustiveRow(kNoFilter, parameters, set, u, from, emit);
  for (size_t i = 0; i < count; ++i) {
    const AcceptedPair& a = p.scratch[i];
    if (a.lower >= from && !PutPair(p, a.lower, a.q)) return {RowStop::kPaused, a.lower, 0};
  }
  return {};
}

void Pause(Producer& p, int32_t row, int32_t lower) {
  Publish(p);
  {
    std::lock_guard lock(p.pipe.mutex);
    p.slot.resumeRow = row;
    p.slot.resumeLower = lower;
    p.slot.claimable = true;
  }
  p.pipe.workAvailable.notify_one();
}

// Computes a claimed block from where it stands, in the masked environment,
// until it is complete, ends at a trapping row, or pauses.
void Produce(RowPipeline& pipe, Slot& slot, AcceptedPair* scratch, bool waitsForRoom, const Slot* awaited = nullptr,
             uint64_t awaitedSeen = 0) {
  const uint64_t at = slot.produced.load(std::memory_order_acquire);
  Producer p{pipe, slot, scratch, waitsForRoom, at, at};
  if (awaited != &slot) {
    p.awaited = awaited;
    p.awaitedSeen = awaitedSeen;
  }
  const int32_t end = std::min(pipe.set->count, (slot.block + 1) * pipe.rowsPerBlock);
  int32_t from = slot.resumeLower;
  for (int32_t u = slot.resumeRow; u < end; ++u, from = -1) {
    p.row = u;
    // One row at least per turn, so that every turn makes progress.
    if (u != slot.resumeRow && AwaitedHasBytes(p)) return Pause(p, u, -1);
    if (from < 0) {
      if (!PutProgress(p, u)) return Pause(p, u, -1);
      from = 0;
    }
    const RowStop stop = EmitRow(p, u, from);
    if (stop.how == RowStop::kPaused) return Pause(p, u, stop.lower);
    if (stop.how == RowStop::kTrap) {
      if (!PutRecord(p, RecordKind::kTrap, stop.lower, nullptr, 0)) return Pause(p, u, stop.lower);
      std::lock_guard lock(pipe.mutex);
      pipe.lastNeededBlock = std::min(pipe.lastNeededBlock, slot.block);
      return Publish(p);
    }
  }
  p.row = end;
  if (!PutRecord(p, RecordKind::kBlockEnd, 0, nullptr, 0)) return Pause(p, end, -1);
  Publish(p);
}

struct WorkerStart {
  RowPipeline* pipe;
  AcceptedPair* scratch;
};

// A worker writes nothing: it takes a descriptor table of its own, without
// the writer's descriptors, so that the writer alone uses the process's table
// and the files it writes.  The kernel then skips, at each of the writer's
// write calls, the reference count and position lock that a table or a file
// shared between threads takes.  Should it fail, the worker shares as before.
void LeaveDescriptorsToWriter(const RowPipeline& pipe) {
  if (unshare(CLONE_FILES) != 0) return;
  for (const int fd : pipe.writerHandles)
    if (fd >= 0) close(fd);
}

void* RunWorker(void* start) {
  RowPipeline& pipe = *static_cast<WorkerStart*>(start)->pipe;
  AcceptedPair* scratch = static_cast<WorkerStart*>(start)->scratch;
  LeaveDescriptorsToWriter(pipe);
  const FloatModeScope masked(FloatMode::kMasked);
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(pipe.mutex);
      pipe.workAvailable.wait(lock, [&] { return pipe.stop || (slot = ClaimBlock(pipe, pipe.firstUnwritten, false)); });
      if (pipe.stop) return nullptr;
    }
    Produce(pipe, *slot, scratch, true);
  }
}

void StopWorkers(RowPipeline& pipe) {
  {
    std::lock_guard lock(pipe.mutex);
    pipe.stop = true;
  }
  pipe.workAvailable.notify_all();
  for (int32_t k = 0; k < pipe.window; ++k) {
    pipe.slots[static_cast<size_t>(k)].roomSignal.fetch_add(1, std::memory_order_release);
    pipe.slots[static_cast<size_t>(k)].roomSignal.notify_all();
  }
}

// Step 3: the writer side.
void Release(Slot& slot, uint64_t at) {
  slot.consumed.store(at, std::memory_order_seq_cst);
  if (at < slot.roomWanted.load(std::memory_order_seq_cst)) return;
  slot.roomSignal.fetch_add(1, std::memory_order_release);
  slot.roomSignal.notify_one();
}

enum class Written : uint8_t { kMore, kBlockDone, kSearchDone };

// Writes the slot's records from `at` up to `upTo`; u is the row being written.
Written WriteRecords(RowPipeline& pipe, Slot& slot, uint64_t& at, int32_t& u, uint64_t upTo) {
  uint64_t released = at;
  while (at < upTo) {
    if (const uint64_t skip = TailToSkip(pipe, at); skip > 0) {
      at += skip;
      continue;
    }
    const uint8_t* record = slot.ring.get() + (at & (pipe.ringBytes - 1));
    RecordHeader h;
    std::memcpy(&h, record, sizeof h);
    const char* text = reinterpret_cast<const char*>(record + sizeof h);
    at += RecordSize(h);
    switch (h.kind) {
      case RecordKind::kProgress:
        u = h.index;
        WriteFormattedProgressLine(*pipe.console, {text, h.lengths[0]});
        break;
      case RecordKind::kPair:
        WriteAssembledResultLine(*pipe.report, u, h.index, {text, h.textBytes}, h.lengths);
        break;
      case RecordKind::kTrap:
        // The flagged pair again, with traps live: the run ends there.
        // Should it not trap after all, the reference finishes the search.
        StopWorkers(pipe);
        SearchFrom(*pipe.parameters, *pipe.set, {*pipe.console, *pipe.report}, u, h.index);
        return Written::kSearchDone;
      case RecordKind::kBlockEnd:
        Release(slot, at);
        return Written::kBlockDone;
    }
    if (at - released >= kReleaseBytes) {
      Release(slot, at);
      released = at;
    }
  }
  if (at != released) Release(slot, at);
  return Written::kMore;
}

// With nothing to write, the writer computes a block itself: the one it
// waits for if nobody does, else one ahead.  False when there is none.
// A block ahead is computed only until the awaited one has bytes beyond seen.
bool ComputeABlock(RowPipeline& pipe, int32_t block, uint64_t seen, AcceptedPair* scratch) {
  Slot* slot = nullptr;
  {
    std::lock_guard lock(pipe.mutex);
    slot = ClaimBlock(pipe, block, true);
  }
  if (slot == nullptr) return false;
  const FloatModeScope masked(FloatMode::kMasked);
  Produce(pipe, *slot, scratch, false, &SlotOf(pipe, block), seen);
  return true;
}

void WriteBlocks(RowPipeline& pipe, AcceptedPair* scratch) {
  int32_t u = 0;
  for (int32_t block = 0; block < pipe.blockCount; ++block) {
    if (const PipelineProbe* probe = pipelineProbe; probe != nullptr && probe->beforeWriting != nullptr)
      probe->beforeWriting(probe->context, block);
    Slot& slot = SlotOf(pipe, block);
    uint64_t at = slot.consumed.load(std::memory_order_relaxed);
    for (;;) {
      const uint64_t seen = slot.produced.load(std::memory_order_acquire);
      const Written written = WriteRecords(pipe, slot, at, u, seen);
      if (written == Written::kSearchDone) return;
      if (written == Written::kBlockDone) break;
      if (!ComputeABlock(pipe, block, seen, scratch)) slot.produced.wait(seen, std::memory_order_acquire);
    }
    {
      std::lock_guard lock(pipe.mutex);
      AssignBlock(pipe, slot, block + pipe.window);
      pipe.firstUnwritten = block + 1;
    }
    pipe.workAvailable.notify_one();
  }
}

// The cores this process may run on, not the machine's, but one: that one is
// the writer's, which computes rows too while it has nothing to write.
unsigned WantedWorkers() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp(static_cast<unsigned>(std::max(usable - 1, 1)), 1u, kMaxWorkers);
}

// Every buffer of the search, taken now: an exhausted heap ends the run
// here, from this one thread, before any worker exists.
void PreparePipeline(RowPipeline& pipe, unsigned workers) {
  const Txset& set = *pipe.set;
  {
    const FloatModeScope masked(FloatMode::kMasked);
    if (InPrunedDomain(*pipe.parameters, set)) {
      pipe.pruned = PreparePrunedSearch(*pipe.parameters, set);
      pipe.rowsPerBlock = kPrunedRowsPerBlock;
    } else if (InUniformDomain(*pipe.parameters, set)) {
      pipe.uniform = true;
      pipe.rowsPerBlock = kPrunedRowsPerBlock;
    } else {
      pipe.filter = PreparePairFilter(*pipe.parameters, set);
    }
  }
  size_t longestName = 0;
  for (int32_t i = 0; i < set.count; ++i) longestName = std::max(longestName, set.cells[i].name.size());
  const std::string_view longestNumbers[4] = {{}, {}, {}, {}};
  size_t labels = 0;
  for (const std::string_view piece : ResultLineOf(set, 0, 0, longestNumbers)) labels += piece.size();
  // labels counts cell 0's name twice; kMaxRealText bounds the progress number too.
  pipe.maxRecord = sizeof(RecordHeader) + labels + 2 * longestName + 4 * kMaxRealText;
  pipe.blockCount = (set.count + pipe.rowsPerBlock - 1) / pipe.rowsPerBlock;
  pipe.window = static_cast<int32_t>(workers + 1) * kBlocksAheadPerThread;
  pipe.ringBytes = std::clamp(std::bit_floor(kRingBudget / static_cast<uint64_t>(pipe.window)), kMinRingBytes,
                              kMaxRingBytes);
  pipe.slots = std::make_unique<Slot[]>(static_cast<size_t>(pipe.window));
  for (int32_t k = 0; k < pipe.window; ++k) {
    Slot& slot = pipe.slots[static_cast<size_t>(k)];
    slot.ring = std::make_unique_for_overwrite<uint8_t[]>(pipe.ringBytes);
    AssignBlock(pipe, slot, k);
  }
  pipe.scratch = std::make_unique_for_overwrite<AcceptedPair[]>(static_cast<size_t>(set.count) * (workers + 1));
}

// Starts up to `workers` workers, each with its share of the scratch room,
// as far as the system allows: a thread that cannot be started (no address
// space for its stack, a process limit) leaves its share to the others and
// the writer.  starts must outlive the workers.
void StartWorkers(RowPipeline& pipe, unsigned workers, std::vector<WorkerStart>& starts,
                  std::vector<pthread_t>& threads) {
  const size_t rowRoom = static_cast<size_t>(pipe.set->count);
  starts.reserve(workers);
  threads.reserve(workers);
  for (unsigned w = 0; w < workers; ++w) starts.push_back({&pipe, pipe.scratch.get() + rowRoom * (w + 1)});
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
  for (WorkerStart& start : starts) {
    pthread_t thread;
    if (pthread_create(&thread, &attributes, RunWorker, &start) != 0) break;
    threads.push_back(thread);
  }
  pthread_attr_destroy(&attributes);
}

void ShutDown(RowPipeline& pipe, const std::vector<pthread_t>& threads) {
  StopWorkers(pipe);
  for (const pthread_t thread : threads) pthread_join(thread, nullptr);
}

}  // namespace

const PipelineProbe* pipelineProbe = nullptr;

void SearchDividers(const Parameters& p, const Txset& set, SearchOutput out) {
  RowPipeline pipe;
  pipe.parameters = &p;
  pipe.set = &set;
  pipe.console = &out.console;
  pipe.report = &out.report;
  const PipelineProbe* probe = pipelineProbe;
  const unsigned workers = probe != nullptr && probe->workers >= 0
                               ? std::min(static_cast<unsigned>(probe->workers), kMaxWorkers)
                               : WantedWorkers();
  PreparePipeline(pipe, workers);
  pipe.writerHandles[0] = out.console.state == ChannelState::kOutput ? out.console.handle : -1;
  pipe.writerHandles[1] = out.report.channel.state == ChannelState::kOutput ? out.report.channel.handle : -1;
  std::vector<WorkerStart> starts;
  std::vector<pthread_t> threads;
  StartWorkers(pipe, workers, starts, threads);
  WriteBlocks(pipe, pipe.scratch.get());
  ShutDown(pipe, threads);
}
