#pragma once
// The second-launch handler: what the running instance does with a later
// launch that the single-instance component handed over. URLs of the
// "tessmar" scheme among its words go to the deep-link component as one
// event; all its words (without the program path) and its working folder go
// to `carry_out_words` once the engine handle is shared state (set-up step
// 17). Words that come earlier are dropped with a log line. Main thread.

#include <functional>

#include "app/setup.hpp"
#include "app/shared_state.hpp"
#include "components/deep_links.hpp"
#include "components/single_instance.hpp"

namespace tessmar::app {

class SecondLaunchHandler {
 public:
  using CarryOutWords = std::function<void(const EngineHandle&, const LaunchWords&)>;

  explicit SecondLaunchHandler(SharedState& shared) : shared_(shared) {}

  // Set once the components and the seams exist.
  void connect(components::DeepLinks* deep_links, CarryOutWords carry_out_words);

  void operator()(const components::Launch& launch);

 private:
  SharedState& shared_;
  components::DeepLinks* deep_links_ = nullptr;
  CarryOutWords carry_out_words_;
};

// A launch's words without the program path, with its working folder.
LaunchWords launch_words(const components::Launch& launch);

}  // namespace tessmar::app
