// Whole runs side by side: the tool, the reference search and the minimal
// writer of the same bytes, alternating, REPS times each.  Prints median wall
// times, their ratios and the tool's peak resident memory.  Every run is
// pinned to two cores (the first two this process may use), the size the
// targets are set for.  Each further build directory's resdiv (one built with
// the software arithmetic backend, or a build of an earlier commit) is timed
// beside the first build's on the typical run, the run without results, a
// pair-by-pair run and the runs that the power tests or an infinite input
// voltage decide, after a check that it writes the same bytes.
//   whole_run BUILD_DIR [REPS [OTHER_BUILD_DIR ...]]
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Scenario {
  const char* name;
  const char* answers;
};

const Scenario kScenarios[] = {
    {"typical", "10\n5\n0.02\n35\n0.125\n1000\n100\n"},
    {"no results", "24\n5\n0.001\n10\n0.5\n2000\n1\n"},
    {"every pair passes test A (Vin 0)", "0\n5\n0.02\n35\n0.125\n1000\n100\n"},
    {"no load (1e5120 kOhm)", "10\n5\n0.02\n1e5120\n0.125\n1000\n100\n"},
    {"outside the pruned domain (Vin 1e20)", "1e20\n5e19\n0.02\n35\n1e30\n1e30\n0\n"},
    // 11 million lines, 961 MB: the memory ahead of the writer must stay bounded.
    {"Vout = Vin (1 GB report)", "5\n5\n0.02\n35\n0.125\n1000\n100\n"},
    // Where the voltage window is open and the other tests decide.
    {"Pmax 0 (test D empty)", "1e-30\n1e-30\n1\n35\n0\n1e30\n0\n"},
    {"Vout 0, Vin -inf (uniform rows)", "-0e9999\n0\n0\n3.03e2\n5.18e33\n1.47e4\n1.63\n"},
    {"both powers decide (Pmax 2e-5)", "10\n5\n1\n35\n2e-5\n1e30\n0\n"},
    {"lower power bound (10 9 0.2 ...)", "10\n9\n0.2\n1e5\n2e-5\n1e30\n0\n"},
    {"Vin -inf, trap at a parallel upper", "-1e5120\n5\n1e5120\n35\n0.125\n1000\n100\n"},
};

// Four copies of the largest report are on disk at once (expected, tool,
// reference, writer): in memory when /dev/shm has room, so that the runs time
// the programs, not the disk.
constexpr unsigned long long kWorkBytes = 4ull << 30;

std::string WorkPattern() {
  struct statvfs shm;
  if (statvfs("/dev/shm", &shm) == 0 && static_cast<unsigned long long>(shm.f_bavail) * shm.f_frsize >= kWorkBytes)
    return "/dev/shm/resdiv-bench-XXXXXX";
  return "/tmp/resdiv-bench-XXXXXX";
}

// The runs on which another build's tool is timed beside this one: the typical
// run, a run of fixed costs, one whose negative load sends every row pair
// by pair through the full evaluation, and the runs decided by the power
// tests' ranges and bound or by an infinite input voltage's uniform rows.
const Scenario kSideScenarios[] = {
    kScenarios[0],
    kScenarios[1],
    {"pair by pair (load -1e-45 kOhm)", "5\n2.5\n1\n-1e-45\n1\n1000\n999\n"},
    kScenarios[6],
    kScenarios[7],
    kScenarios[8],
    kScenarios[9],
    kScenarios[10],
};

struct Timing {
  double seconds;
  long peakKb;
};

// Runs argv in dir with stdin from answers and stdout to console.txt.
Timing Run(const fs::path& dir, const fs::path& answers, const std::vector<std::string>& args) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, answers.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t child;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    perror(argv[0]);
    std::exit(1);
  }
  int status;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

// Compared in chunks: the runner stays small, so that the memory a spawned
// child reports is its own.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  char bx[65536], by[65536];
  while (x && y) {
    x.read(bx, sizeof bx);
    y.read(by, sizeof by);
    if (x.gcount() != y.gcount() || !std::equal(bx, bx + x.gcount(), by)) return false;
  }
  return x.eof() && y.eof();
}

// The console's last line, should a run-time error end the run, names a code
// address of the build: "Runtime error 207 at 0000F6CE".  Consoles are
// compared without it; they are small (a line per row).
std::string ConsoleWithoutLocation(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::regex location("(Runtime error [ 0-9]{3} at )[0-9A-F]{8}\r\n");
  return std::regex_replace(text, location, "$1XXXXXXXX\r\n");
}

