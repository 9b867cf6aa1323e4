// The redraw of a rendered screen after a resume or a new window size.
#include "console/redraw.hpp"

#include <algorithm>
#include <string>

namespace console {

namespace {

// Writes the rows of the line being read (else the cursor's row) again on
// the terminal's current row.
void writeRowsAgain(ShownScreen& shown, Platform& platform) {
  int fromRow = shown.model.row();
  if (shown.lineStart) {
    const long scrolled = shown.model.scrollCount() - shown.lineStart->scrolls;
    fromRow = static_cast<int>(std::max(0L, shown.lineStart->row - scrolled));
  }
  std::string bytes;
  terminal::renderRowsAgain(shown.model, shown.layout, platform.terminalType(), fromRow, bytes);
  noteRow(shown, platform);
  if (!bytes.empty()) {
    platform.write(platform.screen(), bytes, Written::Dialogue);
  }
}

}  // namespace

int scrollRegionFor(const ShownScreen& shown, const terminal::TerminalType& type, int windowRows) {
  const int rows = shown.model.scrollRows();
  return shown.cleared && !type.plain && windowRows > rows ? rows : 0;
}

void noteRow(const ShownScreen& shown, Platform& platform) {
  if (platform.screen().renders) {
    platform.noteMidRow(
        terminal::cursorAfterText(shown.model, shown.layout, platform.terminalType()));
  }
}

void redraw(ShownScreen& shown, Platform& platform, const PlatformEvents& events) {
  if ((!events.resumed && !events.resized) || !platform.screen().renders) {
    return;
  }
  // Only after a hand-back does the terminal's cursor stand at the start of
  // a row of its own, where the rows of the line can be written again.
  const terminal::TerminalType& type = platform.terminalType();
  if (type.plain) {
    // It cannot be drawn anew, nor has it settings to set again.
    if (events.handedBack) {
      writeRowsAgain(shown, platform);
    }
    return;
  }
  const WindowSize window = platform.windowSize(platform.screen());
  shown.layout.setColumns(window.columns);
  if (!shown.cleared) {
    shown.layout.layOut(shown.model);  // the rows as a redraw would lay them
  }
  const int region = scrollRegionFor(shown, type, window.rows);
  const terminal::Refresh refresh{
      .redraw = shown.cleared,
      .colours = shown.cleared ? std::optional(shown.colours) : std::nullopt,
      .regionWasSet = shown.regionRows > 0,
      .regionRows = region,
      .cursorHidden = shown.cursorHidden,
      .windowRows = window.rows};
  if (region != shown.regionRows) {
    platform.noteChange(ScreenChange::ScrollRegion, region > 0);
    shown.regionRows = region;
  }
  const std::string bytes = terminal::refreshSequence(shown.model, shown.layout, type, refresh);
  noteRow(shown, platform);
  if (!bytes.empty()) {
    platform.write(platform.screen(), bytes, Written::Dialogue);
  }
  if (events.handedBack && !shown.cleared) {
    writeRowsAgain(shown, platform);
  }
}

}  // namespace console
