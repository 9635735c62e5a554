#include "output.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

#include "digits.h"
#include "shortest.h"

namespace {

constexpr size_t kColumnCount = column::kCount;

std::string_view Prefixed(double value, const char* unit, int digits, char* out);

// An integer as std::to_chars writes it, at out with room for 24 bytes: a
// rank or a line below 10^8 in one 8-byte store.
char* IntegerText(int64_t value, char* out) {
  if constexpr (kDigitsInMemoryOrder) {
    if (value >= 0 && value < 100000000) {
      const int n = value == 0 ? 1 : DigitCount(static_cast<uint64_t>(value));
      const uint64_t digits = EightDigits(static_cast<uint32_t>(value)) >> (8 * (8 - n));
      std::memcpy(out, &digits, 8);
      return out + n;
    }
  }
  return std::to_chars(out, out + 24, value).ptr;
}

// The fields of one row: numbers in text of their own, names as read.
class Fields {
 public:
  std::string_view operator[](size_t c) const { return view_[c]; }
  void Set(size_t c, std::string_view text) { view_[c] = text; }
  // Text from elsewhere that can be read 16 bytes from its start, copied
  // into the field's own so that the line takes it in one fixed-size copy.
  void Copy(size_t c, std::string_view text) {
    if (text.size() > 16) return Set(c, text);
    std::memcpy(text_[c], text.data(), 16);
    view_[c] = std::string_view(text_[c], text.size());
  }
  // Whether n bytes can be read from the start of field c, past its end:
  // its text is made here, not Set from elsewhere.
  bool Readable(size_t c, size_t n) const {
    const char* at = view_[c].data();
    return at >= text_[c] && at + n <= text_[c] + kText;
  }
  void Fixed(size_t c, double value, int decimals) {
    char* text = text_[c];
    char* end = FixedText(value, decimals, text);
    // -1.8e-14 is "-0.0000" in print: a sign on nothing but zeros says nothing.
    char* begin = text;
    if (text[0] == '-' && std::all_of(text + 1, end, [](char d) { return d == '0' || d == '.'; })) ++begin;
    view_[c] = std::string_view(begin, static_cast<size_t>(end - begin));
  }
  void Integer(size_t c, int64_t value) {
    view_[c] = std::string_view(text_[c], static_cast<size_t>(IntegerText(value, text_[c]) - text_[c]));
  }
  void Prefixed(size_t c, double value, const char* unit, int digits) {
    view_[c] = ::Prefixed(value, unit, digits, text_[c]);
  }
  // "-2.02..+2.03": both ends with their signs.
  void Range(size_t c, double low, double high, int decimals) {
    char* p = text_[c];
    for (double v : {low, high}) {
      if (p != text_[c]) *p++ = '.', *p++ = '.';
      if (!(v < 0)) *p++ = '+';
      p = FixedText(v, decimals, p);
    }
    view_[c] = std::string_view(text_[c], static_cast<size_t>(p - text_[c]));
  }
  // Shortest text that reads back as the same double; "null" for none.
  void Shortest(size_t c, double value) {
    if (!std::isfinite(value)) {
      view_[c] = "null";
      return;
    }
    view_[c] = std::string_view(text_[c], static_cast<size_t>(ShortestText(value, text_[c]) - text_[c]));
  }

 private:
  static constexpr size_t kText = kFixedTextBytes;
  std::array<std::string_view, kColumnCount> view_;
  char text_[kColumnCount][kText];
};

// 2.30769e-6 with "A" and 4 digits -> "2.308uA"; 0 -> "0A".
std::string_view Prefixed(double value, const char* unit, int digits, char* out) {
  struct Prefix {
    double scale;
    const char* name;
  };
  constexpr Prefix kPrefixes[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}, {1, ""}, {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}};
  const Prefix* chosen = &kPrefixes[std::size(kPrefixes) - 1];
  if (value == 0 || !std::isfinite(value)) chosen = &kPrefixes[3];
  for (const Prefix& p : kPrefixes) {
    if (std::fabs(value) >= p.scale * (1 - 0.5e-4)) {
      chosen = &p;
      break;
    }
  }
  int n = std::snprintf(out, kFixedTextBytes, "%.*g%s%s", digits, value / chosen->scale, chosen->name, unit);
  return std::string_view(out, static_cast<size_t>(std::max(0, n)));
}

