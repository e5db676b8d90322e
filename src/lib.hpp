#pragma once
// Start-up of the program: the log file, the settings, the desktop, the
// platform layer with the engine, the tick thread, and the event loop.

namespace tessmar {

// Runs the program until it is asked to quit; answers the exit code.
int run(int argc, char** argv);

}  // namespace tessmar
