#pragma once
// A scripted engine for the command tests: a thread that receives the engine
// channel's messages and answers them as the test says, or stalls an edit
// until released. Test support only.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/config/app_config.hpp"
#include "platform/engine_channel/engine_handle.hpp"
#include "support/patience.hpp"

namespace tessmar::ipc::fakes {

class FakeEngine {
 public:
  using OpScript = std::function<Result<core::ops::OpOutcome>(const core::ops::ConfigOp&)>;

  explicit FakeEngine(core::engine::EngineState first = {}) {
    auto [s, r] = platform::engine_channel::make_msg_channel();
    sender_.emplace(std::move(s));
    state_ = platform::engine_channel::make_shared_engine_state(std::move(first));
    thread_ = std::thread([this, receiver = std::move(r)]() mutable {
      while (auto msg = receiver.receive()) handle(std::move(*msg));
    });
  }
  ~FakeEngine() { stop(); }

  platform::engine_channel::EngineHandle handle(
      std::chrono::milliseconds timeout = ::tessmar::testing::kPatience) const {
    return platform::engine_channel::EngineHandle(*sender_, state_, nullptr, timeout);
  }

  // How the engine answers an edit (default: success with the settings as
  // they are and both flags clear).
  void script(OpScript script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }
  // Every request from now on waits for release() before it is answered.
  void stall() {
    std::lock_guard lock(mutex_);
    stalled_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      stalled_ = false;
    }
    released_.notify_all();
  }
  // Waits until every message sent so far has been handled.
  void drain() const { (void)handle(std::chrono::minutes(1)).config(); }

  // The engine thread ends: later requests fail with "engine stopped".
  void stop() {
    if (!thread_.joinable()) return;
    release();
    sender_->close();
    thread_.join();
  }

  void publish(core::engine::EngineState state) { state_->publish(std::move(state)); }

  std::vector<platform::commands::UserCmd> cmds() const {
    std::lock_guard lock(mutex_);
    return cmds_;
  }
  std::vector<core::ops::ConfigOp> ops() const {
    std::lock_guard lock(mutex_);
    return ops_;
  }

  core::config::AppConfig config = core::config::AppConfig::defaults();

 private:
  void handle(platform::engine_channel::PlatformMsg msg) {
    using platform::engine_channel::PlatformMsg;
    if (auto* cmd = std::get_if<PlatformMsg::Cmd>(&msg.value)) {
      std::lock_guard lock(mutex_);
      cmds_.push_back(cmd->cmd);
      return;
    }
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return !stalled_; });
    if (auto* get = std::get_if<PlatformMsg::GetConfig>(&msg.value)) {
      lock.unlock();
      (void)std::move(get->reply).send(config);
    } else if (auto* apply = std::get_if<PlatformMsg::ApplyOp>(&msg.value)) {
      ops_.push_back(apply->op);
      OpScript script = script_;
      lock.unlock();
      Result<core::ops::OpOutcome> result =
          script ? script(apply->op) : core::ops::OpOutcome{config, std::nullopt, std::nullopt, false, false};
      // As the engine thread does: a success nobody took goes to the hook.
      std::optional<core::ops::OpOutcome> kept;
      if (result && apply->unanswered) kept = *result;
      if (!std::move(apply->reply).send(std::move(result)) && kept) apply->unanswered(std::move(*kept));
    }
  }

  std::optional<platform::engine_channel::MsgSender> sender_;
  std::shared_ptr<platform::engine_channel::SharedEngineState> state_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool stalled_ = false;
  OpScript script_;
  std::vector<platform::commands::UserCmd> cmds_;
  std::vector<core::ops::ConfigOp> ops_;
  std::thread thread_;
};

}  // namespace tessmar::ipc::fakes
