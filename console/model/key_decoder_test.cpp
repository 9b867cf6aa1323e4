// KeyDecoder: byte sequences of real terminals -> PC keys, fed whole and byte
// by byte, and the lone Esc told from a sequence start by its timeout.
#include "console/model/key_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/testing/terminal_keys.hpp"

namespace console {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<PcKey>;
const KeyDecoder::Clock::time_point t0{};

PcKey ch(std::uint8_t code) {
  return PcKey{code, 0};
}
PcKey ext(std::uint8_t scanCode) {
  return PcKey{0, scanCode};
}

Keys drain(KeyDecoder& d, KeyDecoder::Clock::time_point now) {
  Keys keys;
  while (auto k = d.take(now)) {
    keys.push_back(*k);
  }
  return keys;
}

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
};

const Case kCases[] = {
    {"printable ASCII", "aZ0 ~", {ch('a'), ch('Z'), ch('0'), ch(' '), ch('~')}},
    {"Enter as CR", "\r", {ch(13)}},
    {"Enter as LF", "\n", {ch(13)}},
    {"CR LF is one Enter", "\r\n", {ch(13)}},
    {"two Enters", "\r\r", {ch(13), ch(13)}},
    {"DEL is Backspace", "\x7f", {ch(8)}},
    {"BS is Backspace", "\b", {ch(8)}},
    {"Tab", "\t", {ch(9)}},
    {"Ctrl-letters, flow control keys among them",
     "\x01\x11\x13\x1a",
     {ch(1), ch(17), ch(19), ch(26)}},
    {"Ctrl-@ is code 0 with scan 3", std::string(1, '\0'), {ext(3)}},
    {"Cyrillic letters as CP866", "вЁя", {ch(0xA2), ch(0xF0), ch(0xEF)}},
    {"box drawing as CP866", "╔═", {ch(0xC9), ch(0xCD)}},
    {"a character without a CP866 code is swallowed", "a€b", {ch('a'), ch('b')}},
    {"invalid UTF-8 is swallowed",
     "\x80\xc0\x80\xff"
     "a",
     {ch('a')}},
    {"a broken UTF-8 character does not take the next key",
     "\xd0"
     "a",
     {ch('a')}},
    {"CSI arrows",
     "\x1b[A\x1b[B\x1b[C\x1b[D",
     {ext(scan::kUp), ext(scan::kDown), ext(scan::kRight), ext(scan::kLeft)}},
    {"SS3 arrows (application cursor keys)",
     "\x1bOA\x1bOB\x1bOC\x1bOD",
     {ext(scan::kUp), ext(scan::kDown), ext(scan::kRight), ext(scan::kLeft)}},
    {"Home and End in CSI, SS3 and vt220/rxvt forms",
     "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     {ext(scan::kHome), ext(scan::kEnd), ext(scan::kHome), ext(scan::kEnd), ext(scan::kHome),
      ext(scan::kEnd), ext(scan::kHome), ext(scan::kEnd)}},
    {"Ins Del PgUp PgDn",
     "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {ext(scan::kIns), ext(scan::kDel), ext(scan::kPgUp), ext(scan::kPgDn)}},
    {"F1-F4 in SS3",
     "\x1bOP\x1bOQ\x1bOR\x1bOS",
     {ext(scan::kF1), ext(scan::kF2), ext(scan::kF3), ext(scan::kF4)}},
    {"F1-F4 in vt220 form",
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
     {ext(scan::kF1), ext(scan::kF2), ext(scan::kF3), ext(scan::kF4)}},
    {"F1-F5 of the Linux console",
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {ext(scan::kF1), ext(scan::kF2), ext(scan::kF3), ext(scan::kF4), ext(scan::kF5)}},
    {"F5-F12",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {ext(scan::kF5), ext(scan::kF6), ext(scan::kF7), ext(scan::kF8), ext(scan::kF9),
      ext(scan::kF10), ext(scan::kF11), ext(scan::kF12)}},
    {"modifiers give the plain key",
     "\x1b[1;5D\x1b[1;2P\x1b[3;5~\x1b[15;2~\x1b[2^",
     {ext(scan::kLeft), ext(scan::kF1), ext(scan::kDel), ext(scan::kF5), ext(scan::kIns)}},
    {"Shift-Tab", "\x1b[Z", {ext(15)}},
    {"Alt with a letter or digit gives the PC's Alt scan code",
     "\x1b"
     "a\x1bX\x1b"
     "1\x1b"
     "0",
     {ext(30), ext(45), ext(120), ext(129)}},
    {"Alt with other keys is swallowed",
     "\x1b!\x1b"
     "\xd0\xb2"
     "b",
     {ch('b')}},
    {"keypad in application mode", "\x1bOp\x1bOy\x1bOM\x1bOk", {ch('0'), ch('9'), ch(13), ch('+')}},
    {"the keypad's Tab and blank in application mode", "\x1bOI\x1bO ", {ch(9), ch(' ')}},
    {"rxvt's Shift and Ctrl arrows",
     "\x1b[a\x1b[d\x1bOb\x1bOc",
     {ext(scan::kUp), ext(scan::kLeft), ext(scan::kDown), ext(scan::kRight)}},
    {"rxvt's Shift final ends the sequence, the next key stays a key",
     "\x1b[5$q",
     {ext(scan::kPgUp), ch('q')}},
    {"rxvt's modifier finals and Home and End",
     "\x1b[19^\x1b[20$\x1b[3@\x1b[7$\x1b[8^",
     {ext(scan::kF8), ext(scan::kF9), ext(scan::kDel), ext(scan::kHome), ext(scan::kEnd)}},
    {"unknown sequences are swallowed whole",
     "\x1b[200~\x1b[?1;2c\x1b[12;40R\x1b[25~\x1bOz\x1b[1;2:3A\x1b[99X"
     "x",
     {ch('x')}},
    {"an overlong sequence is swallowed to its final byte",
     "\x1b[" + std::string(100, '1') + "~y",
     {ch('y')}},
    {"Esc, then a sequence at once", "\x1b\x1b[A", {ch(27), ext(scan::kUp)}},
    {"Esc, then a control key at once", "\x1b\r", {ch(27), ch(13)}},
    {"a control byte breaks a sequence off and counts", "\x1b[1\rq", {ch(13), ch('q')}},
};

