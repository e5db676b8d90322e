#pragma once
// The program: one primary instance per user. A later launch hands its words
// to the running one and ends with code 0; the primary opens the log, makes
// the components, runs the set-up step when the loop is ready and keeps
// running until it is asked to quit.

#include "app/program_build.hpp"

namespace tessmar::app {

// Answers the exit code of a second launch or of a start that cannot open the
// desktop; the primary instance ends its process from its exit sequence.
// `build` is what the build chose: the version and the updater's settings.
int run(int argc, char** argv, const ProgramBuild& build);

}  // namespace tessmar::app
