// The settings a program starts its console with: where the screen goes,
// what the interrupt key does, the colours of a cleared screen. The facade
// and every platform read them; they name nothing of any platform.
#pragma once

namespace console {

// Where a program's screen output goes.
enum class ScreenTarget {
  StandardOutput,  // through the process's standard output (factor1, factor2)
  Direct,          // straight to the terminal, else standard output (factor3, factor4)
};

// What the terminal's interrupt key (Ctrl-C) does while the program runs.
enum class InterruptKey {
  EndsProcess,  // the default signal: the terminal is restored, then the process ends by it
  Break,        // noted as Ctrl-Break (breakPending); Ctrl-Z and Ctrl-\ arrive as plain keys
  Ordinary,     // an ordinary key of code 3
};

// Colours of a cleared screen and of everything written afterwards.
enum class Colours {
  TerminalDefault,   // the colours of the cell under the cursor at start, blinking off
  LightGreyOnBlack,  // PC attribute 07
};

// How a program uses the console, fixed when it starts.
struct Settings {
  ScreenTarget screen = ScreenTarget::StandardOutput;
  InterruptKey interrupt = InterruptKey::EndsProcess;
  int scrollRows = 25;  // rows 0 .. scrollRows-1 scroll; the rows below are left alone
  // Keys are read raw from the start even in a background process (own line
  // editor); otherwise from the start only in the terminal's foreground, else
  // from the first read on.
  bool rawKeysFromStart = false;
  // The name that starts the console's error messages ("factor2: write error:
  // ..."), a string literal; nullptr: the name the process was started by.
  const char* programName = nullptr;
};

}  // namespace console
