#pragma once
// The program: one primary instance per user. A later launch hands its words
// to the running one and ends with code 0; the primary opens the log, makes
// the components, runs the set-up step when the loop is ready and keeps
// running until it is asked to quit.

namespace tessmar::app {

// Answers the exit code of a second launch or of a start that cannot open the
// desktop; the primary instance ends its process from its exit sequence.
int run(int argc, char** argv);

}  // namespace tessmar::app
