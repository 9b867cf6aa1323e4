// Making a locale with localedef in a scratch folder (see scratch_locale.hpp).
#include "scratch_locale.hpp"

#include <sys/stat.h>

#include <bit>
#include <cstdlib>
#include <filesystem>

namespace e2e {

ScratchLocale::ScratchLocale(const std::string& source, const std::string& charmap)
    : name_(source + "." + charmap) {
  if (std::system("command -v localedef >/dev/null 2>&1") != 0) {
    whyNot_ = "localedef is not installed (Debian: the libc-bin package)";
    return;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/factor-locale-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    whyNot_ = "no scratch folder could be made in " + pattern;
    return;
  }
  folder_ = pattern;
  // localedef ends with status 1 after mere warnings: the compiled locale's
  // character classes are what tell that it was made. The compiled files must
  // be in the byte order of the C library that reads them, and the localedef
  // run is the build machine's (little-endian) even in a cross build.
  const char* order = std::endian::native == std::endian::big ? "--big-endian " : "";
  const std::string command = std::string("localedef ") + order + "-i '" + source + "' -f '" +
                              charmap + "' '" + folder_ + "/" + name_ + "' >/dev/null 2>&1";
  [[maybe_unused]] const int status = std::system(command.c_str());
  struct stat made {};
  if (stat((folder_ + "/" + name_ + "/LC_CTYPE").c_str(), &made) != 0) {
    whyNot_ = "localedef could not make " + name_ + ": the " + source + " locale source or the " +
              charmap + " character map is missing (Debian: the locales package)";
  }
}

ScratchLocale::~ScratchLocale() {
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::vector<std::string> ScratchLocale::environment() const {
  return {"LOCPATH=" + folder_, "LANG=" + name_};
}

}  // namespace e2e
