// Redirected standard input's lines and key bytes, from one buffer.
#include "console/model/redirected_input.hpp"

#include <algorithm>
#include <cstring>

namespace console {

void RedirectedInput::dropRestOfLine() {
  // After LastPiece the line feed is already consumed, so searching on would swallow the following
  // line.
  if (line_ != Line::Open) {
    return;
  }
  const char* begin = buffer_.data() + start_;
  const std::size_t size = buffer_.size() - start_;
  if (const void* lf = std::memchr(begin, '\n', size)) {
    start_ += static_cast<std::size_t>(static_cast<const char*>(lf) - begin) + 1;
    line_ = Line::None;
  } else {
    start_ = buffer_.size();
    // Still Open means the line feed may yet arrive, so the caller has to fill and drop again.
    line_ = ended_ ? Line::None : Line::Open;
  }
}

bool RedirectedInput::startLine() {
  for (dropRestOfLine(); line_ == Line::Open && fill(); dropRestOfLine()) {
  }
  line_ = Line::None;
  if (start_ == buffer_.size() && !fill()) {
    return false;
  }
  line_ = Line::Open;
  return true;
}

std::string_view RedirectedInput::linePiece() {
  // After LastPiece this gives the one empty piece that tells a caller's loop to stop.
  if (line_ != Line::Open) {
    line_ = Line::None;
    return {};
  }
  for (;;) {
    if (start_ == buffer_.size() && !fill()) {
      line_ = Line::None;
      return {};
    }
    // Taken afresh on each pass, because fill() may move or reallocate the buffer.
    const char* begin = buffer_.data() + start_;
    const std::size_t size = buffer_.size() - start_;
    if (const void* lf = std::memchr(begin, '\n', size)) {
      std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
      start_ += length + 1;
      if (length > 0 && begin[length - 1] == '\r') {
        --length;
      }
      line_ = Line::LastPiece;
      return {begin, length};
    }
    if (begin[size - 1] != '\r') {
      start_ += size;
      return {begin, size};
    }
    if (size > 1) {
      start_ += size - 1;  // the CR waits for the byte after it
      return {begin, size - 1};
    }
    // A CR alone: the next byte decides. At the end of input it is the line end.
    if (!fill()) {
      // Steps over the final CR so that it is neither handed over nor left behind as a key byte.
      ++start_;
      line_ = Line::None;
      return {};
    }
  }
}

LineRead RedirectedInput::readLine(std::size_t kept) {
  LineRead line;
  if (!startLine()) {
    return line;
  }
  line.status = LineRead::Status::Line;
  // One byte more than kept tells that the line is longer.
  for (std::string_view piece = linePiece(); !piece.empty(); piece = linePiece()) {
    // The subtraction can't wrap, since the loop ends once size exceeds kept. With kept 4, "abcde"
    // is appended as five bytes, then cut to "abcd" and marked truncated.
    line.bytes.append(piece.substr(0, kept + 1 - line.bytes.size()));
    if (line.bytes.size() > kept) {
      line.bytes.resize(kept);
      line.truncated = true;
      break;
    }
  }
  return line;
}

std::optional<char> RedirectedInput::takeBufferedByte() {
  dropRestOfLine();
  // The line end went with the last piece, so the next byte already lies outside that line.
  if (line_ == Line::LastPiece) {
    line_ = Line::None;
  }
  if (start_ < buffer_.size()) {
    return buffer_[start_++];
  }
  return std::nullopt;
}

bool RedirectedInput::fill() {
  if (ended_) {
    return false;
  }
  // Waiting until at least half is used means an erase never moves more bytes than it discards.
  if (start_ > 0 && start_ * 2 >= buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  char chunk[4096];
  const std::size_t n = std::min(read_(chunk, sizeof chunk), sizeof chunk);
  if (n == 0) {
    // Once set, read_ is not called again.
    ended_ = true;
    return false;
  }
  buffer_.append(chunk, n);
  return true;
}

}  // namespace console
