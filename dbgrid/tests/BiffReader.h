// A reader of worksheet records (the grid's BIFF export), independent of
// the writer: the records in order, and the cells by row and column.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct BiffRecord {
  int Type = 0;
  std::string Data;
  int U16(size_t at) const { return (unsigned char)Data.at(at) | ((unsigned char)Data.at(at + 1) << 8); }
};

inline std::vector<BiffRecord> ReadRecords(const std::string& bytes) {
  std::vector<BiffRecord> records;
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    BiffRecord r;
    r.Type = (unsigned char)bytes[at] | ((unsigned char)bytes[at + 1] << 8);
    size_t length = (unsigned char)bytes[at + 2] | ((unsigned char)bytes[at + 3] << 8);
    if (at + 4 + length > bytes.size()) throw std::runtime_error("record runs past the end of the file");
    r.Data = bytes.substr(at + 4, length);
    records.push_back(r);
    at += 4 + length;
  }
  if (at != bytes.size()) throw std::runtime_error("bytes after the last record");
  return records;
}

// A cell as read back: its record type, style and value (text or number).
struct BiffCell {
  int Type = 0, XF = 0;
  std::string Text;
  double Number = 0;
};
using CellMap = std::map<std::pair<int, int>, BiffCell>;

inline BiffCell At(const CellMap& cells, int row, int col) {
  auto it = cells.find({row, col});
  return it == cells.end() ? BiffCell() : it->second;
}

inline CellMap ReadCells(const std::vector<BiffRecord>& records) {
  CellMap cells;
  for (const BiffRecord& r : records) {
    if (r.Type != 0x0201 && r.Type != 0x0203 && r.Type != 0x0204 && r.Type != 0x027E && r.Type != 0x0406) continue;
    BiffCell c;
    c.Type = r.Type;
    c.XF = r.U16(4);
    if (r.Type == 0x0204) {
      c.Text = r.Data.substr(8, size_t(r.U16(6)));
    } else if (r.Type == 0x0203) {
      std::memcpy(&c.Number, r.Data.data() + 6, 8);
    } else if (r.Type == 0x027E) {
      int32_t rk;
      std::memcpy(&rk, r.Data.data() + 6, 4);
      EXPECT_EQ(rk & 3, 2) << "an RK here is always an unscaled integer";
      c.Number = rk >> 2;
    } else if (r.Type == 0x0406) {
      c.Text = r.Data.substr(18);  // the formula tokens
    }
    cells[{r.U16(0), r.U16(2)}] = c;
  }
  return cells;
}

// VELTRANE_KEEP_EXPORTS=dir keeps a copy of an exported file, named after the
// test, to open it elsewhere.
inline void KeepExport(const std::string& file) {
  const char* keep = std::getenv("VELTRANE_KEEP_EXPORTS");
  if (!keep) return;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path to = std::filesystem::path(keep) / info->name();
  to += std::filesystem::path(file).extension();
  std::filesystem::copy_file(file, to, std::filesystem::copy_options::overwrite_existing);
}
