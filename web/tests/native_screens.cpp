// Runs the page tests' key sequences (cases.txt) natively, each program on the
// end-to-end harness's emulated terminal, and writes what every run left: one
// JSON line per case with its exit status, its 25 rows and each cell's
// colours. The page tests compare the pages' screens with these.
// Usage: native_screens CASES BIN_DIR
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal_session.hpp"

namespace {

// The bytes of a step's text, its escapes (\r \n \e \xHH \\ \|) resolved.
std::string unescape(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'r') {
      bytes += '\r';
    } else if (c == 'n') {
      bytes += '\n';
    } else if (c == 'e') {
      bytes += '\x1b';
    } else if (c == 'x' && i + 2 < text.size()) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return bytes;
}

// Presses a key named as at the page's keyboard ("Home", "F5", "Control+c",
// "Space", "7") on the emulated terminal, which encodes it as a terminal
// does; false for a name not known here.
bool pressKey(e2e::TerminalSession& session, const std::string& name) {
  static const std::map<std::string, VTermKey> named = {
      {"Enter", VTERM_KEY_ENTER},      {"Backspace", VTERM_KEY_BACKSPACE},
      {"Tab", VTERM_KEY_TAB},          {"Escape", VTERM_KEY_ESCAPE},
      {"Delete", VTERM_KEY_DEL},       {"Insert", VTERM_KEY_INS},
      {"Home", VTERM_KEY_HOME},        {"End", VTERM_KEY_END},
      {"PageUp", VTERM_KEY_PAGEUP},    {"PageDown", VTERM_KEY_PAGEDOWN},
      {"ArrowUp", VTERM_KEY_UP},       {"ArrowDown", VTERM_KEY_DOWN},
      {"ArrowRight", VTERM_KEY_RIGHT}, {"ArrowLeft", VTERM_KEY_LEFT},
  };
  const std::string control = "Control+";
  if (const auto found = named.find(name); found != named.end()) {
    session.press(found->second);
  } else if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && name[1] >= '1' &&
             name[1] <= '9' && std::stoi(name.substr(1)) <= 12) {
    session.press(e2e::functionKey(std::stoi(name.substr(1))));
  } else if (name == "Space") {
    session.type(" ");
  } else if (name.size() == 1) {
    session.type(name);
  } else if (name == control + "Backslash") {
    session.type("\x1c");
  } else if (name.size() == control.size() + 1 && name.rfind(control, 0) == 0 &&
             name.back() >= 'a' && name.back() <= 'z') {
    session.type(std::string(1, static_cast<char>(name.back() - 'a' + 1)));
  } else {
    return false;
  }
  return true;
}

// The fields of a line split at `separator`, where "\|" does not split.
std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == separator) {
      parts.back() += line.substr(i, 2);
      ++i;
    } else if (line[i] == separator) {
      parts.emplace_back();
    } else {
      parts.back() += line[i];
    }
  }
  return parts;
}

// A JSON string of UTF-8 text.
std::string json(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A cell's colours and attributes as the page tests write them: foreground
// and background palette index (-1 default), then b for bold, r for reverse.
std::string look(const e2e::Cell& cell) {
  std::string text = std::to_string(cell.defaultForeground ? -1 : cell.foreground) + "/" +
                     std::to_string(cell.defaultBackground ? -1 : cell.background);
  if (cell.bold) {
    text += "b";
  }
  if (cell.reverse) {
    text += "r";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: native_screens CASES BIN_DIR\n";
    return 2;
  }
  std::ifstream cases(argv[1]);
  const std::string bin = argv[2];
  std::string line;
  int failures = 0;
  while (std::getline(cases, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const std::vector<std::string> fields = split(line, '\t');
    if (fields.size() != 3 && fields.size() != 4) {
      std::cerr << "native_screens: a case needs three or four fields: " << line << "\n";
      return 2;
    }
    e2e::TerminalSession session(bin + "/" + fields[0]);
    bool shown = true;
    for (const std::string& step : split(fields.back(), '|')) {
      const std::string text = step.substr(2);
      if (step.rfind("w:", 0) == 0) {
        shown = shown && session.waitForText(unescape(text)) && session.waitForRawInput();
      } else if (step.rfind("s:", 0) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(text)));
      } else if (step.rfind("p:", 0) == 0) {
        // A terminal sends a pasted text's line feeds as Enter's CR.
        std::string bytes = unescape(text);
        std::replace(bytes.begin(), bytes.end(), '\n', '\r');
        session.type(bytes);
      } else if (step.rfind("k:", 0) == 0) {
        std::istringstream names(text);
        for (std::string name; names >> name;) {
          if (!pressKey(session, name)) {
            std::cerr << "native_screens: no such key: " << name << "\n";
            return 2;
          }
        }
      } else {
        session.type(unescape(text));
      }
    }
    const std::optional<int> status = session.waitExit();
    if (!shown || !status) {
      std::cerr << "native_screens: " << fields[0] << " " << fields[1] << " did not run through\n"
                << session.dump();
      ++failures;
      continue;
    }
    std::ostringstream out;
    out << "{\"program\":" << json(fields[0]) << ",\"name\":" << json(fields[1])
        << ",\"status\":" << *status << ",\"rows\":[";
    for (int r = 0; r < 25; ++r) {
      out << (r ? "," : "") << json(session.row(r));
    }
    out << "],\"looks\":[";
    for (int r = 0; r < 25; ++r) {
      out << (r ? "," : "") << "[";
      for (int c = 0; c < 80; ++c) {
        out << (c ? "," : "") << json(look(session.cell(r, c)));
      }
      out << "]";
    }
    out << "]}";
    std::cout << out.str() << "\n";
  }
  return failures == 0 ? 0 : 1;
}
