// The status text table (see status_text.h).
#include "status_text.h"

#include "platform/fs.h"
#include "text_fields.h"

namespace dovrin {

// Reads cells with two flags: `quoted` is set only by a quote that opens a cell, so a quote after
// other text in a cell is kept as a plain character, and `cell_started` says whether the current
// cell already has text. After a closing quote, further characters are added to the same cell, so
// "ab"c gives abc. Example: "x,\"a,b\"\r\ny" gives the rows {x, a,b} and {y}.
std::vector<std::vector<std::string>> parse_csv_rows(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  bool cell_started = false;
  auto end_row = [&] {
    row.push_back(std::move(cell));
    cell.clear();
    // A CR LF pair ends the row at CR, and the LF then ends a row holding one empty cell; dropping
    // such rows keeps line ends from adding rows.
    if (!(row.size() == 1 && row[0].empty())) rows.push_back(std::move(row));
    row.clear();
    cell_started = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell += c;
      }
    } else if (c == '"' && !cell_started) {
      quoted = true;
      cell_started = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
      cell_started = false;
    } else if (c == '\r' || c == '\n') {
      end_row();
    } else {
      cell += c;
      cell_started = true;
    }
  }
  // Flushes a last row that has no line end after it.
  if (!cell.empty() || !row.empty()) end_row();
  return rows;
}

// The first row kept fixes the column count and is itself stored as a row. Later rows with a
// different count are skipped. The dash is searched from index 1, so a leading minus sign is not
// taken as a range: "-5-3" gives low -5 and high 3, and "40022" gives 40022 to 40022.
ErrorCodeToString ErrorCodeToString::FromText(std::string_view csv) {
  ErrorCodeToString table;
  table.loaded_ = true;
  for (auto& cells : parse_csv_rows(csv)) {
    if (table.columns_ == 0) table.columns_ = cells.size();
    if (cells.size() != table.columns_) continue;
    Row row;
    const std::string& key = cells[0];
    const auto dash = key.find('-', 1);
    if (dash != std::string::npos) {
      row.low = leading_decimal(key.substr(0, dash));
      row.high = leading_decimal(key.substr(dash + 1));
    } else {
      row.low = row.high = leading_decimal(key);
    }
    row.cells = std::move(cells);
    table.rows_.push_back(std::move(row));
  }
  return table;
}

ErrorCodeToString ErrorCodeToString::FromFile(const std::string& path) {
  auto bytes = platform::fs::read_file(path);
  // An unreadable file gives an unloaded table, so lookups answer kStatusTableNotLoaded and not
  // kStatusCodeNotFound.
  if (!bytes) return ErrorCodeToString();
  return FromText(*bytes);
}

// Rows are tried in file order, so where ranges overlap the earlier row wins. A cell of 254 bytes
// fits the 255-byte buffer, but one of 255 gives kStatusTextTooLong and is not cut. `text` changes
// only on success.
int ErrorCodeToString::Lookup(long long code, int column, std::string& text) const {
  if (!loaded_) return kStatusTableNotLoaded;
  if (column < 0 || static_cast<std::size_t>(column) >= columns_) return kStatusColumnBeyondTable;
  for (const Row& row : rows_) {
    if (code < row.low || code > row.high) continue;
    const std::string& cell = row.cells[static_cast<std::size_t>(column)];
    if (cell.size() + 1 > kStatusTextBufferSize) return kStatusTextTooLong;
    text = cell;
    return 0;
  }
  return kStatusCodeNotFound;
}

}  // namespace dovrin
