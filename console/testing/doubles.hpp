// Test doubles of the console's interfaces: a text screen kept in a
// ScreenModel, a keyboard that hands out a list of keys, and a line source and
// a line stream that hand out a list of lines (the stream in pieces of a chosen
// size); and the placing of a model's cursor, which only tests do. Programs'
// unit tests drive their editors, readers and report writers with them, without
// a terminal.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keyboard.hpp"
#include "console/line_source.hpp"
#include "console/model/screen_model.hpp"
#include "console/text_screen.hpp"

namespace console::testing {

// What only tests do to a ScreenModel: place its cursor anywhere.
struct ScreenModelAccess {
  static void setCursor(ScreenModel& model, int row, int column) {
    model.row_ = std::clamp(row, 0, ScreenModel::kRows - 1);
    model.column_ = std::clamp(column, 0, ScreenModel::kColumns - 1);
  }
};

// Places a model's cursor (clamped to the screen), the cells untouched.
inline void placeCursor(ScreenModel& model, int row, int column) {
  ScreenModelAccess::setCursor(model, row, column);
}

// A text screen that only writes into its model.
class ModelScreen : public TextScreen {
 public:
  explicit ModelScreen(int scrollRows = ScreenModel::kRows) : model(scrollRows) {}
  void write(std::string_view cp866) override { model.write(cp866); }
  void lineEnd() override { model.lineEnd(); }
  void cursorLeft() override { model.cursorLeft(); }
  int cursorColumn() const override { return model.column(); }

  ScreenModel model;
};

// A keyboard that gives its keys in order, then reports that keys have ended.
class ScriptedKeys : public Keyboard {
 public:
  explicit ScriptedKeys(std::vector<PcKey> keys) : keys_(keys.begin(), keys.end()) {}
  std::optional<PcKey> readKey() override { return take(); }
  std::optional<PcKey> pollKey(std::chrono::milliseconds) override { return take(); }
  bool keysEnded() const override { return keys_.empty(); }
  // How many keys were taken so far.
  std::size_t taken() const { return taken_; }

 private:
  std::optional<PcKey> take() {
    if (keys_.empty()) {
      return std::nullopt;
    }
    const PcKey key = keys_.front();
    keys_.pop_front();
    ++taken_;
    return key;
  }
  std::deque<PcKey> keys_;
  std::size_t taken_ = 0;
};

// The keys of typed characters: each byte is a key of that code.
inline std::vector<PcKey> typedKeys(std::string_view bytes) {
  std::vector<PcKey> keys;
  for (char c : bytes) {
    keys.push_back(PcKey{static_cast<std::uint8_t>(c), 0});
  }
  return keys;
}

// The key of an extended key: code 0 and its scan code.
inline std::vector<PcKey> extendedKey(std::uint8_t scan) {
  return {PcKey{0, scan}};
}

// The keys of a, then those of b.
inline std::vector<PcKey> operator+(std::vector<PcKey> a, const std::vector<PcKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A line source that gives its lines in order, then the end of input.
class ScriptedLines : public LineSource {
 public:
  explicit ScriptedLines(std::vector<std::string> lines) : lines_(lines.begin(), lines.end()) {}
  std::optional<std::string> nextLine() override {
    if (lines_.empty()) {
      return std::nullopt;
    }
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    ++taken_;
    return line;
  }
  // How many lines were taken so far.
  std::size_t taken() const { return taken_; }

 private:
  std::deque<std::string> lines_;
  std::size_t taken_ = 0;
};

// A line stream that gives its lines in order, each in pieces of at most
// `piece` bytes, then the end of input.
class ScriptedLineStream : public LineStream {
 public:
  explicit ScriptedLineStream(std::vector<std::string> lines, std::size_t piece = std::string::npos)
      : lines_(std::move(lines)), piece_(piece) {}
  bool nextLine() override {
    if (taken_ == lines_.size()) {
      return false;
    }
    at_ = 0;
    ++taken_;
    return true;
  }
  std::string_view nextPiece() override {
    if (taken_ == 0) {
      return {};
    }
    const std::string_view line = lines_[taken_ - 1];
    const std::string_view piece = line.substr(std::min(at_, line.size()), piece_);
    at_ += piece.size();
    return piece;
  }
  // How many lines were begun so far.
  std::size_t taken() const { return taken_; }

 private:
  std::vector<std::string> lines_;
  std::size_t piece_;
  std::size_t taken_ = 0;
  std::size_t at_ = 0;
};

}  // namespace console::testing
