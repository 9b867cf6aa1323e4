// screen_picture: draws a program's screen as an SVG image, for the README.
//
//   printf '510510\n' | setsid -w factor3 | screen_picture 24 light-grey-on-black TITLE > out.svg
//
// It reads a program's redirected output (its exact CP866 bytes: a run without
// a terminal writes nothing else) into the console's own screen model, with
// the program's scrolling area, and draws the model's 80 x 25 cells in the
// colours the program clears its screen to. So the picture shows the cells
// the program's model held at its end, as the renderer would put them on a
// terminal; a run whose echo moves left across a row edge (which redirected
// output has no byte for) would not replay exactly, and the pictures avoid it.
#include <cstdint>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "console/model/screen_model.hpp"
#include "console/text/cp866.hpp"

namespace {

using console::ScreenModel;

// The size of one cell in the image, in pixels, and the font size that fills it.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;
constexpr int kFontSize = 15;
constexpr int kBaseline = 14;  // from the top of a cell to the text's baseline

// The foreground and background of a screen cleared in one of the console's
// colour settings (console::Colours), as SVG colours, by the setting's name
// on the command line.
struct Palette {
  std::string_view name;
  const char* foreground;
  const char* background;
};

// Light grey on black is the PC's attribute 07 (Colours::LightGreyOnBlack); a
// terminal's own default colours (Colours::TerminalDefault) are unknown here,
// so they are drawn as a light terminal's, black on white.
constexpr Palette kPalettes[] = {
    {"light-grey-on-black", "#aaaaaa", "#000000"},
    {"terminal-default", "#000000", "#ffffff"},
};

// Whether a cell shows nothing: a blank, the no-break space, or code 0.
bool isBlank(std::uint8_t code) {
  return code == 0x20 || code == 0xFF || code == 0x00;
}

// Appends a character to SVG text, escaped where XML needs it.
void appendEscaped(std::string& out, char32_t ch) {
  switch (ch) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    default:
      console::appendUtf8(out, ch);
  }
}

// The SVG image of a model's cells: one text element for each run of
// non-blank cells, each pinned to its cells' width so that the columns stay
// where the screen has them whatever monospace font draws them.
std::string svgOf(const ScreenModel& model, const Palette& palette, std::string_view title) {
  const int width = ScreenModel::kColumns * kCellWidth;
  const int height = ScreenModel::kRows * kCellHeight;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) +
                    "\" font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\" font-size=\"" +
                    std::to_string(kFontSize) + "\">\n";
  svg += "<title>";
  for (const char c : title) {
    if (c == '&' || c == '<' || c == '>') {
      appendEscaped(svg, static_cast<char32_t>(c));
    } else {
      svg += c;  // UTF-8 as it came
    }
  }
  svg += "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"" +
         std::string(palette.background) + "\"/>\n<g fill=\"" + palette.foreground + "\">\n";
  for (int row = 0; row < ScreenModel::kRows; ++row) {
    for (int column = 0; column < ScreenModel::kColumns;) {
      if (isBlank(model.cell(row, column))) {
        ++column;
        continue;
      }
      const int start = column;
      std::string text;
      while (column < ScreenModel::kColumns && !isBlank(model.cell(row, column))) {
        appendEscaped(text, console::cp866Glyph(model.cell(row, column)));
        ++column;
      }
      svg += "<text x=\"" + std::to_string(start * kCellWidth) + "\" y=\"" +
             std::to_string(row * kCellHeight + kBaseline) + "\" textLength=\"" +
             std::to_string((column - start) * kCellWidth) + "\">" + text + "</text>\n";
    }
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace

// Reads CP866 bytes from standard input and writes the SVG of the screen they
// leave; status 2 for a bad command line.
int main(int argc, char** argv) {
  const Palette* palette = nullptr;
  for (const Palette& known : kPalettes) {
    if (argc == 4 && known.name == argv[2]) {
      palette = &known;
    }
  }
  const std::string_view rows = argc == 4 ? argv[1] : "";
  if (palette == nullptr || rows.empty() || rows.size() > 2 ||
      rows.find_first_not_of("0123456789") != rows.npos) {
    std::cerr << "usage: screen_picture SCROLL_ROWS light-grey-on-black|terminal-default TITLE"
                 " < cp866-bytes > picture.svg\n";
    return 2;
  }
  console::ScreenModel model(std::stoi(std::string(rows)));
  const std::string bytes{std::istreambuf_iterator<char>(std::cin),
                          std::istreambuf_iterator<char>()};
  model.write(bytes);
  std::cout << svgOf(model, *palette, argv[3]);
  return std::cout.flush() ? 0 : 1;
}
