// Fuzz target of the console's key decoder. The first byte chooses how the rest
// is read.
//
// A script (low bit 0): the decoder's settings (erase byte, what a LF alone is,
// the character set typed in), then steps that feed bytes, let time pass (up to
// 63 ms or up to 1 s, so a pending Esc or unfinished sequence is taken both
// before and after its timeout), take the keys waiting, or take them just
// before and at the time its decision is due. Every key must lie in the PC's
// code ranges; a pending Esc or unfinished sequence (ESC [ 1, ESC [ [, ...)
// must stay pending before its time and be decided at it; after the end of
// input nothing may be pending; the same bytes at the same times fed one by one
// (a CR LF fed at once stays together), with no key taken before the end, must
// give the same keys; and the bytes other than Esc and those from 0x80 up, fed
// at once, must give the keys of a plain byte-to-key table.
//
// A sentence (low bit 1): a run of known key sequences picked by the input,
// each fed at once or split in two, with pauses from the input between them (at
// least the timeout after a lone Esc or an unfinished sequence, which is then
// decided alone). It must decode to the keys of the sequences, one after
// another. Half the picks come from a short list of keys and non-keys and the
// terminals' reference table, half from every sequence of the terminals' forms,
// which gives its key there or none (console/testing/terminal_keys.hpp).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/model/key_decoder.hpp"
#include "console/testing/terminal_keys.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/input.hpp"

namespace {

using console::KeyDecoder;
using console::PcKey;
using Keys = std::vector<PcKey>;
using namespace std::chrono_literals;
using Time = KeyDecoder::Clock::time_point;

constexpr std::uint8_t kEsc = 27;

// Whether a key is one a PC keyboard gives: a character code 1..255, or code 0
// with the scan code of an extended key.
bool isPcKey(const PcKey& key) {
  if (key.code != 0) {
    return key.scan == 0;
  }
  const int s = key.scan;
  return s == 3 || s == 15 || (s >= 16 && s <= 25) || (s >= 30 && s <= 38) ||
         (s >= 44 && s <= 50) || (s >= 59 && s <= 68) || s == 71 || s == 72 || s == 73 || s == 75 ||
         s == 77 || (s >= 79 && s <= 83) || (s >= 120 && s <= 131) || s == 133 || s == 134;
}

// Keys as text for failure messages: a code, or {0,scan} for an extended key.
std::string shownKeys(const Keys& keys) {
  std::string text;
  for (const PcKey& k : keys) {
    text += k.code == 0 ? "{0," + std::to_string(k.scan) + "}" : std::to_string(k.code);
    text += ' ';
  }
  return text;
}

// Takes every key waiting at `now`, checking each and the pending decision.
Keys drain(KeyDecoder& d, Time now, std::string_view input) {
  const std::optional<Time> due = d.decisionDue();
  Keys keys;
  while (const std::optional<PcKey> key = d.take(now)) {
    FUZZ_EXPECT(isPcKey(*key), "input \"" << fuzz::shown(input) << "\": key {" << +key->code << ','
                                          << +key->scan << "} is no PC key");
    keys.push_back(*key);
  }
  if (due && now < *due) {
    FUZZ_EXPECT(d.decisionDue() == due, "input \""
                                            << fuzz::shown(input)
                                            << "\": a pending decision was taken before its time");
  } else {
    FUZZ_EXPECT(!d.decisionDue(), "input \"" << fuzz::shown(input)
                                             << "\": a decision is still pending after "
                                             << (due ? "its time" : "none was due"));
  }
  return keys;
}

// Appends `keys` to `to`.
void append(Keys& to, const Keys& keys) {
  to.insert(to.end(), keys.begin(), keys.end());
}

// The keys of bytes with no Esc and none from 0x80 up, by the plain table.
Keys plainKeys(const std::string& bytes, std::uint8_t erase, bool lineFeedIsEnter) {
  Keys keys;
  bool afterCr = false;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    const bool lineFeedOfEnter = b == '\n' && afterCr;
    afterCr = b == '\r';
    if (b == '\r') {
      keys.push_back({13, 0});
    } else if (b == '\n') {
      if (!lineFeedOfEnter) {
        keys.push_back({static_cast<std::uint8_t>(lineFeedIsEnter ? 13 : 10), 0});
      }
    } else if (b == erase || b == 0x7F || b == 8) {
      keys.push_back({8, 0});
    } else if (b == 0) {
      keys.push_back({0, 3});
    } else {
      keys.push_back({b, 0});
    }
  }
  return keys;
}

