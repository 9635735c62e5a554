// Whole searches side by side: each run is a child process of its own, so
// that its wall time and peak memory (wait4's ru_maxrss) are its alone.
// Runs alternate between the search and its pair-by-pair reference, and the
// medians are printed with their ratio.  Pin the whole program to two cores
// (taskset -c 0,1 find_bench 5): the search uses every core it may.
//
//   find_bench [REPS [BEFORE]]                all scenarios, REPS runs each (default 3);
//                                             with BEFORE, the find_bench of another
//                                             build (an earlier commit's), whose search
//                                             is timed beside this one's on the full
//                                             ranges, and both beside their limits
//   find_bench --child fast|reference SERIES MIN MAX error|worst|size [LOAD]
//                                             LOAD: ohms across the lower leg
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "eseries.h"
#include "find_app.h"
#include "legs.h"
#include "divider_search.h"

namespace {

// 24 V to 3.0 V at 1 %, up to two parts a leg, the best 10 of each count;
// loadOhms 0 for none.
Design Target(double loadOhms) {
  Design d;
  d.source = 24;
  d.vout = 3.0;
  d.accuracy = 0.01;
  if (loadOhms > 0) d.loadOhms = loadOhms;
  return d;
}

int Child(const char* mode, const char* seriesName, double min, double max, const char* by, double loadOhms) {
  std::optional<Series> series = SeriesNamed(seriesName);
  if (!series) return 2;
  LegsBuilt built = BuildLegClasses(SeriesValues(*series, min, max), 2);
  Listing listing{10, std::strcmp(by, "worst") == 0  ? SortKey::kWorst
                     : std::strcmp(by, "size") == 0 ? SortKey::kSize
                                                    : SortKey::kError};
  Found found = std::strcmp(mode, "fast") == 0
                    ? FindDividers(Target(loadOhms), built.classes, listing, AvailableProcessors())
                    : FindDividersPairByPair(Target(loadOhms), built.classes, listing);
  std::printf("%zu classes, %llu pairs tested, %zu rows\n", built.classes.size(),
              static_cast<unsigned long long>(found.evaluated), found.rows.size());
  return found.rows.empty() ? 1 : 0;
}

struct Run {
  double seconds;
  double peakMb;
};

Run Spawn(const char* self, const char* mode, const char* series, const char* min, const char* max, const char* by,
          const char* load) {
  std::fflush(stdout);  // or the child's freopen writes the buffer a second time
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    // Without a load, the arguments an earlier build's find_bench takes too.
    if (std::strcmp(load, "-") == 0) execl(self, self, "--child", mode, series, min, max, by, static_cast<char*>(nullptr));
    else execl(self, self, "--child", mode, series, min, max, by, load, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "find_bench: %s %s run failed\n", mode, series);
    std::exit(1);
  }
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 7 || argc == 8) && std::strcmp(argv[1], "--child") == 0)
    return Child(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]), argv[6], argc == 8 ? std::atof(argv[7]) : 0);
  int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  struct Scenario {
    const char* series;
    const char* min;
    const char* max;
    const char* by;
    const char* load;  // ohms, or - for none
    bool reference;
  };
  const Scenario scenarios[] = {
      {"E24", "10", "1e6", "error", "-", true},
      {"E24", "10", "1e6", "worst", "-", true},
      {"E24", "10", "1e6", "error", "10e3", true},
      {"E96", "1", "1e7", "error", "-", false},
      {"E96", "1", "1e7", "worst", "-", false},
      {"E96", "1", "1e7", "size", "-", false},
      {"E96", "1", "1e7", "error", "10e3", false},
      {"E192", "1", "1e7", "error", "-", false},
      {"E192", "1", "1e7", "error", "10e3", false},
  };
  std::printf("resdiv-find search, 24 V -> 3.0 V at 1 %%, two parts a leg, top 10 per count, %d processors, "
              "medians of %d alternating runs\n",
              AvailableProcessors(), reps);
  std::printf("%-34s %10s %10s %12s %10s %10s\n", "candidates", "search", "peak", "reference", "peak", "ratio");
  for (const Scenario& s : scenarios) {
    std::vector<double> fast, slow, fastMb, slowMb;
    for (int i = 0; i < reps; ++i) {
      Run f = Spawn(argv[0], "fast", s.series, s.min, s.max, s.by, s.load);
      fast.push_back(f.seconds);
      fastMb.push_back(f.peakMb);
      if (!s.reference) continue;
      Run r = Spawn(argv[0], "reference", s.series, s.min, s.max, s.by, s.load);
      slow.push_back(r.seconds);
      slowMb.push_back(r.peakMb);
    }
    std::string name = std::string(s.series) + " " + s.min + ".." + s.max + " by " + s.by;
    if (std::strcmp(s.load, "-") != 0) name += ", load " + std::string(s.load);
    std::printf("%-34s %8.3f s %7.1f MB", name.c_str(), Median(fast), Median(fastMb));
    if (s.reference)
      std::printf(" %10.3f s %7.1f MB %9.1fx", Median(slow), Median(slowMb), Median(slow) / Median(fast));
    std::printf("\n");
  }
  if (argc > 2) {
    // The full ranges against their limits on two cores: E96 at most 1 s and
    // 64 MB, E192 at most 4 s and 64 MB, with a load as without.
    struct Limit {
      const char* series;
      const char* load;
      double seconds;
      double mb;
    };
    const Limit limits[] = {{"E96", "-", 1, 64}, {"E96", "10e3", 1, 64}, {"E192", "-", 4, 64}, {"E192", "10e3", 4, 64}};
    std::printf("\nbeside %s, alternating runs\n", argv[2]);
    std::printf("%-34s %10s %10s %12s %10s %14s\n", "candidates", "this", "peak", "before", "peak", "limit");
    for (const Limit& l : limits) {
      std::vector<double> now, nowMb, then, thenMb;
      for (int i = 0; i < reps; ++i) {
        Run a = Spawn(argv[0], "fast", l.series, "1", "1e7", "error", l.load);
        now.push_back(a.seconds);
        nowMb.push_back(a.peakMb);
        Run b = Spawn(argv[2], "fast", l.series, "1", "1e7", "error", l.load);
        then.push_back(b.seconds);
        thenMb.push_back(b.peakMb);
      }
      std::string name = std::string(l.series) + " 1..1e7 by error";
      if (std::strcmp(l.load, "-") != 0) name += ", load " + std::string(l.load);
      std::printf("%-34s %8.3f s %7.1f MB %10.3f s %7.1f MB %6.0f s %4.0f MB\n", name.c_str(), Median(now),
                  Median(nowMb), Median(then), Median(thenMb), l.seconds, l.mb);
    }
  }
  return 0;
}
