// The key sequences terminals send, as their own documentation gives them,
// and the PC key each one stands for: the reference the key decoder's table
// test and its fuzz target hold the decoder against. It is written apart from
// the decoder and shares nothing with it but the PcKey type: the scan codes
// are those of the PC keyboard, written out here as numbers.
//
// The forms: xterm's cursor and function keys in CSI and SS3 ("ESC [ A",
// "ESC O P"), xterm's modifier parameter on each ("ESC [ 1 ; 5 D", "ESC O 5 P",
// "ESC [ 3 ; 5 ~", 2 to 16: Shift, Alt, Ctrl and Meta together), the vt220
// keys "ESC [ n ~" (Home 1, Insert 2, Delete 3, End 4, PgUp 5, PgDn 6, F1-F5
// 11-15, F6-F10 17-21, F11 23, F12 24; 16 and 22 are gaps), rxvt's Home 7 and
// End 8 and its modifier finals (Ctrl "^", Shift "$", Ctrl-Shift "@"), rxvt's
// lower-case arrows (Shift "ESC [ a".."d", Ctrl "ESC O a".."d"), the Linux
// console's "ESC [ [ A".."E" (F1-F5), and the keypad in application mode
// (SS3 p-y digits, M Enter, I Tab, SP blank, X = j * k + l , m - n . o /).
// A modifier gives the plain key: a PC program sees Left for Ctrl-Left.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/pc_key.hpp"

namespace console::testing {

// PC scan codes of the extended keys, from the PC keyboard's tables.
namespace pc {
inline constexpr std::uint8_t kUp = 0x48, kDown = 0x50, kRight = 0x4D, kLeft = 0x4B, kHome = 0x47,
                              kEnd = 0x4F, kPgUp = 0x49, kPgDn = 0x51, kIns = 0x52, kDel = 0x53,
                              kShiftTab = 0x0F;
// F1 to F10 are 0x3B to 0x44; F11 and F12 came later, as 0x85 and 0x86.
inline constexpr std::uint8_t fKey(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? 0x3A + n : 0x85 + (n - 11));
}
}  // namespace pc