// Runs the rest of the input as a script and checks the decoder's keys.
// The character sets a terminal may type in: UTF-8 and single-byte code pages.
const console::TerminalCharset& charsetNumber(int n) {
  static const console::TerminalCharset kCharsets[] = {
      console::TerminalCharset(), console::TerminalCharset::forCodeset("KOI8-R"),
      console::TerminalCharset::forCodeset("CP1251"),
      console::TerminalCharset::forCodeset("CP866")};
  return kCharsets[n % 4];
}

// A decoder with the script's settings.
KeyDecoder configured(std::uint8_t erase, bool lineFeedIsEnter,
                      const console::TerminalCharset& charset) {
  KeyDecoder d(erase);
  d.setLineFeedIsEnter(lineFeedIsEnter);
  d.setCharset(charset);
  return d;
}

void runScript(fuzz::ByteStream& bytes, std::string_view input) {
  const std::uint8_t settings = bytes.next();
  const std::uint8_t erase = (settings & 1) != 0 ? bytes.next() : 127;
  const bool lineFeedIsEnter = (settings & 2) == 0;
  const console::TerminalCharset& charset = charsetNumber(settings >> 2);
  KeyDecoder decoder = configured(erase, lineFeedIsEnter, charset);

  Time now{};
  Keys keys;
  std::vector<std::pair<std::string, Time>> fed;
  while (!bytes.empty()) {
    const std::uint8_t step = bytes.next();
    switch (step >> 6) {
      case 0: {
        const std::string chunk(bytes.take((step & 0x3F) + 1u));
        decoder.feed(chunk, now);
        fed.emplace_back(chunk, now);
        break;
      }
      case 1:
        now += std::chrono::milliseconds(step & 0x3F);
        break;
      case 2:
        now += std::chrono::milliseconds((step & 0x3F) * 16);
        break;
      default:
        // Odd: to the decision's time, where just before it nothing is decided
        // and at it the pending Esc or sequence is; even: the keys waiting now.
        if (const std::optional<Time> due = decoder.decisionDue();
            (step & 1) != 0 && due && now < *due - 1ns) {
          append(keys, drain(decoder, *due - 1ns, input));
          now = *due;
        }
        append(keys, drain(decoder, now, input));
        break;
    }
  }
  decoder.endOfInput();
  append(keys, drain(decoder, now, input));
  FUZZ_EXPECT(!decoder.take(now + 1h),
              "input \"" << fuzz::shown(input) << "\": a key after the end");

  // The same bytes at the same times, each fed alone but for a CR LF fed at
  // once, which stays one feed (its LF belongs to the Enter).
  KeyDecoder byteByByte = configured(erase, lineFeedIsEnter, charset);
  std::string plainBytes;
  for (const auto& [chunk, at] : fed) {
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      const bool crLf = chunk[i] == '\r' && i + 1 < chunk.size() && chunk[i + 1] == '\n';
      byteByByte.feed(std::string_view(chunk).substr(i, crLf ? 2 : 1), at);
      i += crLf ? 1 : 0;
    }
    for (const char c : chunk) {
      const auto b = static_cast<std::uint8_t>(c);
      if (b != kEsc && b < 0x80) {
        plainBytes += c;
      }
    }
  }
  byteByByte.endOfInput();
  const Keys single = drain(byteByByte, now, input);
  FUZZ_EXPECT(single == keys, "input \"" << fuzz::shown(input) << "\": fed byte by byte "
                                         << shownKeys(single) << "; as the script "
                                         << shownKeys(keys));

  KeyDecoder plain = configured(erase, lineFeedIsEnter, charset);
  plain.feed(plainBytes, Time{});
  plain.endOfInput();
  const Keys got = drain(plain, Time{}, input);
  const Keys want = plainKeys(plainBytes, erase, lineFeedIsEnter);
  FUZZ_EXPECT(got == want, "input \"" << fuzz::shown(input) << "\": plain bytes \""
                                      << fuzz::shown(plainBytes) << "\" give " << shownKeys(got)
                                      << ", expected " << shownKeys(want));
}

