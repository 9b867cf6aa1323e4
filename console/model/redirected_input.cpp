// Redirected standard input's lines and key bytes, from one buffer.
#include "console/model/redirected_input.hpp"

#include <algorithm>
#include <cstring>

namespace console {

void RedirectedInput::dropRestOfCutLine() {
  if (!skippingCutLine_) {
    return;
  }
  const char* begin = buffer_.data() + start_;
  const std::size_t size = buffer_.size() - start_;
  if (const void* lf = std::memchr(begin, '\n', size)) {
    start_ += static_cast<std::size_t>(static_cast<const char*>(lf) - begin) + 1;
    skippingCutLine_ = false;
  } else {
    start_ = buffer_.size();
    skippingCutLine_ = !ended_;
  }
}

LineRead RedirectedInput::readLine(std::size_t kept) {
  LineRead line;
  for (dropRestOfCutLine(); skippingCutLine_ && fill(); dropRestOfCutLine()) {
  }
  // Up to kept + 2 bytes are collected before the line's end is found: a CR
  // may stand before it, and one byte more than kept tells that the line is
  // longer. Each byte is looked at once, however long the line.
  const std::size_t collect = kept + 2;
  bool endReached = false;  // the line feed, or the end of input
  for (;;) {
    if (start_ == buffer_.size() && !fill()) {
      line.status = line.bytes.empty() ? LineRead::Status::EndOfInput : LineRead::Status::Line;
      endReached = true;
      break;
    }
    const char* begin = buffer_.data() + start_;
    const std::size_t size = buffer_.size() - start_;
    const void* lf = std::memchr(begin, '\n', size);
    const std::size_t upTo =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : size;
    const std::size_t taken = std::min(upTo, collect - line.bytes.size());
    line.bytes.append(begin, taken);
    start_ += taken;
    if (line.bytes.size() == collect && !(lf != nullptr && taken == upTo)) {
      line.status = LineRead::Status::Line;
      skippingCutLine_ = true;
      break;
    }
    if (lf != nullptr) {
      ++start_;  // the line feed
      line.status = LineRead::Status::Line;
      endReached = true;
      break;
    }
  }
  if (endReached && !line.bytes.empty() && line.bytes.back() == '\r') {
    line.bytes.pop_back();
  }
  if (line.bytes.size() > kept) {
    line.bytes.resize(kept);
    line.truncated = true;
  }
  return line;
}

std::optional<char> RedirectedInput::takeBufferedByte() {
  dropRestOfCutLine();
  if (start_ < buffer_.size()) {
    return buffer_[start_++];
  }
  return std::nullopt;
}

bool RedirectedInput::fill() {
  if (ended_) {
    return false;
  }
  if (start_ > 0 && start_ * 2 >= buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  char chunk[4096];
  const std::size_t n = std::min(read_(chunk, sizeof chunk), sizeof chunk);
  if (n == 0) {
    ended_ = true;
    return false;
  }
  buffer_.append(chunk, n);
  return true;
}

}  // namespace console