// The figure a column shows; 0 for a column that shows none.
double FigureOf(size_t c, const Figures& f) {
  switch (c) {
    case column::kUpperOhms: return f.upperOhms;
    case column::kLowerOhms: return f.lowerOhms;
    case column::kVo: return f.vo;
    case column::kVoLoad: return f.voLoad;
    case column::kErrorPct: return f.errorPct;
    case column::kWorstLow: return f.worstLow;
    case column::kWorstHigh: return f.worstHigh;
    case column::kCurrentMa: return f.currentMa;
    case column::kRiOhms: return f.riOhms;
    case column::kWorstLowPct: return f.worstLowPct;
    case column::kWorstHighPct: return f.worstHighPct;
    case column::kPartWMax: return f.partPowerMax;
    case column::kPartVMax: return f.partVoltageMax;
    default: return 0;
  }
}

// The decimals of a figure's column in the wide table: ohms 3, volts and
// percents 4, milliamps and watts 6; -1 for a column that is not one figure.
constexpr std::array<int, kColumnCount> kWideDecimals = [] {
  std::array<int, kColumnCount> decimals{};
  for (int& d : decimals) d = -1;
  for (size_t c : {column::kUpperOhms, column::kLowerOhms, column::kRiOhms}) decimals[c] = kOhmsDecimals;
  for (size_t c : {column::kVo, column::kVoLoad, column::kErrorPct, column::kWorstLow, column::kWorstHigh,
                   column::kWorstLowPct, column::kWorstHighPct, column::kPartVMax})
    decimals[c] = 4;
  for (size_t c : {column::kCurrentMa, column::kPartWMax}) decimals[c] = 6;
  return decimals;
}();

// One field as the table shows it; names stay as read.  Narrow: the fewest
// digits that tell dividers apart, with prefixes and units.
void TableField(size_t c, size_t rank, const Ranked& r, bool narrow, Fields& cells) {
  const Figures& f = r.figures;
  if (narrow) {
    switch (c) {
      case column::kCurrentMa: return cells.Prefixed(c, f.currentMa / 1000, "A", 4);
      case column::kRiOhms: return cells.Prefixed(c, f.riOhms, "", 4);
      case column::kPartWMax: return cells.Prefixed(c, f.partPowerMax, "W", 3);
      case column::kPartVMax: return cells.Prefixed(c, f.partVoltageMax, "V", 4);
      default: break;
    }
  }
  switch (c) {
    case column::kRank: return cells.Integer(c, static_cast<int64_t>(rank));
    case column::kUpper: return cells.Set(c, r.upper);
    case column::kLower: return cells.Set(c, r.lower);
    case column::kParts: return cells.Integer(c, f.parts);
    case column::kLine: return cells.Integer(c, r.keys.line);
    case column::kWorstPct: return cells.Range(c, f.worstLowPct, f.worstHighPct, 2);
    // A leg's ohms, where its name came with their text (a part's ohms are positive: no "-0.000").
    case column::kUpperOhms:
      if (r.upperOhmsTable.empty()) break;
      return cells.Copy(c, r.upperOhmsTable);
    case column::kLowerOhms:
      if (r.lowerOhmsTable.empty()) break;
      return cells.Copy(c, r.lowerOhmsTable);
    default:
      break;
  }
  if (kWideDecimals[c] >= 0) cells.Fixed(c, FigureOf(c, f), kWideDecimals[c]);
}