struct Sequence {
  std::string bytes;
  Keys keys;
  bool waits = false;  // unfinished: decided only at its timeout, as `keys`
};

// A character key, and an extended key.
PcKey ch(std::uint8_t code) {
  return {code, 0};
}
PcKey ext(std::uint8_t scan) {
  return {0, scan};
}

// Key sequences whose keys do not depend on what comes before or after them,
// once the byte after a lone Esc or an unfinished sequence comes after the
// timeout.
std::vector<Sequence> knownSequences() {
  std::vector<Sequence> s = {
      {"\x1b", {ch(27)}, true},
      {"\x1b[", {}, true},
      {"\x1bO", {ext(24)}, true},
      {"\x1b[[", {}, true},
      {"\x1b[1", {}, true},
      {"\x1b[15", {}, true},
      {"\x1b[1;5", {}, true},
      {"\x1bO2", {}, true},
      {"\x1b[" + std::string(40, '2'), {}, true},
      {"\r", {ch(13)}},
      {"\x7f", {ch(8)}},
      {"\b", {ch(8)}},
      {"\t", {ch(9)}},
      {std::string(1, '\0'), {ext(3)}},
      {"\xd0\xb2", {ch(0xA2)}},      // в
      {"\xd0\x81", {ch(0xF0)}},      // Ё
      {"\xd1\x8f", {ch(0xEF)}},      // я
      {"\xe2\x95\x94", {ch(0xC9)}},  // ╔
      {"\xe2\x82\xac", {}},          // € has no CP866 code
      {"\xf0\x9f\x98\x80", {}},      // nor has an emoji
      {"\x80\xc0\x80\xff", {}},      // invalid UTF-8
      {"\x1b[A", {ext(72)}},
      {"\x1b[B", {ext(80)}},
      {"\x1b[C", {ext(77)}},
      {"\x1b[D", {ext(75)}},
      {"\x1bOA", {ext(72)}},
      {"\x1bOD", {ext(75)}},
      {"\x1b[H", {ext(71)}},
      {"\x1b[F", {ext(79)}},
      {"\x1bOH", {ext(71)}},
      {"\x1bOF", {ext(79)}},
      {"\x1b[1~", {ext(71)}},
      {"\x1b[4~", {ext(79)}},
      {"\x1b[7~", {ext(71)}},
      {"\x1b[8~", {ext(79)}},
      {"\x1b[2~", {ext(82)}},
      {"\x1b[3~", {ext(83)}},
      {"\x1b[5~", {ext(73)}},
      {"\x1b[6~", {ext(81)}},
      {"\x1bOP", {ext(59)}},
      {"\x1bOS", {ext(62)}},
      {"\x1b[11~", {ext(59)}},
      {"\x1b[14~", {ext(62)}},
      {"\x1b[[A", {ext(59)}},
      {"\x1b[[E", {ext(63)}},
      {"\x1b[15~", {ext(63)}},
      {"\x1b[17~", {ext(64)}},
      {"\x1b[21~", {ext(68)}},
      {"\x1b[23~", {ext(133)}},
      {"\x1b[24~", {ext(134)}},
      {"\x1b[1;5D", {ext(75)}},
      {"\x1b[1;2P", {ext(59)}},
      {"\x1b[3;5~", {ext(83)}},
      {"\x1b[2^", {ext(82)}},
      {"\x1b[Z", {ext(15)}},
      {"\x1b!", {}},
      {"\x1b\xd0\xb2", {}},  // Alt with a Cyrillic letter
      {"\x1bOp", {ch('0')}},
      {"\x1bOy", {ch('9')}},
      {"\x1bOM", {ch(13)}},
      {"\x1bOk", {ch('+')}},
      {"\x1b[200~", {}},
      {"\x1b[?1;2c", {}},
      {"\x1b[12;40R", {}},
      {"\x1b[25~", {}},
      {"\x1bOz", {}},
      {"\x1b[1;2:3A", {}},
      {"\x1b[99X", {}},
      {"\x1b[" + std::string(100, '1') + "~", {}},
      {"\x1b\x1b[A", {ch(27), ext(72)}},
      {"\x1b\r", {ch(27), ch(13)}},
      {"\x1b[1\rq", {ch(13), ch('q')}},
  };
  for (int c = 0x20; c < 0x7F; ++c) {
    s.push_back({std::string(1, static_cast<char>(c)), {ch(static_cast<std::uint8_t>(c))}});
  }
  for (const int c : {1, 17, 19, 26}) {
    s.push_back({std::string(1, static_cast<char>(c)), {ch(static_cast<std::uint8_t>(c))}});
  }
  // Alt with a letter or digit: the scan codes of the PC keyboard's rows.
  const auto alt = [&](const std::string& row, int firstScan) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      const auto scan = static_cast<std::uint8_t>(firstScan + static_cast<int>(i));
      s.push_back({std::string("\x1b") + row[i], {ext(scan)}});
    }
  };
  alt("qwertyuiop", 16);
  alt("ASDFGHJKL", 30);
  alt("zxcvbnm", 44);
  alt("1234567890-=", 120);
  for (const auto& [bytes, key] : console::testing::terminalKeys()) {
    s.push_back({bytes, {key}});
  }
  return s;
}

