// The two modes beside the search: checking one divider whose legs are both
// given, and finding one resistance made of several parts.
#pragma once

#include <string>
#include <vector>

#include "design.h"
#include "legs.h"
#include "output.h"

// The figures of the one divider of upper's and lower's single class (each
// from LegClasses::OneLeg), and each limit of d met or not; d.vout 0 when no
// target was given, and then there is no error and no window.  Writes a
// table to out, and each limit not met as one line to err:
//   "resdiv-find: limit not met: current 640 uA, at most 500 uA"
// Returns true when every limit is met.
//   --vin 24 --upper 30k --lower 7k5 --load 10k: 4.8 V unloaded, 3 V loaded,
//   640 uA, Ri 6 kohm, 30k at 21 V and 14.7 mW, 7k5 at 4.8 V and 3.072 mW.
bool CheckDivider(const Design& d, const LegClasses& upper, const LegClasses& lower, std::string& out,
                  std::string& err);

// One resistance: a leg of the classes (1 or 2 parts), or two of them in
// series or in parallel (3 or 4 parts): "12k+330R+10R", "(10k||10k)+1k".
struct ResistanceRow {
  std::string name;
  int parts = 0;
  double ohms = 0;
  double errorPct = 0;  // (ohms - target) / target * 100
};

// The best `top` resistances of at most maxParts parts (1 to 4) from the
// classes (built with two parts a leg when maxParts >= 2), each value once
// with its fewest parts, ranked by |error| on a grid of 10^-12 of the
// target, then fewest parts, then name.  A limited stock is respected
// across the two legs of a combination.
std::vector<ResistanceRow> BestResistances(const LegClasses& classes, double target, int maxParts, size_t top);
std::string ResistanceText(const std::vector<ResistanceRow>& rows, double target, Format format);