void DataFields(size_t rank, const Ranked& r, Fields& cells) {
  const Figures& f = r.figures;
  cells.Integer(column::kRank, static_cast<int64_t>(rank));
  cells.Set(column::kUpper, r.upper);
  cells.Set(column::kLower, r.lower);
  cells.Integer(column::kParts, f.parts);
  cells.Shortest(column::kUpperOhms, f.upperOhms);
  cells.Shortest(column::kLowerOhms, f.lowerOhms);
  cells.Shortest(column::kVo, f.vo);
  cells.Shortest(column::kVoLoad, f.voLoad);
  cells.Shortest(column::kErrorPct, f.errorPct);
  cells.Shortest(column::kWorstLow, f.worstLow);
  cells.Shortest(column::kWorstHigh, f.worstHigh);
  cells.Shortest(column::kCurrentMa, f.currentMa);
  cells.Shortest(column::kRiOhms, f.riOhms);
  cells.Integer(column::kLine, r.keys.line);
  cells.Shortest(column::kWorstLowPct, f.worstLowPct);
  cells.Shortest(column::kWorstHighPct, f.worstHighPct);
  cells.Shortest(column::kPartWMax, f.partPowerMax);
  cells.Shortest(column::kPartVMax, f.partVoltageMax);
}

bool IsTextColumn(size_t c) { return c == column::kUpper || c == column::kLower; }

