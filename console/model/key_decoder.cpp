// KeyDecoder: a byte-at-a-time state machine over the key encodings of
// xterm-compatible terminals, tmux, rxvt and the Linux console.
#include "console/model/key_decoder.hpp"

#include <array>

#include "console/text/cp866.hpp"

namespace console {
namespace {

using keycode::kBackspace, keycode::kEnter, keycode::kEsc;  // ESC is also the terminal's 0x1B
constexpr std::size_t kMaxSequence = 32;
constexpr std::uint8_t kShiftTabScan = 15;
constexpr std::uint8_t kCtrlAtScan = 3;  // Ctrl-@ gives code 0 and scan 3 on a PC

// PC scan codes of Alt with the letters a..z.
constexpr std::array<std::uint8_t, 26> kAltLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                         36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                         31, 20, 22, 47, 17, 45, 21, 44};

// The scan code of Alt with a printable ASCII key, or 0 when the PC has none.
std::uint8_t altScan(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') {
    return kAltLetterScan[byte - 'a'];
  }
  if (byte >= 'A' && byte <= 'Z') {
    return kAltLetterScan[byte - 'A'];
  }
  if (byte >= '1' && byte <= '9') {
    return static_cast<std::uint8_t>(120 + (byte - '1'));
  }
  switch (byte) {
    case '0':
      return 129;
    case '-':
      return 130;
    case '=':
      return 131;
    default:
      return 0;
  }
}

// The scan code of a key that ends in a letter (CSI or SS3), or 0.
std::uint8_t letterKeyScan(std::uint8_t finalByte) {
  switch (finalByte) {
    case 'A':
    case 'a':
      return scan::kUp;
    case 'B':
    case 'b':
      return scan::kDown;
    case 'C':
    case 'c':
      return scan::kRight;
    case 'D':
    case 'd':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
      return scan::kF1;
    case 'Q':
      return scan::kF2;
    case 'R':
      return scan::kF3;
    case 'S':
      return scan::kF4;
    default:
      return 0;
  }
}

// The scan code of the vt220/rxvt key "ESC [ number ~", or 0.
std::uint8_t numberKeyScan(int number) {
  switch (number) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kIns;
    case 3:
      return scan::kDel;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPgUp;
    case 6:
      return scan::kPgDn;
    case 11:
      return scan::kF1;
    case 12:
      return scan::kF2;
    case 13:
      return scan::kF3;
    case 14:
      return scan::kF4;
    case 15:
      return scan::kF5;
    case 17:
      return scan::kF6;
    case 18:
      return scan::kF7;
    case 19:
      return scan::kF8;
    case 20:
      return scan::kF9;
    case 21:
      return scan::kF10;
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      return 0;
  }
}

// The character code of an SS3 keypad key in application mode, or 0.
std::uint8_t keypadCode(std::uint8_t finalByte) {
  if (finalByte >= 'p' && finalByte <= 'y') {
    return static_cast<std::uint8_t>('0' + (finalByte - 'p'));
  }
  switch (finalByte) {
    case 'M':
      return kEnter;
    case 'I':
      return '\t';
    case ' ':
      return ' ';
    case 'X':
      return '=';
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    default:
      return 0;
  }
}

// The first parameter of a CSI sequence made of digits and semicolons only:
// -1 when it is empty, -2 when the sequence holds anything else.
int firstParameter(std::string_view params) {
  int value = -1;
  for (char c : params) {
    if (c == ';') {
      break;
    }
    if (c < '0' || c > '9') {
      return -2;
    }
    value = (value < 0 ? 0 : value) * 10 + (c - '0');
    if (value > 9999) {
      return -2;
    }
  }
  for (char c : params) {
    if (c != ';' && (c < '0' || c > '9')) {
      return -2;
    }
  }
  return value;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  crInThisFeed_ = false;
  for (char c : bytes) {
    feedByte(static_cast<std::uint8_t>(c), now);
  }
}

void KeyDecoder::endOfInput() {
  decidePending();
  state_ = State::Ground;
  sequence_.clear();
}

