// Reading a fuzz input: bytes taken one at a time (zero once they run out),
// and the input cut into typed lines as a LineSource hands them over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The bytes of one input, taken from the front.
class ByteStream {
 public:
  ByteStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::size_t left() const { return size_ - pos_; }
  // The next byte, or 0 when the input has run out.
  std::uint8_t next() { return empty() ? 0 : data_[pos_++]; }
  // Up to `count` further bytes.
  std::string_view take(std::size_t count) {
    const std::size_t n = count < left() ? count : left();
    const std::string_view bytes(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The input's bytes as text.
inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input as lines without their line ends: each LF ends a line, and bytes
// after the last LF form a last line (an input ending in LF has no empty line
// after it).
inline std::vector<std::string> typedLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A printable form of bytes for failure messages: non-printable bytes as \xHH.
std::string shown(std::string_view bytes);

}  // namespace fuzz