// Every sequence a terminal sends for a key, with the PC key it stands for.
inline const std::map<std::string, PcKey>& terminalKeys() {
  static const std::map<std::string, PcKey> table = [] {
    std::map<std::string, PcKey> t;
    const auto extended = [](std::uint8_t s) { return PcKey{0, s}; };
    const auto character = [](char c) { return PcKey{static_cast<std::uint8_t>(c), 0}; };
    const std::string esc = "\x1b";
    // xterm's modifier parameters.
    std::vector<std::string> modifiers;
    for (int m = 2; m <= 16; ++m) {
      modifiers.push_back(std::to_string(m));
    }

    // The cursor keys and F1-F4 end in the same letter in CSI and SS3; rxvt's
    // lower-case arrows are Shift in CSI and Ctrl in SS3.
    const std::map<char, PcKey> letters = {
        {'A', extended(pc::kUp)},     {'B', extended(pc::kDown)},   {'C', extended(pc::kRight)},
        {'D', extended(pc::kLeft)},   {'H', extended(pc::kHome)},   {'F', extended(pc::kEnd)},
        {'P', extended(pc::fKey(1))}, {'Q', extended(pc::fKey(2))}, {'R', extended(pc::fKey(3))},
        {'S', extended(pc::fKey(4))}, {'a', extended(pc::kUp)},     {'b', extended(pc::kDown)},
        {'c', extended(pc::kRight)},  {'d', extended(pc::kLeft)}};

    // CSI keys with a letter final (and Shift-Tab's "ESC [ Z"): bare, with
    // the default parameter 1 written out, and with a modifier after it.
    std::map<char, PcKey> csiLetters = letters;
    csiLetters['Z'] = extended(pc::kShiftTab);
    for (const auto& [final, key] : csiLetters) {
      t[esc + "[" + final] = key;
      t[esc + "[1" + final] = key;
      for (const std::string& m : modifiers) {
        t[esc + "[1;" + m + final] = key;
      }
    }

    // SS3 keys, and the keypad in application mode as the characters of its
    // keys: bare and with a modifier (older xterm, konsole).
    std::map<char, PcKey> ss3 = letters;
    ss3.insert({{'p', character('0')}, {'q', character('1')},  {'r', character('2')},
                {'s', character('3')}, {'t', character('4')},  {'u', character('5')},
                {'v', character('6')}, {'w', character('7')},  {'x', character('8')},
                {'y', character('9')}, {'M', character('\r')}, {'I', character('\t')},
                {' ', character(' ')}, {'X', character('=')},  {'j', character('*')},
                {'k', character('+')}, {'l', character(',')},  {'m', character('-')},
                {'n', character('.')}, {'o', character('/')}});
    for (const auto& [final, key] : ss3) {
      t[esc + "O" + final] = key;
      for (const std::string& m : modifiers) {
        t[esc + "O" + m + final] = key;
      }
    }

    // vt220 and rxvt keys "ESC [ n ~", with rxvt's modifier finals and
    // xterm's modifier parameter.
    const std::map<int, PcKey> numbered = {
        {1, extended(pc::kHome)},     {2, extended(pc::kIns)},     {3, extended(pc::kDel)},
        {4, extended(pc::kEnd)},      {5, extended(pc::kPgUp)},    {6, extended(pc::kPgDn)},
        {7, extended(pc::kHome)},     {8, extended(pc::kEnd)},     {11, extended(pc::fKey(1))},
        {12, extended(pc::fKey(2))},  {13, extended(pc::fKey(3))}, {14, extended(pc::fKey(4))},
        {15, extended(pc::fKey(5))},  {17, extended(pc::fKey(6))}, {18, extended(pc::fKey(7))},
        {19, extended(pc::fKey(8))},  {20, extended(pc::fKey(9))}, {21, extended(pc::fKey(10))},
        {23, extended(pc::fKey(11))}, {24, extended(pc::fKey(12))}};
    for (const auto& [n, key] : numbered) {
      for (const char final : {'~', '^', '$', '@'}) {
        t[esc + "[" + std::to_string(n) + final] = key;
        // "$" after a parameter list is an intermediate byte, not rxvt's final.
        for (const std::string& m : modifiers) {
          if (final != '$') {
            t[esc + "[" + std::to_string(n) + ";" + m + final] = key;
          }
        }
      }
    }

    // The Linux console's F1 to F5.
    for (int n = 1; n <= 5; ++n) {
      t[esc + "[[" + static_cast<char>('A' + n - 1)] = extended(pc::fKey(n));
    }
    return t;
  }();
  return table;
}

// Every sequence of the forms above with any parameter and final byte: CSI
// with no parameter, a first one from 0 to 40, or that and a modifier, then
// any final byte (or "$" after a lone parameter); SS3 with no parameter or a modifier, then any
// final; and "ESC [ [" then any printable byte. Those in `terminalKeys` are keys, all others no
// key: a key sequence the table lacks, or a byte read as the wrong key, shows up as a difference.
inline const std::vector<std::string>& sequenceForms() {
  static const std::vector<std::string> forms = [] {
    std::vector<std::string> f;
    std::vector<std::string> csiParameters = {""};
    for (int first = 0; first <= 40; ++first) {
      csiParameters.push_back(std::to_string(first));
      for (int m = 2; m <= 16; ++m) {
        csiParameters.push_back(std::to_string(first) + ";" + std::to_string(m));
      }
    }
    for (const std::string& p : csiParameters) {
      for (int final = 0x40; final <= 0x7E; ++final) {
        if (!(p.empty() && final == '[')) {  // "ESC [ [" starts the Linux console's form
          f.push_back("\x1b[" + p + static_cast<char>(final));
        }
      }
      if (!p.empty() && p.find(';') == std::string::npos) {
        f.push_back("\x1b[" + p + "$");  // rxvt's Shift final
      }
    }
    for (int m = 1; m <= 16; ++m) {
      const std::string p = m == 1 ? "" : std::to_string(m);
      for (int final = 0x20; final <= 0x7E; ++final) {
        if (final < 0x30 || final > 0x3F) {  // those are parameter bytes
          f.push_back("\x1bO" + p + static_cast<char>(final));
        }
      }
    }
    for (int final = 0x20; final <= 0x7E; ++final) {
      f.push_back(std::string("\x1b[[") + static_cast<char>(final));
    }
    return f;
  }();
  return forms;
}

}  // namespace console::testing