std::optional<PcKey> KeyDecoder::take(Clock::time_point now) {
  if (keys_.empty()) {
    const auto due = decisionDue();
    if (due && now >= *due) {
      decidePending();
    }
  }
  if (keys_.empty()) {
    return std::nullopt;
  }
  const PcKey key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::decisionDue() const {
  const bool unfinished = state_ == State::Escape || state_ == State::Csi ||
                          state_ == State::LinuxFKey || state_ == State::Ss3;
  if (!unfinished) {
    return std::nullopt;
  }
  return escapeTime_ + kEscTimeout;
}

void KeyDecoder::decidePending() {
  switch (state_) {
    case State::Escape:
      emit(kEsc);
      break;
    case State::Ss3:
      if (sequence_.empty()) {
        emitExtended(altScan('O'));  // Alt with Shift-O sends ESC O
      }
      break;
    default:
      break;  // ESC [ alone (Alt-[) and every other unfinished sequence are swallowed
  }
  state_ = State::Ground;
  sequence_.clear();
}

void KeyDecoder::feedByte(std::uint8_t byte, Clock::time_point now) {
  const auto due = decisionDue();
  if (due && now >= *due) {
    decidePending();
  }
  switch (state_) {
    case State::Ground:
      ground(byte, now);
      break;
    case State::Escape:
      escape(byte, now);
      break;
    case State::Csi:
    case State::LinuxFKey:
      csi(byte, now);
      break;
    case State::Ss3:
      ss3(byte, now);
      break;
    case State::Utf8:
      utf8(byte, now);
      break;
  }
}

void KeyDecoder::ground(std::uint8_t byte, Clock::time_point now) {
  const bool afterCr = afterCr_;
  afterCr_ = false;
  if (byte == kEsc) {
    state_ = State::Escape;
    escapeTime_ = now;
  } else if (byte == '\r') {
    emit(kEnter);
    afterCr_ = true;
    crInThisFeed_ = true;
  } else if (byte == '\n') {
    // A terminal in newline mode sends CR LF for Enter in one write; redirected
    // input hands its bytes over one by one.
    if (!afterCr || (!lineFeedIsEnter_ && !crInThisFeed_)) {
      emit(lineFeedIsEnter_ ? kEnter : byte);
    }
  } else if (byte == erase_ || byte == 0x7F || byte == kBackspace) {
    emit(kBackspace);
  } else if (byte == 0) {
    emitExtended(kCtrlAtScan);
  } else if (byte < 0x80) {
    emit(byte);
  } else if (!charset_.isUtf8()) {
    if (const auto code = charset_.typedByte(byte)) {
      emit(*code);
    }
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::Utf8;
    sequence_.assign(1, static_cast<char>(byte));
    swallowChar_ = false;
  }
  // Other bytes cannot start a UTF-8 character and are dropped.
}

void KeyDecoder::escape(std::uint8_t byte, Clock::time_point now) {
  state_ = State::Ground;
  sequence_.clear();
  sequenceTooLong_ = false;
  if (byte == '[') {
    state_ = State::Csi;
  } else if (byte == 'O') {
    state_ = State::Ss3;
  } else if (byte == kEsc) {
    emit(kEsc);
    state_ = State::Escape;
    escapeTime_ = now;
  } else if (byte < 0x20 || byte == 0x7F) {
    // Esc followed at once by a control key: both keys count.
    emit(kEsc);
    ground(byte, now);
  } else if (byte < 0x7F) {
    if (const std::uint8_t scanCode = altScan(byte); scanCode != 0) {
      emitExtended(scanCode);
    }
  } else if (!charset_.isUtf8()) {
    // Alt with a non-ASCII character of a single-byte code page: dropped.
  } else {
    ground(byte, now);
    swallowChar_ = true;  // Alt with a non-ASCII character: dropped
  }
}

void KeyDecoder::csi(std::uint8_t byte, Clock::time_point now) {
  if (state_ == State::LinuxFKey) {
    state_ = State::Ground;
    if (byte >= 'A' && byte <= 'E') {
      emitExtended(static_cast<std::uint8_t>(scan::kF1 + (byte - 'A')));
    } else if (byte < 0x20 || byte > 0x7E) {
      ground(byte, now);
    }
    return;
  }
  if (byte == '[' && sequence_.empty()) {
    state_ = State::LinuxFKey;
  } else if (byte == '$' && !sequence_.empty() &&
             sequence_.find_first_not_of("0123456789") == std::string::npos) {
    // rxvt's Shift with "ESC [ n ~" ends in "$", which elsewhere is an
    // intermediate byte (as in a report "ESC [ 1 ; 2 $ y").
    state_ = State::Ground;
    if (!sequenceTooLong_) {
      finishCsi(byte);
    }
    sequence_.clear();
  } else if (byte >= 0x20 && byte <= 0x3F) {
    if (sequence_.size() < kMaxSequence) {
      sequence_.push_back(static_cast<char>(byte));
    } else {
      sequenceTooLong_ = true;
    }
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::Ground;
    if (!sequenceTooLong_) {
      finishCsi(byte);
    }
    sequence_.clear();
  } else {
    // A control byte or a non-ASCII byte breaks the sequence off.
    state_ = State::Ground;
    sequence_.clear();
    ground(byte, now);
  }
}

void KeyDecoder::finishCsi(std::uint8_t finalByte) {
  const int first = firstParameter(sequence_);
  if (first == -2) {
    return;  // private, intermediate or sub-parameter forms are not keys
  }
  if (finalByte == '~' || finalByte == '^' || finalByte == '$' || finalByte == '@') {
    if (const std::uint8_t scanCode = numberKeyScan(first); scanCode != 0) {
      emitExtended(scanCode);
    }
    return;
  }
  if (first != -1 && first != 1) {
    return;  // e.g. a cursor position report, never a key
  }
  if (finalByte == 'Z') {
    emitExtended(kShiftTabScan);
  } else if (const std::uint8_t scanCode = letterKeyScan(finalByte); scanCode != 0) {
    emitExtended(scanCode);
  }
}

void KeyDecoder::ss3(std::uint8_t byte, Clock::time_point now) {
  if (byte >= 0x30 && byte <= 0x3F) {
    if (sequence_.size() < kMaxSequence) {
      sequence_.push_back(static_cast<char>(byte));
    }
    return;
  }
  state_ = State::Ground;
  sequence_.clear();
  if (byte < 0x20 || byte > 0x7E) {
    ground(byte, now);
  } else if (const std::uint8_t scanCode = letterKeyScan(byte); scanCode != 0) {
    emitExtended(scanCode);
  } else if (const std::uint8_t code = keypadCode(byte); code != 0) {
    emit(code);
  }
}

void KeyDecoder::utf8(std::uint8_t byte, Clock::time_point now) {
  sequence_.push_back(static_cast<char>(byte));
  const Utf8Char decoded = decodeUtf8(sequence_);
  if (decoded.status == Utf8Char::Status::Incomplete) {
    return;
  }
  state_ = State::Ground;
  const bool swallow = swallowChar_;
  sequence_.clear();
  if (decoded.status == Utf8Char::Status::Char) {
    if (const auto code = unicodeToCp866(decoded.ch); code && !swallow) {
      emit(*code);
    }
  } else if ((byte & 0xC0) != 0x80) {
    ground(byte, now);  // the byte that broke the character starts afresh
  }
}

}  // namespace console