// Every sequence of the terminals' forms, with its key by the reference table
// or none.
std::vector<Sequence> formSequences() {
  const auto& keys = console::testing::terminalKeys();
  std::vector<Sequence> s;
  for (const std::string& bytes : console::testing::sequenceForms()) {
    const auto known = keys.find(bytes);
    s.push_back({bytes, known == keys.end() ? Keys{} : Keys{known->second}});
  }
  return s;
}

// Runs the rest of the input as a sentence of known sequences.
void runSentence(fuzz::ByteStream& bytes, std::string_view input) {
  static const std::vector<Sequence> known = knownSequences();
  static const std::vector<Sequence> forms = formSequences();
  KeyDecoder decoder;
  Time now{};
  Keys want;
  Keys got;
  bool afterUnfinished = false;
  while (bytes.left() >= 4) {
    const unsigned high = bytes.next();
    const unsigned pick = (high & 0x7F) << 8 | bytes.next();
    const Sequence& s =
        (high & 0x80) != 0 ? known[pick % known.size()] : forms[pick % forms.size()];
    const std::uint8_t pause = bytes.next();
    const std::uint8_t split = bytes.next();
    now += std::chrono::milliseconds(afterUnfinished ? 50 + pause : pause);
    // Split in two, the second part up to 49 ms later, inside the timeout.
    const std::size_t at = split % (s.bytes.size() + 1);
    decoder.feed(std::string_view(s.bytes).substr(0, at), now);
    if ((split & 0x80) != 0) {
      append(got, drain(decoder, now, input));
    }
    decoder.feed(std::string_view(s.bytes).substr(at), now + std::chrono::milliseconds(split % 50));
    now += std::chrono::milliseconds(split % 50);
    if ((split & 0x40) != 0) {
      append(got, drain(decoder, now, input));
    }
    append(want, s.keys);
    afterUnfinished = s.waits;
  }
  decoder.endOfInput();
  append(got, drain(decoder, now, input));
  FUZZ_EXPECT(got == want, "input \"" << fuzz::shown(input) << "\": keys " << shownKeys(got)
                                      << ", expected " << shownKeys(want));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteStream bytes(data, size);
  const std::string_view input = fuzz::asText(data, size);
  if ((bytes.next() & 1) == 0) {
    runScript(bytes, input);
  } else {
    runSentence(bytes, input);
  }
  return 0;
}
