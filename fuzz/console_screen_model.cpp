// Fuzz target of the console's screen model. The first byte is the size of
// the scrolling area asked for (any value, negative ones too); every further
// step writes bytes, puts one, ends a line, moves the cursor left, clears or
// places the cursor anywhere. After each step the cursor must lie inside the
// 80 x 25 screen and agree with a plain reference model of the PC teletype,
// and so must the scroll count; the rows are compared every few steps and at
// the end, there also cell by cell and trimmed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/model/screen_model.hpp"
#include "console/testing/doubles.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/input.hpp"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The PC teletype written plainly: rows as strings; a line feed at the
// bottom of the scrolling area drops that area's top row and opens a blank
// one at its bottom; below the area the cursor goes down to the last row.
class Reference {
 public:
  explicit Reference(int scrollRows)
      : area_(scrollRows < 1       ? 1
              : scrollRows > kRows ? kRows
                                   : scrollRows) {}

  void put(std::uint8_t b) {
    if (b == '\r') {
      column = 0;
    } else if (b == '\n') {
      lineFeed();
    } else if (b == '\b') {
      column = column > 0 ? column - 1 : 0;
    } else if (b != '\a') {
      rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = static_cast<char>(b);
      if (++column == kColumns) {
        column = 0;
        lineFeed();
      }
    }
  }
  void cursorLeft() {
    if (column > 0) {
      --column;
    } else if (row > 0) {
      --row;
      column = kColumns - 1;
    }
  }
  void clear() {
    rows.assign(kRows, blankRow());
    row = 0;
    column = 0;
  }
  void place(int r, int c) {
    row = std::clamp(r, 0, kRows - 1);
    column = std::clamp(c, 0, kColumns - 1);
  }

  std::vector<std::string> rows = std::vector<std::string>(kRows, blankRow());
  int row = 0;
  int column = 0;
  long scrolls = 0;

 private:
  static std::string blankRow() { return std::string(kColumns, ' '); }
  void lineFeed() {
    if (row == area_ - 1) {
      rows.erase(rows.begin());
      rows.insert(rows.begin() + (area_ - 1), blankRow());
      ++scrolls;
    } else if (row < kRows - 1) {
      ++row;
    }
  }
  int area_;
};

// Fails unless every row of the model is the reference's.
void compareRows(const console::ScreenModel& model, const Reference& ref, std::string_view input,
                 int step) {
  for (int r = 0; r < kRows; ++r) {
    const std::string& want = ref.rows[static_cast<std::size_t>(r)];
    const std::string got = model.rowText(r, false);
    FUZZ_EXPECT(got == want, "input \"" << fuzz::shown(input) << "\", step " << step << ": row "
                                        << r << " \"" << fuzz::shown(got) << "\", expected \""
                                        << fuzz::shown(want) << '"');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::asText(data, size);
  fuzz::ByteStream bytes(data, size);
  const int scrollRows = static_cast<std::int8_t>(bytes.next());
  console::ScreenModel model(scrollRows);
  Reference ref(scrollRows);
  FUZZ_EXPECT(model.scrollRows() >= 1 && model.scrollRows() <= kRows,
              "a scrolling area of " << model.scrollRows() << " rows from " << scrollRows);
  for (int step = 1; !bytes.empty(); ++step) {
    const std::uint8_t op = bytes.next();
    switch (op % 8) {
      case 0:
      case 1: {
        const std::string_view text = bytes.take(op / 8 + 1u);
        model.write(text);
        for (const char c : text) {
          ref.put(static_cast<std::uint8_t>(c));
        }
        break;
      }
      case 2: {
        const std::uint8_t b = bytes.next();
        model.put(b);
        ref.put(b);
        break;
      }
      case 3:
        model.lineEnd();
        ref.put('\r');
        ref.put('\n');
        break;
      case 4:
        model.cursorLeft();
        ref.cursorLeft();
        break;
      case 5:
        model.clear();
        ref.clear();
        break;
      case 6: {
        const int r = static_cast<std::int8_t>(bytes.next());
        const int c = static_cast<std::int8_t>(bytes.next());
        console::testing::placeCursor(model, r, c);
        ref.place(r, c);
        break;
      }
      default: {
        // A run of one byte, long enough to wrap rows and scroll.
        const std::uint8_t b = bytes.next();
        const std::string run(op / 8 * 3u + 1, static_cast<char>(b));
        model.write(run);
        for (const char c : run) {
          ref.put(static_cast<std::uint8_t>(c));
        }
        break;
      }
    }
    FUZZ_EXPECT(
        model.row() >= 0 && model.row() < kRows && model.column() >= 0 && model.column() < kColumns,
        "input \"" << fuzz::shown(input) << "\", step " << step << ": cursor at " << model.row()
                   << ',' << model.column() << " is off the screen");
    FUZZ_EXPECT(model.row() == ref.row && model.column() == ref.column,
                "input \"" << fuzz::shown(input) << "\", step " << step << ": cursor at "
                           << model.row() << ',' << model.column() << ", expected " << ref.row
                           << ',' << ref.column);
    FUZZ_EXPECT(model.scrollCount() == ref.scrolls,
                "input \"" << fuzz::shown(input) << "\", step " << step << ": scrolled "
                           << model.scrollCount() << " times, expected " << ref.scrolls);
    if (step % 16 == 0) {
      compareRows(model, ref, input, step);
    }
  }
  compareRows(model, ref, input, -1);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      FUZZ_EXPECT(model.cell(r, c) ==
                      static_cast<std::uint8_t>(
                          ref.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]),
                  "input \"" << fuzz::shown(input) << "\": cell " << r << ',' << c
                             << " differs from its row");
    }
  }
  const std::vector<std::string> trimmed = model.rows();
  FUZZ_EXPECT(trimmed.size() == static_cast<std::size_t>(kRows), "rows() gave " << trimmed.size());
  for (int r = 0; r < kRows; ++r) {
    std::string want = ref.rows[static_cast<std::size_t>(r)];
    want.erase(want.find_last_not_of(' ') + 1);
    FUZZ_EXPECT(trimmed[static_cast<std::size_t>(r)] == want,
                "input \"" << fuzz::shown(input) << "\": trimmed row " << r << " \""
                           << fuzz::shown(trimmed[static_cast<std::size_t>(r)]) << '"');
  }
  return 0;
}
