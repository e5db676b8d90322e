/*
 * Turns calls such as emit, save and exit into text lines in one shared list, so a test can check
 * the order of different kinds of call. Saved configs are also kept whole in a second list, while
 * tracker events go to a separate recorder with its own lock. Readers get copies made under the
 * mutex, so calls may arrive on another thread meanwhile.
 */
#pragma once
// An AppHandle that records what the platform layer asked of the shell.

#include <mutex>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "platform/app_handle.hpp"
#include "support/recording_tracker.hpp"

namespace tessmar::testing {

class RecordingApp final : public platform::AppHandle {
 public:
  void emit(std::string_view event, std::string_view payload_json) override {
    std::lock_guard lock(mutex_);
    // A payload of exactly "null" is left out: event "x" with "null" gives "emit x", with "{}" it
    // gives "emit x {}".
    calls_.push_back("emit " + std::string(event) + (payload_json == "null" ? "" : " " + std::string(payload_json)));
  }
  void save_config(const core::config::AppConfig& config) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("save");
    saved_.push_back(config);
  }
  void set_activation_policy(platform::ActivationPolicy policy) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(policy == platform::ActivationPolicy::Regular ? "policy regular" : "policy accessory");
  }
  void show_main_window() override {
    std::lock_guard lock(mutex_);
    calls_.push_back("show main");
  }
  // Only records the code and returns, so the caller keeps running after it.
  void exit(int code) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("exit " + std::to_string(code));
  }
  infra::analytics::Tracker& tracker() override { return tracker_; }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<core::config::AppConfig> saved() const {
    std::lock_guard lock(mutex_);
    return saved_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    saved_.clear();
    tracker_.clear();
  }
  RecordingTracker& recorded_tracker() { return tracker_; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<core::config::AppConfig> saved_;
  RecordingTracker tracker_;
};

}  // namespace tessmar::testing
