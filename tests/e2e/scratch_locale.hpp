// A locale the tests make for themselves: `localedef` compiles it from the
// system's locale source and character map into a scratch folder, which the
// program is pointed at by LOCPATH, so nothing is installed system-wide and
// the folder goes with the test. Where localedef or the sources are missing
// the locale is not made, and says why, for the test's skip message.
#pragma once

#include <string>
#include <vector>

namespace e2e {

class ScratchLocale {
 public:
  // Makes the locale `source`.`charmap` (e.g. "ru_RU", "KOI8-R").
  ScratchLocale(const std::string& source, const std::string& charmap);
  // Removes the scratch folder.
  ~ScratchLocale();
  ScratchLocale(const ScratchLocale&) = delete;
  ScratchLocale& operator=(const ScratchLocale&) = delete;

  // Whether the locale was made.
  bool made() const { return whyNot_.empty(); }
  // Why it was not made; empty when it was.
  const std::string& whyNot() const { return whyNot_; }
  // The environment entries that give a program this locale as its LANG.
  std::vector<std::string> environment() const;

 private:
  std::string folder_;
  std::string name_;
  std::string whyNot_;
};

}  // namespace e2e