void JsonText(std::string_view text, std::string& out) {
  out += '"';
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7f) {
      // Names are ASCII; anything else is written as a code point of its byte.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

// Text made in place: room at its end is taken without being cleared (a
// row writes into more than it needs), then cut back to what was written.
class Text {
 public:
  // n bytes to write at the end, returned; End() tells where the text stops.
  char* Room(size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    return data_.get() + size_;
  }
  void End(char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  Text& operator+=(std::string_view text) {
    End(static_cast<char*>(std::memcpy(Room(text.size()), text.data(), text.size())) + text.size());
    return *this;
  }
  Text& operator+=(char c) {
    char* p = Room(1);
    *p = c;
    End(p + 1);
    return *this;
  }
  std::string_view view() const { return std::string_view(data_.get(), size_); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

 private:
  void Grow(size_t n) {
    const size_t capacity = std::max(size_ + n, 2 * capacity_);
    std::unique_ptr<char[]> data(new char[capacity]);  // not cleared
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Collects text and hands it on in pieces.
class Pieces {
 public:
  explicit Pieces(TextSink& sink) : sink_(sink) { text_.Room(kPiece + 4096); }
  ~Pieces() { Flush(); }
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  Text& text() { return text_; }
  // After each row: passes the text on once a piece is full.
  void Row() {
    if (text_.size() >= kPiece) Flush();
  }
  void Flush() {
    if (!text_.empty()) sink_.Write(text_.view());
    text_.clear();
  }
  // Text made elsewhere, after what is held.
  void Pass(std::string_view text) {
    Flush();
    sink_.Write(text);
  }

 private:
  static constexpr size_t kPiece = 64 * 1024;
  TextSink& sink_;
  Text text_;
};

// The narrow table's headings.
const char* Heading(size_t c, bool narrow) {
  if (!narrow) return kColumnNames[c];
  switch (c) {
    case column::kVoLoad: return "vout";
    case column::kErrorPct: return "error%";
    case column::kWorstPct: return "worst%";
    case column::kCurrentMa: return "current";
    case column::kRiOhms: return "Ri";
    case column::kPartWMax: return "P_part";
    case column::kPartVMax: return "V_part";
    default: return kColumnNames[c];
  }
}

using Widths = std::array<size_t, kColumnCount>;

// Copies n bytes, one fixed-size copy for the short ones: the bytes past n
// land where the line goes on, inside the room TableLine makes.
constexpr size_t kShortCopy = 16;
inline char* Put(char* p, const char* from, size_t n) {
  if (n <= kShortCopy) {
    std::memcpy(p, from, kShortCopy);
  } else {
    std::memcpy(p, from, n);
  }
  return p + n;
}
inline char* Spaces(char* p, size_t n) {
  if (n <= kShortCopy)
    std::memset(p, ' ', kShortCopy);  // a fixed size: stores, not a call
  else
    std::memset(p, ' ', n);
  return p + n;
}

void TableLine(const Fields& cells, const Widths& width, const Layout& layout, Text& out) {
  size_t room = 1 + kShortCopy;
  for (size_t c : layout.columns) room += 2 + width[c] + kShortCopy;
  char* const line = out.Room(room);
  char* p = line;
  for (size_t i = 0; i < layout.columns.size(); ++i) {
    size_t c = layout.columns[i];
    size_t w = width[c];
    std::string_view cell = cells[c];
    if (i > 0) {
      // Narrow: one space between numbers, two around the rank and the names.
      bool close = layout.narrow && !IsTextColumn(c) && !IsTextColumn(layout.columns[i - 1]) &&
                   layout.columns[i - 1] != column::kRank;
      p = Spaces(p, close ? 1 : 2);
    }
    // A short copy reads 16 bytes: only from a field's own text.
    if (IsTextColumn(c)) {
      p = static_cast<char*>(std::memcpy(p, cell.data(), cell.size())) + cell.size();
      p = Spaces(p, w - cell.size());
    } else {
      p = Spaces(p, w - cell.size());
      p = cells.Readable(c, kShortCopy) ? Put(p, cell.data(), cell.size())
                                        : static_cast<char*>(std::memcpy(p, cell.data(), cell.size())) + cell.size();
    }
  }
  while (p > line && p[-1] == ' ') --p;
  *p++ = '\n';
  out.End(p);
}

void Widen(const Fields& cells, const Layout& layout, Widths& width) {
  for (size_t c : layout.columns) width[c] = std::max(width[c], cells[c].size());
}

void RowFields(size_t rank, const Ranked& r, const Layout& layout, Fields& cells) {
  // The layout's columns only: the others are never read.
  for (size_t c : layout.columns) TableField(c, rank, r, layout.narrow, cells);
}

void HeadingFields(const Layout& layout, Fields& cells) {
  for (size_t c = 0; c < kColumnCount; ++c) cells.Set(c, Heading(c, layout.narrow));
}

// The widest fields of the wide table's columns, from the extremes of their
// values: a figure's fixed text grows with its magnitude on either side of
// zero (rounding keeps the order, and "-0.0000" is written "0.0000"), and so
// does an integer's, so a column's widest field is that of its largest or of
// its smallest value.  A row costs its figures and a few compares instead of
// the text of its fields.
class Extremes {
 public:
  // Whether the layout's columns are all figures, integers and names.
  static bool Fit(const Layout& layout) {
    if (layout.narrow) return false;
    return std::all_of(layout.columns.begin(), layout.columns.end(), [](size_t c) {
      return kWideDecimals[c] >= 0 || IsTextColumn(c) || c == column::kRank || c == column::kParts ||
             c == column::kLine;
    });
  }
  explicit Extremes(const Layout& layout) {
    for (size_t c : layout.columns) (kWideDecimals[c] >= 0 ? figures_ : others_).push_back(c);
  }
  void Add(const Ranked& r) {
    for (size_t c : figures_) {
      double v = FigureOf(c, r.figures);
      if (std::isfinite(v)) {
        low_[c] = seen_[c] ? std::min(low_[c], v) : v;
        high_[c] = seen_[c] ? std::max(high_[c], v) : v;
        seen_[c] = true;
      } else {
        // Not a figure to list; measured as it would be written all the same.
        char text[kFixedTextBytes];
        unfinite_[c] = std::max(unfinite_[c], static_cast<size_t>(FixedText(v, kWideDecimals[c], text) - text));
      }
    }
    for (size_t c : others_) {
      switch (c) {
        case column::kUpper: names_[c] = std::max(names_[c], r.upper.size()); break;
        case column::kLower: names_[c] = std::max(names_[c], r.lower.size()); break;
        case column::kParts: Integer(c, r.figures.parts); break;
        case column::kLine: Integer(c, r.keys.line); break;
        default: break;
      }
    }
  }
  // The widest fields of the rows added, the rank column as wide as `last`.
  void Widen(size_t last, Fields& cells, Widths& width) const {
    auto widen = [&width, &cells](size_t c) { width[c] = std::max(width[c], cells[c].size()); };
    for (size_t c : figures_) {
      width[c] = std::max(width[c], unfinite_[c]);
      if (!seen_[c]) continue;
      for (double v : {low_[c], high_[c]}) cells.Fixed(c, v, kWideDecimals[c]), widen(c);
    }
    for (size_t c : others_) {
      if (IsTextColumn(c)) {
        width[c] = std::max(width[c], names_[c]);
      } else if (c == column::kRank) {
        if (last > 0) cells.Integer(c, static_cast<int64_t>(last)), widen(c);
      } else if (seenInteger_[c]) {
        for (int64_t v : {lowInteger_[c], highInteger_[c]}) cells.Integer(c, v), widen(c);
      }
    }
  }

 private:
  void Integer(size_t c, int64_t v) {
    lowInteger_[c] = seenInteger_[c] ? std::min(lowInteger_[c], v) : v;
    highInteger_[c] = seenInteger_[c] ? std::max(highInteger_[c], v) : v;
    seenInteger_[c] = true;
  }
  std::vector<size_t> figures_;
  std::vector<size_t> others_;
  std::array<double, kColumnCount> low_{};
  std::array<double, kColumnCount> high_{};
  std::array<bool, kColumnCount> seen_{};
  std::array<size_t, kColumnCount> unfinite_{};
  std::array<size_t, kColumnCount> names_{};
  std::array<int64_t, kColumnCount> lowInteger_{};
  std::array<int64_t, kColumnCount> highInteger_{};
  std::array<bool, kColumnCount> seenInteger_{};
};

// The widths of the columns over the heading and every row; the rank column
// is as wide as the last rank.
Widths ColumnWidths(const ListedRows& rows, const Layout& layout) {
  auto fields = std::make_unique<Fields>();
  HeadingFields(layout, *fields);
  Widths width{};
  Widen(*fields, layout, width);
  std::vector<Widths> partWidths(rows.parts(), width);
  auto measure = [&rows, &partWidths, &layout, last = rows.size()](size_t part) {
    auto cells = std::make_unique<Fields>();
    if (Extremes::Fit(layout)) {
      Extremes extremes(layout);
      rows.ForEachIn(part, [&extremes](const Ranked& r) {
        extremes.Add(r);
        return true;
      });
      extremes.Widen(last, *cells, partWidths[part]);
      return;
    }
    rows.ForEachIn(part, [&](const Ranked& r) {
      RowFields(last, r, layout, *cells);
      Widen(*cells, layout, partWidths[part]);
      return true;
    });
  };
  if (rows.parts() == 1 || rows.size() < 100000) {
    for (size_t part = 0; part < rows.parts(); ++part) measure(part);
  } else {
    // A part whose thread cannot start, or fails, is measured here instead.
    std::vector<char> done(rows.parts(), 0);
    auto tryMeasure = [&measure, &done](size_t part) {
      try {
        measure(part);
        done[part] = 1;
      } catch (...) {
      }
    };
    std::vector<std::thread> threads;
    for (size_t part = 0; part < rows.parts(); ++part) {
      try {
        threads.emplace_back(tryMeasure, part);
      } catch (const std::system_error&) {
        break;
      }
    }
    for (std::thread& t : threads) t.join();
    for (size_t part = 0; part < rows.parts(); ++part)
      if (!done[part]) {
        partWidths[part] = width;
        measure(part);
      }
  }
  for (const Widths& w : partWidths)
    for (size_t c = 0; c < kColumnCount; ++c) width[c] = std::max(width[c], w[c]);
  return width;
}

int UsableCpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// Writes every row in rank order through rowText(rank, row, fields, text):
// in turn for a short list; a long one in batches of rows, in a ring: this
// thread walks the order into free batches and writes the formatted ones in
// rank order, while a thread per CPU makes and formats the rows of queued
// ones, so that walking, formatting and writing overlap.  Threads that cannot
// start leave the batches to those that did, down to this one alone.
template <typename RowText>
void WriteRows(const ListedRows& rows, Pieces& out, RowText&& rowText) {
  constexpr size_t kBatch = 4096;
  const size_t threads = static_cast<size_t>(std::min(8, UsableCpus()));
  if (threads < 2 || rows.size() < 4 * kBatch) {
    auto fields = std::make_unique<Fields>();
    size_t rank = 0;
    rows.ForEach([&](const Ranked& r) {
      rowText(++rank, r, *fields, out.text());
      out.Row();
      return true;
    });
    return;
  }
  struct Batch {
    std::vector<ListedRows::Place> places;
    size_t firstRank = 0;
    Text text;
    std::unique_ptr<Fields> fields = std::make_unique<Fields>();
    Ranked row;
    bool done = false;
  };
  std::vector<Batch> ring(2 * threads + 2);
  std::mutex mutex;
  std::condition_variable queued;
  std::condition_variable formatted;
  std::deque<Batch*> queue;
  bool closed = false;
  std::exception_ptr failed;
  auto format = [&](Batch& b) {
    try {
      b.text.clear();
      constexpr size_t kRowsAhead = 16;
      constexpr size_t kNamesAhead = 8;
      const size_t n = b.places.size();
      for (size_t i = 0; i < n; ++i) {
        rows.Prefetch(b.places[std::min(i + kRowsAhead, n - 1)], b.places[std::min(i + kNamesAhead, n - 1)]);
        rows.RowAt(b.places[i], b.row);
        rowText(b.firstRank + i, b.row, *b.fields, b.text);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failed) failed = std::current_exception();
    }
  };
  auto work = [&] {
    for (;;) {
      Batch* b;
      {
        std::unique_lock<std::mutex> lock(mutex);
        queued.wait(lock, [&] { return closed || !queue.empty(); });
        if (closed) return;
        b = queue.front();
        queue.pop_front();
      }
      format(*b);
      {
        std::lock_guard<std::mutex> lock(mutex);
        b->done = true;
      }
      formatted.notify_one();
    }
  };
  // The workers end before this function does, whichever way it leaves.
  struct Pool {
    std::mutex& mutex;
    std::condition_variable& queued;
    bool& closed;
    std::vector<std::thread> threads;
    ~Pool() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
      }
      queued.notify_all();
      for (std::thread& t : threads) t.join();
    }
  } pool{mutex, queued, closed, {}};
  for (size_t i = 0; i < threads; ++i) {
    try {
      pool.threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  const bool alone = pool.threads.empty();
  ListedRows::Walk walk(rows);
  size_t rank = 0;
  size_t issued = 0;
  size_t written = 0;
  bool more = true;
  for (;;) {
    while (more && issued - written < ring.size()) {
      Batch& b = ring[issued % ring.size()];
      walk.Next(kBatch, b.places);
      if (b.places.empty()) {
        more = false;
        break;
      }
      b.firstRank = rank + 1;
      rank += b.places.size();
      b.done = false;
      ++issued;
      if (alone) {
        format(b);
        b.done = true;
        break;  // written right away, one batch held at a time
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(&b);
      }
      queued.notify_one();
    }
    if (written == issued) break;
    Batch& next = ring[written % ring.size()];
    {
      std::unique_lock<std::mutex> lock(mutex);
      formatted.wait(lock, [&] { return next.done || failed != nullptr; });
      if (failed) std::rethrow_exception(failed);
    }
    out.Pass(next.text.view());
    ++written;
  }
  std::lock_guard<std::mutex> lock(mutex);
  if (failed) std::rethrow_exception(failed);
}

void WriteTable(const ListedRows& rows, const Layout& layout, TextSink& sink) {
  Widths width = ColumnWidths(rows, layout);
  auto fields = std::make_unique<Fields>();
  Fields& cells = *fields;
  Pieces out(sink);
  HeadingFields(layout, cells);
  TableLine(cells, width, layout, out.text());
  WriteRows(rows, out, [&width, &layout](size_t rank, const Ranked& r, Fields& f, Text& text) {
    RowFields(rank, r, layout, f);
    TableLine(f, width, layout, text);
  });
}

// A data field's text at p, returning its end: numbers in their shortest
// round-trip form ("null" for none), names left to the format.
char* DataNumber(size_t c, size_t rank, const Ranked& r, char* p) {
  const Figures& f = r.figures;
  auto shortest = [p](double value) { return NumberText(value, p); };
  auto known = [p](std::string_view text) { return std::copy(text.begin(), text.end(), p); };
  switch (c) {
    case column::kRank: return IntegerText(static_cast<int64_t>(rank), p);
    case column::kParts: return IntegerText(f.parts, p);
    case column::kLine: return IntegerText(r.keys.line, p);
    case column::kUpperOhms: return r.upperOhmsText.empty() ? shortest(f.upperOhms) : known(r.upperOhmsText);
    case column::kLowerOhms: return r.lowerOhmsText.empty() ? shortest(f.lowerOhms) : known(r.lowerOhmsText);
    case column::kVo: return shortest(f.vo);
    case column::kVoLoad: return shortest(f.voLoad);
    case column::kErrorPct: return shortest(f.errorPct);
    case column::kWorstLow: return shortest(f.worstLow);
    case column::kWorstHigh: return shortest(f.worstHigh);
    case column::kCurrentMa: return shortest(f.currentMa);
    case column::kRiOhms: return shortest(f.riOhms);
    case column::kWorstLowPct: return shortest(f.worstLowPct);
    case column::kWorstHighPct: return shortest(f.worstHighPct);
    case column::kPartWMax: return shortest(f.partPowerMax);
    case column::kPartVMax: return shortest(f.partVoltageMax);
    default: return p;
  }
}
// The most a number takes: "-2.2250738585072014e-308", or a 64-bit integer.
constexpr size_t kNumberBytes = std::max(kShortestTextBytes, size_t{24});
static_assert(kNumberBytes >= 24);

constexpr std::array<size_t, kColumnCount> kColumnNameLengths = [] {
  std::array<size_t, kColumnCount> lengths{};
  for (size_t c = 0; c < kColumnCount; ++c) lengths[c] = std::char_traits<char>::length(kColumnNames[c]);
  return lengths;
}();

std::string_view NameOf(size_t c, const Ranked& r) { return c == column::kUpper ? r.upper : r.lower; }

// Room for one row of the layout, names taking up to `perByte` bytes a
// byte: what every row needs, added up once, and its names' share.
class RowRoom {
 public:
  RowRoom(const Layout& layout, size_t perByte) : perByte_(perByte) {
    for (size_t c : layout.columns) {
      fixed_ += 8 + kColumnNameLengths[c] + (IsTextColumn(c) ? 2 : kNumberBytes);
      upper_ = upper_ || c == column::kUpper;
      lower_ = lower_ || c == column::kLower;
    }
  }
  size_t operator()(const Ranked& r) const {
    return fixed_ + perByte_ * ((upper_ ? r.upper.size() : 0) + (lower_ ? r.lower.size() : 0));
  }

 private:
  size_t perByte_;
  size_t fixed_ = 8;
  bool upper_ = false;
  bool lower_ = false;
};

// One row's bytes appended to out, written in place within a bound.
template <typename Write>
void AppendRow(Text& out, size_t bound, Write&& write) {
  out.End(write(out.Room(bound)));
}

char* CsvName(std::string_view field, char* p) {
  if (std::none_of(field.begin(), field.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }))
    return std::copy(field.begin(), field.end(), p);
  *p++ = '"';
  for (char c : field) {
    if (c == '"') *p++ = '"';
    *p++ = c;
  }
  *p++ = '"';
  return p;
}

void WriteCsv(const ListedRows& rows, const Layout& layout, TextSink& sink) {
  Pieces out(sink);
  Text& s = out.text();
  for (size_t i = 0; i < layout.columns.size(); ++i) {
    if (i > 0) s += ',';
    s += kColumnNames[layout.columns[i]];
  }
  s += "\r\n";
  WriteRows(rows, out, [&layout, room = RowRoom(layout, 2)](size_t rank, const Ranked& r, Fields&, Text& text) {
    AppendRow(text, room(r), [&](char* p) {
      for (size_t i = 0; i < layout.columns.size(); ++i) {
        size_t c = layout.columns[i];
        if (i > 0) *p++ = ',';
        p = IsTextColumn(c) ? CsvName(NameOf(c, r), p) : DataNumber(c, rank, r, p);
      }
      *p++ = '\r';
      *p++ = '\n';
      return p;
    });
  });
}

void Members(const Fields& fields, const Layout& layout, std::string& s) {
  for (size_t i = 0; i < layout.columns.size(); ++i) {
    size_t c = layout.columns[i];
    if (i > 0) s += ", ";
    s += '"';
    s += kColumnNames[c];
    s += "\": ";
    if (IsTextColumn(c))
      JsonText(fields[c], s);
    else
      s += fields[c];
  }
}

char* JsonName(std::string_view text, char* p) {
  *p++ = '"';
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *p++ = '\\';
      *p++ = c;
    } else if (u < 0x20 || u >= 0x7f) {
      // As JsonText writes it: the code point of the byte.
      constexpr char kHex[] = "0123456789abcdef";
      p = std::copy_n("\\u00", 4, p);
      *p++ = kHex[u >> 4];
      *p++ = kHex[u & 15];
    } else {
      *p++ = c;
    }
  }
  *p++ = '"';
  return p;
}

void WriteJson(const ListedRows& rows, const Layout& layout, TextSink& sink) {
  Pieces out(sink);
  Text& s = out.text();
  if (rows.size() == 0) {
    s += "[]\n";
    return;
  }
  s += "[\n";
  WriteRows(rows, out, [&layout, last = rows.size(), room = RowRoom(layout, 6)](size_t rank, const Ranked& r, Fields&,
                                                                                Text& text) {
    AppendRow(text, room(r), [&](char* p) {
      p = std::copy_n("  {", 3, p);
      for (size_t i = 0; i < layout.columns.size(); ++i) {
        size_t c = layout.columns[i];
        if (i > 0) *p++ = ',', *p++ = ' ';
        *p++ = '"';
        p = std::copy_n(kColumnNames[c], kColumnNameLengths[c], p);
        *p++ = '"', *p++ = ':', *p++ = ' ';
        p = IsTextColumn(c) ? JsonName(NameOf(c, r), p) : DataNumber(c, rank, r, p);
      }
      return rank < last ? std::copy_n("},\n", 3, p) : std::copy_n("}\n", 2, p);
    });
  });
  out.text() += "]\n";
}

}  // namespace

void JsonString(std::string_view text, std::string& out) { JsonText(text, out); }

void JsonMembers(size_t rank, const Ranked& row, const Layout& layout, std::string& out) {
  auto fields = std::make_unique<Fields>();
  DataFields(rank, row, *fields);
  Members(*fields, layout, out);
}

const Layout& RankLayout() {
  using namespace column;
  static const Layout layout{{kRank, kUpper, kLower, kParts, kUpperOhms, kLowerOhms, kVo, kVoLoad, kErrorPct,
                              kWorstLow, kWorstHigh, kCurrentMa, kRiOhms, kLine},
                             false};
  return layout;
}

const Layout& FindLayout() {
  using namespace column;
  static const Layout layout{{kRank, kUpper, kLower, kParts, kUpperOhms, kLowerOhms, kVo, kVoLoad, kErrorPct,
                              kWorstLow, kWorstHigh, kWorstLowPct, kWorstHighPct, kCurrentMa, kRiOhms, kPartWMax,
                              kPartVMax},
                             false};
  return layout;
}

const Layout& FindTableLayout() {
  using namespace column;
  static const Layout layout{
      {kRank, kUpper, kLower, kParts, kVoLoad, kErrorPct, kWorstPct, kCurrentMa, kRiOhms, kPartWMax, kPartVMax}, true};
  return layout;
}

void WriteList(const ListedRows& rows, Format format, TextSink& out, const Layout& layout) {
  switch (format) {
    case Format::kTable: return WriteTable(rows, layout, out);
    case Format::kCsv: return WriteCsv(rows, layout, out);
    case Format::kJson: return WriteJson(rows, layout, out);
  }
}

void StdoutSink::Write(std::string_view text) {
  if (error_ == 0 && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) error_ = errno;
}

int StdoutSink::Finish() {
  if (error_ == 0 && std::fflush(stdout) != 0) error_ = errno;
  return error_;
}
