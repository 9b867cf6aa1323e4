// A small program for the harness's own tests that waits for input in poll(),
// as the console does, and says on its standard output what it does:
//   input_waiter once MS   writes "waiting", waits up to MS milliseconds for
//                          standard input, writes "limit passed" when none
//                          came, then waits without a limit;
//   input_waiter again MS  writes "waiting" and waits in turns of MS
//                          milliseconds until input comes;
//   input_waiter elsewhere writes "waiting" and waits without a limit for a
//                          pipe that never brings anything.
// Once input comes (once, again) it reads it and writes "got " and the bytes.
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Writes `text` whole to standard output.
void say(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) {
      std::exit(2);
    }
    done += static_cast<std::size_t>(n);
  }
}

// Waits up to `ms` milliseconds (-1: no limit) for input on `fd`; true when it came.
bool inputWithin(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return 2;
  }
  const std::string mode = argv[1];
  const int ms = argc > 2 ? std::atoi(argv[2]) : -1;
  say("waiting\r\n");
  if (mode == "once") {
    if (!inputWithin(STDIN_FILENO, ms)) {
      say("limit passed\r\n");
      inputWithin(STDIN_FILENO, -1);
    }
  } else if (mode == "again") {
    while (!inputWithin(STDIN_FILENO, ms)) {
    }
  } else if (mode == "elsewhere") {
    int never[2];
    if (pipe(never) != 0) {
      return 2;
    }
    inputWithin(never[0], -1);
  } else {
    return 2;
  }
  char bytes[64];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  say("got " + std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0) + "\r\n");
  return 0;
}
