// The report "rcon.txt", piece by piece: the one statement of its format,
// which resdiv writes (resdiv/src/calc/report.cpp) and resdiv-rank reads
// (rank/src/report_reader.cpp).  A line is its pieces one after the other,
// with nothing between them; every line ends in CR LF.
//
//   kVinLabel  Vin  kVoutLabel  Vout                         header line 1
//   input voltage:10.00 output voltage:5.00
//   kBaselineLine                                            header line 2
//   baseline set: R(-E12 <100,8k2>
//   kUpperLabel name  kLowerLabel name  kVoLabel Vo  kVoloadLabel Voload  kIdLabel mA  kRiLabel Ri
//   UpperR1000 LowerR1000 Vo=5.000V  Voload=4.930V  Id=5.000000 Ri:500.000
//
// The numbers are the rendering of textio/real_format.h with the shapes
// below: at least `width` characters, blanks in front, `decimals` digits
// after the point; from 2^120 up the exponent form " 1.3E+0036" instead.
// No shape's shortest number (0.00, 0.000, 0.000000) is shorter than its
// width, so no number in the report carries blanks.
#pragma once

#include <string_view>

namespace report_format {

inline constexpr char kFileName[] = "rcon.txt";

inline constexpr std::string_view kVinLabel = "input voltage:";
inline constexpr std::string_view kVoutLabel = " output voltage:";
inline constexpr std::string_view kBaselineLine = "baseline set: R(-E12 <100,8k2>";

inline constexpr std::string_view kUpperLabel = "UpperR";
inline constexpr std::string_view kLowerLabel = " LowerR";
inline constexpr std::string_view kVoLabel = " Vo=";
inline constexpr std::string_view kVoloadLabel = "V  Voload=";  // the V closes Vo
inline constexpr std::string_view kIdLabel = "V  Id=";          // the V closes Voload
inline constexpr std::string_view kRiLabel = " Ri:";

struct NumberShape {
  int width;
  int decimals;
};
inline constexpr NumberShape kHeaderVoltage = {3, 2};   // Vin, Vout: 10.00
inline constexpr NumberShape kVoltage = {2, 3};         // Vo, Voload: 5.000
inline constexpr NumberShape kMilliamps = {4, 6};       // Id * 1000: 5.000000
inline constexpr NumberShape kResistance = {2, 3};      // Ri: 500.000

}  // namespace report_format
