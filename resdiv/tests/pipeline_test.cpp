// The search's pipeline taking, on demand, the turns that only timing
// reaches in a run: a row paused at a chosen record and resumed, a block
// computed ahead by the writer, paused and handed over to a worker, a writer
// that waits for every block.  Whatever the turns, the console and report
// bytes are the reference search's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arith/extended.h"
#include "calc/fast_search.h"
#include "calc/pruning.h"
#include "calc/reference_search.h"
#include "calc/run.h"
#include "candidate_fixture.h"
#include "temp_dir.h"
#include "search_differential.h"
#include "textio/channel.h"
#include "textio/io_result.h"

namespace {

using Record = PipelineProbe::Record;
constexpr int32_t kAnyIndex = INT32_MIN;

// Every 12th cell of the run's set: cells of every kind, and whole searches
// short enough to run several times.
std::unique_ptr<Txset> SampledSet(const Txset& full, int32_t stride = 12) {
  std::unique_ptr<Txset> set = NewSet();
  set->count = 0;
  for (int32_t i = 0; i < full.count; i += stride) set->cells[set->count++] = full.cells[i];
  return set;
}

struct Bytes {
  std::string console;
  std::string report;
};

// One search's console and report bytes, in dir, as a run writes them.
Bytes SearchBytes(SearchFn search, const Parameters& p, const Txset& set, const harness::TempDir& dir) {
  runState.ioResult = 0;
  const int consoleFd = open((dir / "console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(consoleFd, 0);
  // The search's own console, not the process's: a line written elsewhere is missed.
  TextChannel console = ConsoleChannel(consoleFd);
  {
    Report report(set);
    CreateTextFile(report.channel, (dir / "rcon.txt").c_str());
    {
      const FloatModeScope trapping(FloatMode::kTrapping);  // the run's mode
      search(p, set, {console, report});
    }
    CloseTextFile(report.channel);
  }
  CloseTextFile(console);
  EXPECT_EQ(runState.ioResult, 0);
  close(consoleFd);
  return {harness::ReadFile(dir / "console.txt"), harness::ReadFile(dir / "rcon.txt")};
}

struct Pause {
  Record record;
  int32_t row;    // kAnyIndex: the first such record the writer puts
  int32_t lower;  // of a pair; kAnyIndex otherwise
};

// Who may compute which block.
enum class Claims {
  kAny,          // as the pipeline chooses
  kWriterNone,   // the workers compute every block; the writer only waits and writes
  kAheadByWriter,  // the writer computes block 1 alone until it pauses there; a
                  // worker takes block 0 and every other block, and resumes block 1
};

class Schedule {
 public:
  Schedule(int workers, Claims claims, std::vector<Pause> pauses)
      : claims_(claims), pauses_(std::move(pauses)), fired_(new std::atomic<bool>[pauses_.size()]) {
    for (size_t k = 0; k < pauses_.size(); ++k) fired_[k] = false;
    probe_.workers = workers;
    probe_.context = this;
    probe_.mayClaim = MayClaim;
    probe_.ringFullAt = RingFullAt;
  }
  const PipelineProbe* probe() const { return &probe_; }
  // Whether every turn asked for was taken.
  ::testing::AssertionResult AllTaken() const {
    for (size_t k = 0; k < pauses_.size(); ++k)
      if (!fired_[k])
        return ::testing::AssertionFailure() << "pause " << k << " (row " << pauses_[k].row << ", lower "
                                             << pauses_[k].lower << ") was never reached";
    if (claims_ == Claims::kAheadByWriter && !resumedByWorker_)
      return ::testing::AssertionFailure() << "no worker resumed the writer's paused block";
    return ::testing::AssertionSuccess();
  }

 private:
  static constexpr int32_t kAheadBlock = 1;

  static bool MayClaim(void* context, int32_t block, bool writer) {
    Schedule& s = *static_cast<Schedule*>(context);
    switch (s.claims_) {
      case Claims::kAny:
        return true;
      case Claims::kWriterNone:
        return !writer;
      case Claims::kAheadByWriter:
        if (writer) return block == kAheadBlock && !s.aheadPaused_;
        if (block != kAheadBlock) return true;
        if (s.aheadPaused_) s.resumedByWorker_ = true;
        return s.aheadPaused_;
    }
    return true;
  }

  static bool RingFullAt(void* context, Record record, int32_t row, int32_t lower) {
    Schedule& s = *static_cast<Schedule*>(context);
    for (size_t k = 0; k < s.pauses_.size(); ++k) {
      const Pause& pause = s.pauses_[k];
      if (pause.record != record || (pause.row != kAnyIndex && pause.row != row) ||
          (pause.lower != kAnyIndex && pause.lower != lower) || s.fired_[k])
        continue;
      s.fired_[k] = true;
      s.aheadPaused_ = true;  // the only block this writer computes, when it computes only one
      return true;
    }
    return false;
  }

  Claims claims_;
  std::vector<Pause> pauses_;
  std::unique_ptr<std::atomic<bool>[]> fired_;
  std::atomic<bool> aheadPaused_{false};
  std::atomic<bool> resumedByWorker_{false};
  PipelineProbe probe_;
};

class Pipeline : public testing_support::MergedSetTest {
 protected:
  void TearDown() override { pipelineProbe = nullptr; }
};

// The pauses the writer alone takes: the search's first record, a later
// progress line, the first block's end, and the first, a middle and the last
// accepted pair of the first rows that accept three or more.
std::vector<Pause> WriterPauses(const Parameters& p, const Txset& set) {
  std::vector<Pause> pauses = {{Record::kProgress, 0, kAnyIndex}, {Record::kProgress, set.count / 2, kAnyIndex},
                               {Record::kBlockEnd, kAnyIndex, kAnyIndex}};
  int rows = 0;
  for (int32_t u = 0; u < set.count && rows < 3; ++u) {
    const RowOutcome row = testing_support::ReferenceRow(p, set, u);
    if (row.accepted.size() < 3) continue;
    ++rows;
    for (const size_t i : {size_t{0}, row.accepted.size() / 2, row.accepted.size() - 1})
      pauses.push_back({Record::kPair, u, row.accepted[i].lower});
  }
  EXPECT_EQ(rows, 3) << "too few rows with three accepted pairs";
  return pauses;
}

TEST_F(Pipeline, TurnsOnDemandWriteTheReferenceBytes) {
  const std::unique_ptr<Txset> set = SampledSet(*merged);
  struct Inputs {
    const char* what;
    Parameters p;
  };
  const Inputs inputs[] = {
      {"pruned rows", {10, 5, 0.02f, 35, 0.125f, 1000, 100}},
      {"rows pair by pair", {1e13f, 5e12f, 0.2f, 1e9f, 1e30f, 3000, 0}},
  };
  for (const Inputs& in : inputs) {
    SCOPED_TRACE(in.what);
    const FloatModeScope masked(FloatMode::kMasked);
    for (int32_t u = 0; u < set->count; ++u)
      ASSERT_EQ(testing_support::ReferenceRow(in.p, *set, u).trapLower, -1) << "row " << u << " traps";
    harness::TempDir referenceDir;
    const Bytes expected = SearchBytes(SearchDividersReference, in.p, *set, referenceDir);

    struct Turns {
      const char* what;
      int workers;
      Claims claims;
      std::vector<Pause> pauses;
    };
    const Turns table[] = {
        {"the writer alone, paused at progress lines, pairs and a block end", 0, Claims::kAny,
         WriterPauses(in.p, *set)},
        {"a block computed ahead by the writer, paused at its first pair, resumed by a worker", 1,
         Claims::kAheadByWriter, {{Record::kPair, kAnyIndex, kAnyIndex}}},
        {"the same, paused at its first progress line", 1, Claims::kAheadByWriter, {{Record::kProgress, kAnyIndex, kAnyIndex}}},
        {"a writer that waits for every block", 2, Claims::kWriterNone, {}},
    };
    for (const Turns& t : table) {
      SCOPED_TRACE(t.what);
      Schedule schedule(t.workers, t.claims, t.pauses);
      pipelineProbe = schedule.probe();
      harness::TempDir dir;
      const Bytes got = SearchBytes(SearchDividers, in.p, *set, dir);
      pipelineProbe = nullptr;
      EXPECT_TRUE(schedule.AllTaken());
      EXPECT_TRUE(got.console == expected.console) << "console differs; sizes " << got.console.size() << " and "
                                                   << expected.console.size();
      EXPECT_TRUE(got.report == expected.report) << "report differs; sizes " << got.report.size() << " and "
                                                 << expected.report.size();
    }
  }
}

// A worker whose ring fills while the writer is held before its block: it
// waits for room with the ring full right at the ring's end, where the next
// record must wrap to the start, over bytes the writer has not read yet.
// Every pair is accepted, so one block's records are several rings' worth.
TEST_F(Pipeline, WorkerWaitsForRoomAtTheRingsEnd) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::unique_ptr<Txset> set = SampledSet(*merged, 40);
  const Parameters p = {10, 5, 1e6f, kInf, kInf, kInf, 0};
  harness::TempDir referenceDir;
  const Bytes expected = SearchBytes(SearchDividersReference, p, *set, referenceDir);

  // Block 1, the first the worker computes in its slot, is held from the
  // writer until the worker waits for room in it.
  struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool waited = false;
  } hold;
  PipelineProbe probe;
  probe.workers = 1;
  probe.context = &hold;
  probe.mayClaim = [](void*, int32_t, bool writer) { return !writer; };
  probe.waitsForRoom = [](void* context, int32_t block) {
    if (block != 1) return;
    Hold& h = *static_cast<Hold*>(context);
    {
      std::lock_guard lock(h.mutex);
      h.waited = true;
    }
    h.changed.notify_all();
  };
  probe.beforeWriting = [](void* context, int32_t block) {
    if (block != 1) return;
    Hold& h = *static_cast<Hold*>(context);
    std::unique_lock lock(h.mutex);
    h.changed.wait(lock, [&h] { return h.waited; });
  };
  pipelineProbe = &probe;
  harness::TempDir dir;
  const Bytes got = SearchBytes(SearchDividers, p, *set, dir);
  pipelineProbe = nullptr;
  EXPECT_TRUE(got.console == expected.console) << "console differs; sizes " << got.console.size() << " and "
                                               << expected.console.size();
  EXPECT_TRUE(got.report == expected.report) << "report differs; sizes " << got.report.size() << " and "
                                             << expected.report.size();
}

// What the workers saw of the writer's console and report while they
// claimed blocks: how many claims, and in how many of them those files were
// open in the worker's descriptor table.
struct WorkersSaw {
  int fds[2] = {-1, -1};  // the console's and the report's
  std::atomic<int> claims{0};
  std::atomic<int> open{0};
};

// The pipelined search into dir's console.txt and rcon.txt with two workers
// that compute every block and look at the writer's files as they claim.
// Whether the writer's own files stayed open to the end of the search.
struct ProbedRun {
  bool writerFilesOpen = false;
  bool ioFailed = true;
};
ProbedRun RunProbed(const Parameters& p, const Txset& set, const harness::TempDir& dir, WorkersSaw& saw) {
  PipelineProbe probe;
  probe.workers = 2;
  probe.context = &saw;
  probe.mayClaim = [](void* context, int32_t, bool writer) {
    if (writer) return false;
    WorkersSaw& s = *static_cast<WorkersSaw*>(context);
    ++s.claims;
    for (const int fd : s.fds) s.open += fcntl(fd, F_GETFD) != -1;
    return true;
  };
  ProbedRun run;
  runState.ioResult = 0;
  const int consoleFd = open((dir / "console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (consoleFd < 0) return run;
  TextChannel console = ConsoleChannel(consoleFd);
  WriteText(console, "");  // opens the console channel, as the run's first lines do
  {
    Report report(set);
    CreateTextFile(report.channel, (dir / "rcon.txt").c_str());
    saw.fds[0] = consoleFd;
    saw.fds[1] = report.channel.handle;
    pipelineProbe = &probe;
    {
      const FloatModeScope trapping(FloatMode::kTrapping);  // the run's mode
      SearchDividers(p, set, {console, report});
    }
    pipelineProbe = nullptr;
    run.writerFilesOpen = fcntl(report.channel.handle, F_GETFD) != -1 && fcntl(consoleFd, F_GETFD) != -1;
    CloseTextFile(report.channel);
  }
  CloseTextFile(console);
  close(consoleFd);
  run.ioFailed = runState.ioResult != 0;
  return run;
}

// The workers write nothing: they keep none of the writer's descriptors, so
// that the writer alone holds its console and report files, while its own
// stay open and its bytes are the reference's.
TEST_F(Pipeline, WorkersHoldNoneOfTheWritersDescriptors) {
  const std::unique_ptr<Txset> set = SampledSet(*merged);
  const Parameters p = {10, 5, 0.02f, 35, 0.125f, 1000, 100};
  harness::TempDir referenceDir;
  const Bytes expected = SearchBytes(SearchDividersReference, p, *set, referenceDir);
  harness::TempDir dir;
  WorkersSaw saw;
  const ProbedRun run = RunProbed(p, *set, dir, saw);
  EXPECT_TRUE(run.writerFilesOpen);
  EXPECT_FALSE(run.ioFailed);
  EXPECT_GT(saw.claims.load(), 0);
  EXPECT_EQ(saw.open.load(), 0);
  EXPECT_TRUE(harness::ReadFile(dir / "console.txt") == expected.console);
  EXPECT_TRUE(harness::ReadFile(dir / "rcon.txt") == expected.report);
}

// The system call filter's name for this architecture's calls; 0: none
// written here, and the test below is skipped.
#if defined(__x86_64__) && !defined(__ILP32__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kAuditArch = 0;
#endif

// From now on unshare fails with EPERM, in this thread and every thread it
// starts; every other call goes through.  False where no seccomp filter can
// be installed (a kernel without it, an emulator that refuses it).
bool RefuseUnshare() {
  if (kAuditArch == 0) return false;
  constexpr uint16_t kLoadWord = BPF_LD | BPF_W | BPF_ABS, kIfEqual = BPF_JMP | BPF_JEQ | BPF_K,
                     kReturn = BPF_RET | BPF_K;
  sock_filter filter[] = {
      {kLoadWord, 0, 0, offsetof(seccomp_data, arch)},
      {kIfEqual, 1, 0, kAuditArch},
      {kReturn, 0, 0, SECCOMP_RET_ALLOW},  // another ABI's call: not ours to judge
      {kLoadWord, 0, 0, offsetof(seccomp_data, nr)},
      {kIfEqual, 0, 1, __NR_unshare},
      {kReturn, 0, 0, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)},
      {kReturn, 0, 0, SECCOMP_RET_ALLOW},
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where unshare fails the workers keep the process's descriptor table, the
// writer's descriptors in it, and the bytes stay those of a search whose
// workers leave them.  The filter goes on in a child of its own, whose exit
// tells what it saw; the parent reads the files it leaves.
TEST_F(Pipeline, WorkersShareTheTableWhereUnshareFails) {
  const std::unique_ptr<Txset> set = SampledSet(*merged);
  const Parameters p = {10, 5, 0.02f, 35, 0.125f, 1000, 100};
  harness::TempDir plainDir;
  const Bytes expected = SearchBytes(SearchDividers, p, *set, plainDir);

  enum Exit { kShared = 0, kNotRefused = 10, kNoClaims, kWriterFilesHidden, kIoFailed, kNoFilter = 77 };
  harness::TempDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!RefuseUnshare()) _exit(kNoFilter);
    if (unshare(CLONE_FILES) != -1 || errno != EPERM) _exit(kNotRefused);
    WorkersSaw saw;
    const ProbedRun run = RunProbed(p, *set, dir, saw);
    if (run.ioFailed || !run.writerFilesOpen) _exit(kIoFailed);
    if (saw.claims == 0) _exit(kNoClaims);
    _exit(saw.open == 2 * saw.claims ? kShared : kWriterFilesHidden);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "no seccomp filter here";
  ASSERT_EQ(WEXITSTATUS(status), kShared) << "10: unshare went through, 11: no worker claimed a block, "
                                             "12: a worker lacked the writer's files, "
                                             "13: a write failed or the writer lost its files, "
                                             "another: the run's own exit";
  EXPECT_TRUE(harness::ReadFile(dir / "console.txt") == expected.console);
  EXPECT_TRUE(harness::ReadFile(dir / "rcon.txt") == expected.report);
}

}  // namespace
