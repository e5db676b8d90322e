#pragma once
// Per-thread run loops: the accessibility thread and the modifier-tap thread
// each run one; the sources added to a thread's loop (observers, taps) have
// their callbacks called inside it, on that thread.

#include <thread>

namespace tessmar::platform {

enum class RunLoopResult {
  HandledSource,  // one source was handled; the call returned right after it
  TimedOut,       // nothing happened within the time given
  Finished,       // the loop cannot run any more (the backend was shut down): the thread should end
};

class RunLoops {
 public:
  virtual ~RunLoops() = default;

  // Runs the calling thread's run loop for at most `seconds`, returning as
  // soon as one source was handled (one callback ran). A negative or zero
  // time checks once without waiting.
  virtual RunLoopResult run_current_for(double seconds) = 0;

  // Runs the calling thread's run loop until the process ends; a backend that
  // can be shut down (the simulated one, for tests) returns then.
  virtual void run_current() = 0;

  // Ends the run_current_for of `thread` that is in progress (or its next
  // one) early, as if its time had passed; from any thread. A backend whose
  // run loops only wait short slices may ignore it.
  virtual void wake(std::thread::id /*thread*/) {}
};

}  // namespace tessmar::platform
