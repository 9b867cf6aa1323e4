// The keyboard as a program reads it: one PC key at a time, waiting for it or
// looking whether one is there. The console implements it on the terminal or
// redirected input; the tests implement it with a list of keys.
#pragma once

#include <chrono>
#include <optional>

#include "console/pc_key.hpp"

namespace console {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for one key, without echo; nullopt when no key can come any more.
  virtual std::optional<PcKey> readKey() = 0;
  // Takes a key that is waiting or arrives within `wait` (which may be zero),
  // without echo; nullopt when none came. The wait sleeps: a loop that polls
  // with a wait of some milliseconds leaves the processor idle.
  virtual std::optional<PcKey> pollKey(std::chrono::milliseconds wait) = 0;
  // Whether no key can come any more (redirected input has ended): a loop
  // that polls for a key must stop then.
  virtual bool keysEnded() const = 0;
};

}  // namespace console
