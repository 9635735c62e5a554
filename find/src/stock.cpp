#include "stock.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::string_view Trimmed(std::string_view s) {
  constexpr std::string_view kBlank = " \t\r\f\v";
  size_t begin = s.find_first_not_of(kBlank);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(kBlank) - begin + 1);
}

}  // namespace

StockRead ReadStockText(const std::string& name, const std::string& text) {
  StockRead read;
  std::string_view rest = text;
  for (size_t line = 1; !rest.empty(); ++line) {
    size_t end = rest.find('\n');
    std::string_view row = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::string_view value = Trimmed(row.substr(0, row.find('#')));
    if (value.empty()) continue;
    Parsed<Decimal> parsed = ParseResistance(value);
    if (!parsed) {
      read.error = name + ":" + std::to_string(line) + ": '" + std::string(value) + "': " + parsed.reason;
      read.values.clear();
      return read;
    }
    read.values.push_back(*parsed.value);
  }
  if (read.values.empty()) read.error = name + ": no resistance in the file";
  return read;
}

StockRead ReadStockFile(const std::string& path) {
  StockRead failed;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    failed.error = path + ": " + std::strerror(errno);
    return failed;
  }
  std::string text;
  char chunk[65536];
  size_t got = 0;
  while (text.size() <= kMaxStockBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  if (text.size() > kMaxStockBytes) {
    std::fclose(file);
    failed.error = path + ": larger than " + std::to_string(kMaxStockBytes >> 20) + " MiB: not a list of parts at hand";
    return failed;
  }
  // A directory opens, and its first read fails with EISDIR.
  int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error != 0) {
    failed.error = path + ": " + std::strerror(error);
    return failed;
  }
  return ReadStockText(path, text);
}