// Runs both programs on answers, the first into work/expected, the second into
// work/tool, and says which of their console and report bytes differ.
bool SameOutputs(const fs::path& work, const fs::path& answers, const std::string& expected,
                 const std::string& program, const char* scenario, const char* expectedName) {
  Run(work / "expected", answers, {expected});
  Run(work / "tool", answers, {program});
  bool same = true;
  if (ConsoleWithoutLocation(work / "expected" / "console.txt") != ConsoleWithoutLocation(work / "tool" / "console.txt")) {
    printf("%s: console.txt differs from %s's\n", scenario, expectedName);
    same = false;
  }
  if (!SameFile(work / "expected" / "rcon.txt", work / "tool" / "rcon.txt")) {
    printf("%s: rcon.txt differs from %s's\n", scenario, expectedName);
    same = false;
  }
  return same;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string PinToTwoCores() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  sched_getaffinity(0, sizeof usable, &usable);
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  std::string list;
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &usable)) continue;
    CPU_SET(cpu, &pinned);
    if (taken++ > 0) list += ',';
    list += std::to_string(cpu);
  }
  sched_setaffinity(0, sizeof pinned, &pinned);
  return list;
}

// A build tree holds resdiv's programs in its resdiv/ folder; a tree from
// before that layout holds them at its top.
fs::path ProgramsIn(const fs::path& build) {
  const fs::path folder = build / "resdiv";
  return fs::is_directory(folder) ? folder : build;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: whole_run BUILD_DIR [REPS [OTHER_BUILD_DIR ...]]\n");
    return 2;
  }
  const fs::path build = ProgramsIn(fs::absolute(argv[1]));
  const int reps = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  const std::string cpus = PinToTwoCores();
  std::string pattern = WorkPattern();
  const fs::path work = mkdtemp(pattern.data());
  const std::string tool = (build / "resdiv").string();
  const std::string reference = (build / "resdiv-reference").string();
  const std::string writer = (build / "minimal_writer").string();

  printf("%-38s %9s %9s %9s %9s %8s %8s\n", "scenario", "tool_ms", "ref_ms", "writer_ms",
         "ref/tool", "tool/wr", "tool_MB");
  bool same = true;
  for (const Scenario& s : kScenarios) {
    const fs::path answers = work / "answers";
    std::ofstream(answers) << s.answers;
    same = SameOutputs(work, answers, reference, tool, s.name, "the reference") && same;
    const std::string expectedConsole = (work / "expected" / "console.txt").string();
    const std::string expectedReport = (work / "expected" / "rcon.txt").string();
    std::vector<double> toolTimes, referenceTimes, writerTimes, memory;
    for (int i = 0; i < reps; ++i) {
      const Timing t = Run(work / "tool", answers, {tool});
      toolTimes.push_back(t.seconds);
      memory.push_back(static_cast<double>(t.peakKb));
      referenceTimes.push_back(Run(work / "ref", answers, {reference}).seconds);
      writerTimes.push_back(Run(work / "wr", answers, {writer, expectedConsole, expectedReport}).seconds);
    }
    const double t = Median(toolTimes), r = Median(referenceTimes), w = Median(writerTimes);
    printf("%-38s %9.1f %9.1f %9.1f %8.1fx %7.2fx %8.1f\n", s.name, t * 1e3, r * 1e3, w * 1e3, r / t,
           t / w, Median(memory) / 1024);
  }
  for (int other = 3; other < argc; ++other) {
    const char* label = argv[other];
    const std::string otherTool = (ProgramsIn(fs::absolute(label)) / "resdiv").string();
    for (const Scenario& s : kSideScenarios) {
      const fs::path answers = work / "answers";
      std::ofstream(answers) << s.answers;
      same = SameOutputs(work, answers, tool, otherTool, s.name, label) && same;
      std::vector<double> toolTimes, otherTimes;
      for (int i = 0; i < reps; ++i) {
        toolTimes.push_back(Run(work / "tool", answers, {tool}).seconds);
        otherTimes.push_back(Run(work / "other", answers, {otherTool}).seconds);
      }
      const double t = Median(toolTimes), o = Median(otherTimes);
      printf("%-38s %9.1f %9s %9s %9s %8s  %s %.1f ms, %.2fx this build\n", s.name, t * 1e3, "", "", "", "",
             label, o * 1e3, o / t);
    }
  }
  printf("cpus %s; medians of %d runs each, alternating; files in %s\n", cpus.c_str(), reps,
         work.parent_path().c_str());
  fs::remove_all(work);
  return same ? 0 : 1;
}