TEST(KeyDecoder, SequencesFedWhole) {
  for (const Case& c : kCases) {
    KeyDecoder d;
    d.feed(c.bytes, t0);
    EXPECT_EQ(drain(d, t0), c.keys) << c.name;
  }
}

TEST(KeyDecoder, SequencesSplitIntoSingleBytes) {
  for (const Case& c : kCases) {
    KeyDecoder d;
    Keys keys;
    for (char b : c.bytes) {
      d.feed(std::string_view(&b, 1), t0 + 1ms);
      for (const PcKey& k : drain(d, t0 + 1ms)) {
        keys.push_back(k);
      }
    }
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

// Every sequence of the terminals' key forms, with every parameter and final
// byte: the ones their documentation names give their keys (terminal_keys.hpp,
// written apart from the decoder), all others no key, fed whole and byte by
// byte. Among them every F-key number and the gaps at 16 and 22.
TEST(KeyDecoder, EveryTerminalKeySequenceAndNoOther) {
  const auto& keys = testing::terminalKeys();
  const auto& forms = testing::sequenceForms();
  for (const auto& [bytes, key] : keys) {
    EXPECT_NE(std::find(forms.begin(), forms.end(), bytes), forms.end())
        << "a key outside the forms tried: " << bytes.substr(1);
  }
  for (const std::string& bytes : forms) {
    const auto known = keys.find(bytes);
    const Keys want = known == keys.end() ? Keys{} : Keys{known->second};
    KeyDecoder whole;
    whole.feed(bytes, t0);
    whole.endOfInput();
    EXPECT_EQ(drain(whole, t0), want) << "ESC " << bytes.substr(1);
    KeyDecoder single;
    for (const char b : bytes) {
      single.feed(std::string_view(&b, 1), t0);
    }
    single.endOfInput();
    EXPECT_EQ(drain(single, t0), want) << "ESC " << bytes.substr(1) << " byte by byte";
  }
}

// The scan codes the console names are the PC's, as the reference table has them.
TEST(KeyDecoder, ScanCodesAreThePcKeyboards) {
  namespace pc = testing::pc;
  EXPECT_EQ((std::vector<int>{scan::kUp, scan::kDown, scan::kRight, scan::kLeft, scan::kHome,
                              scan::kEnd, scan::kPgUp, scan::kPgDn, scan::kIns, scan::kDel}),
            (std::vector<int>{pc::kUp, pc::kDown, pc::kRight, pc::kLeft, pc::kHome, pc::kEnd,
                              pc::kPgUp, pc::kPgDn, pc::kIns, pc::kDel}));
  EXPECT_EQ((std::vector<int>{scan::kF1, scan::kF2, scan::kF3, scan::kF4, scan::kF5, scan::kF6,
                              scan::kF7, scan::kF8, scan::kF9, scan::kF10, scan::kF11, scan::kF12}),
            (std::vector<int>{pc::fKey(1), pc::fKey(2), pc::fKey(3), pc::fKey(4), pc::fKey(5),
                              pc::fKey(6), pc::fKey(7), pc::fKey(8), pc::fKey(9), pc::fKey(10),
                              pc::fKey(11), pc::fKey(12)}));
}

// From a terminal in raw mode Enter sends CR, and a LF alone is Ctrl-J; one
// right after a CR in the same bytes (a terminal in newline mode) still
// belongs to the Enter, but not one that came later (Ctrl-J pressed after the
// Enter that ended a line).
TEST(KeyDecoder, ALineFeedFromATerminalIsCtrlJ) {
  KeyDecoder d;
  d.setLineFeedIsEnter(false);
  d.feed("\n\r\na\n", t0);
  EXPECT_EQ(drain(d, t0), (Keys{ch(10), ch(13), ch('a'), ch(10)}));
  d.feed("\r", t0);
  d.feed("\n", t0);
  EXPECT_EQ(drain(d, t0), (Keys{ch(13), ch(10)}));
}

TEST(KeyDecoder, TheErasingByteOfTheTerminalIsBackspace) {
  KeyDecoder d(0x17);
  d.feed("\x17\x7f\b", t0);
  EXPECT_EQ(drain(d, t0), (Keys{ch(8), ch(8), ch(8)}));
  d.setErase(0x15);
  d.feed("\x15\x17", t0);
  EXPECT_EQ(drain(d, t0), (Keys{ch(8), ch(23)}));
}

TEST(KeyDecoder, LoneEscWaitsForItsTimeout) {
  KeyDecoder d;
  d.feed("\x1b", t0);
  EXPECT_EQ(d.decisionDue(), t0 + KeyDecoder::kEscTimeout);
  EXPECT_EQ(d.take(t0 + KeyDecoder::kEscTimeout - 1ms), std::nullopt);
  EXPECT_EQ(d.take(t0 + KeyDecoder::kEscTimeout), ch(27));
  EXPECT_EQ(d.decisionDue(), std::nullopt);
  EXPECT_EQ(d.take(t0 + 1s), std::nullopt);
}

TEST(KeyDecoder, EscThenAKeyAfterTheTimeoutAreTwoKeys) {
  KeyDecoder d;
  d.feed("\x1b", t0);
  d.feed("[A", t0 + 60ms);  // too late to be a sequence
  EXPECT_EQ(drain(d, t0 + 60ms), (Keys{ch(27), ch('['), ch('A')}));
}

TEST(KeyDecoder, EscWithTheRestOfASequenceInTimeIsOneKey) {
  KeyDecoder d;
  d.feed("\x1b", t0);
  EXPECT_EQ(d.take(t0 + 10ms), std::nullopt);
  d.feed("[", t0 + 20ms);
  d.feed("D", t0 + 40ms);
  EXPECT_EQ(drain(d, t0 + 40ms), (Keys{ext(scan::kLeft)}));
}

TEST(KeyDecoder, EscQuicklyFollowedByALetterIsAlt) {
  KeyDecoder d;
  d.feed("\x1b", t0);
  d.feed("x", t0 + 5ms);
  EXPECT_EQ(drain(d, t0 + 5ms), (Keys{ext(45)}));
}

TEST(KeyDecoder, EndOfInputDecidesALoneEscAtOnce) {
  KeyDecoder d;
  d.feed("a\x1b", t0);
  d.endOfInput();
  EXPECT_EQ(drain(d, t0), (Keys{ch('a'), ch(27)}));
  d.feed("\x1b[1;5", t0);  // an unfinished sequence is swallowed
  d.endOfInput();
  EXPECT_EQ(drain(d, t0), Keys{});
}

// Every unfinished sequence has the lone Esc's deadline, counted from its Esc:
// the rest of it in time makes the key; after the deadline the start is
// decided alone (swallowed, but for Esc and Alt-Shift-O) and the bytes that
// come later are keys of their own, whatever they would have ended.
TEST(KeyDecoder, EveryUnfinishedSequenceIsDecidedAtTheEscsDeadline) {
  struct TimedCase {
    const char* name;
    std::string start;
    std::string rest;
    Keys inTime;  // the rest came 40 ms after the Esc
    Keys late;    // the rest came a second after the Esc
  };
  const TimedCase cases[] = {
      {"lone Esc", "\x1b", "x", {ext(45)}, {ch(27), ch('x')}},
      {"ESC [ (Alt-[)", "\x1b[", "A", {ext(scan::kUp)}, {ch('A')}},
      {"ESC O (Alt-Shift-O)", "\x1bO", "P", {ext(scan::kF1)}, {ext(24), ch('P')}},
      {"ESC [ [ of the Linux console", "\x1b[[", "A", {ext(scan::kF1)}, {ch('A')}},
      {"ESC [ 1 of a vt220 key", "\x1b[1", "~", {ext(scan::kHome)}, {ch('~')}},
      {"ESC [ 1 5 of F5", "\x1b[15", "~", {ext(scan::kF5)}, {ch('~')}},
      {"ESC [ 1 ; 5 of Ctrl-Left", "\x1b[1;5", "D", {ext(scan::kLeft)}, {ch('D')}},
      {"ESC [ 1 ; of a CSI key", "\x1b[1;", "2P", {ext(scan::kF1)}, {ch('2'), ch('P')}},
      {"ESC O 2 of Shift-F1", "\x1bO2", "P", {ext(scan::kF1)}, {ch('P')}},
      {"ESC [ with a sequence too long", "\x1b[" + std::string(40, '1'), "~", {}, {ch('~')}},
  };
  for (const TimedCase& c : cases) {
    for (const bool late : {false, true}) {
      const auto restAt = t0 + (late ? 1s : 40ms);
      KeyDecoder d;
      d.feed(c.start, t0);
      EXPECT_EQ(d.decisionDue(), t0 + KeyDecoder::kEscTimeout) << c.name;
      EXPECT_EQ(d.take(t0 + KeyDecoder::kEscTimeout - 1ms), std::nullopt) << c.name;
      Keys keys;
      if (late) {
        keys = drain(d, t0 + KeyDecoder::kEscTimeout);
        EXPECT_EQ(d.decisionDue(), std::nullopt) << c.name;
      }
      d.feed(c.rest, restAt);
      for (const PcKey& k : drain(d, restAt)) {
        keys.push_back(k);
      }
      EXPECT_EQ(keys, late ? c.late : c.inTime) << c.name << (late ? ", late" : ", in time");
      // Fed late without a look at the keys in between: the same keys.
      if (late) {
        KeyDecoder unread;
        unread.feed(c.start, t0);
        unread.feed(c.rest, restAt);
        EXPECT_EQ(drain(unread, restAt), c.late) << c.name << ", late, unread";
      }
    }
  }
}

TEST(KeyDecoder, KeysWaitingBeforeAPendingEscComeFirst) {
  KeyDecoder d;
  d.feed("ab\x1b", t0);
  EXPECT_EQ(d.take(t0), ch('a'));
  EXPECT_EQ(d.take(t0 + 1s), ch('b'));
  EXPECT_EQ(d.take(t0 + 1s), ch(27));
}

// A terminal of a single-byte code page types each letter as one byte of it;
// the decoder gives the letter's CP866 code, as on a UTF-8 terminal ("в" is
// 0xA2 everywhere), and keys stay keys.
TEST(KeyDecoder, TypedBytesOfASingleByteCodePage) {
  struct CodePage {
    const char* codeset;
    std::string typed;  // "вЁя╔" as the terminal sends it ("╔" where it has one)
    Keys keys;
  };
  const Keys letters{ch(0xA2), ch(0xF0), ch(0xEF)};
  const Keys withBox{ch(0xA2), ch(0xF0), ch(0xEF), ch(0xC9)};
  const CodePage pages[] = {
      {"KOI8-R", "\xd7\xb3\xd1\xa5", withBox}, {"KOI8-U", "\xd7\xb3\xd1\xa5", withBox},
      {"CP1251", "\xe2\xa8\xff", letters},     {"ISO-8859-5", "\xd2\xa1\xef", letters},
      {"IBM866", "\xa2\xf0\xef\xc9", withBox},
  };
  for (const CodePage& page : pages) {
    KeyDecoder d;
    d.setCharset(TerminalCharset::forCodeset(page.codeset));
    d.feed(page.typed, t0);
    EXPECT_EQ(drain(d, t0), page.keys) << page.codeset;
    // ASCII, a cursor key and Backspace are the same bytes on every terminal;
    // Alt with a letter of the page is dropped as Alt with a UTF-8 letter is.
    d.feed("a\x1b[D\x7f\x1b" + page.typed.substr(0, 1) + "b", t0);
    EXPECT_EQ(drain(d, t0), (Keys{ch('a'), ext(scan::kLeft), ch(8), ch('b')})) << page.codeset;
  }
  // A byte whose character CP866 lacks is no key: CP1251's "Ђ", ISO-8859-5's C1 range.
  KeyDecoder cp1251;
  cp1251.setCharset(TerminalCharset::forCodeset("CP1251"));
  cp1251.feed("\x80x", t0);
  EXPECT_EQ(drain(cp1251, t0), Keys{ch('x')});
  KeyDecoder iso;
  iso.setCharset(TerminalCharset::forCodeset("ISO-8859-5"));
  iso.feed("\x85\x9bx", t0);
  EXPECT_EQ(drain(iso, t0), Keys{ch('x')});
}

}  // namespace
}  // namespace console
