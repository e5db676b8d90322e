/*
 * Checks which accelerators are registered, which commands their presses and releases send, and
 * which warnings are logged. Each test builds a config, runs register_hotkeys against a fake
 * shortcut backend and a recording engine, then presses keys on the fake and reads back the
 * commands. The settings shortcut is registered in every run, so it shows up in the expected lists
 * beside the bindings.
 */
#include "shortcuts/register_hotkeys.hpp"

#include <gtest/gtest.h>

#include "support/fake_global_shortcuts.hpp"
#include "support/log_capture.hpp"
#include "support/recording_engine.hpp"

namespace tessmar::shortcuts {
namespace {

using core::config::AppConfig;
using core::config::HotkeyAction;
using core::config::HotkeyBinding;
using platform::commands::UserCmd;

HotkeyBinding binding(HotkeyAction::Value action, std::string accelerator, bool enabled = true) {
  return HotkeyBinding{HotkeyAction{std::move(action)}, std::move(accelerator), enabled};
}

// The default mode "Fn" keeps TempReveal bindings unregistered; a test that wants them passes
// "Custom".
AppConfig with_bindings(std::vector<HotkeyBinding> bindings, std::string reveal_mode = "Fn") {
  AppConfig config;
  config.hotkeys = std::move(bindings);
  config.general.reveal_modifier = std::move(reveal_mode);
  return config;
}

// Members are destroyed in reverse order, so the fake goes first, then the engine its handlers
// send to, and the log capture last.
struct Rig {
  testing::LogCapture logs;
  testing::RecordingEngine engine;
  testing::FakeGlobalShortcuts keys;
  void run(const AppConfig& config) { register_hotkeys(keys, engine.handle(), config); }
};

TEST(RegisterHotkeys, CommandCommaShowsTheSettingsWindowWithoutBindings) {
  Rig rig;
  rig.run(with_bindings({}));
  EXPECT_EQ(rig.keys.registered, std::vector<std::string>{"Command+,"});
  // Registered as "Command+," but pressed as "Super+,": both spellings must reach the same
  // shortcut.
  ASSERT_TRUE(rig.keys.press("Super+,"));
  ASSERT_TRUE(rig.keys.release("Super+,"));
  EXPECT_EQ(rig.engine.take(), std::vector<UserCmd>{UserCmd::show_main()});
  EXPECT_TRUE(rig.logs.messages(log::Level::Warn).empty());
}

TEST(RegisterHotkeys, EachActionSendsItsCommandOnPressOnly) {
  Rig rig;
  rig.run(with_bindings({binding(HotkeyAction::Toggle{}, "Control+Alt+T"),
                         binding(HotkeyAction::IntensityUp{}, "Control+Alt+Up"),
                         binding(HotkeyAction::IntensityDown{}, "Control+Alt+Down"),
                         binding(HotkeyAction::ActivateProfile{"eye"}, "Control+Alt+1")}));
  for (const char* key : {"Control+Alt+T", "Control+Alt+Up", "Control+Alt+Down", "Control+Alt+1"}) {
    ASSERT_TRUE(rig.keys.press(key)) << key;
    ASSERT_TRUE(rig.keys.release(key)) << key;
  }
  // Four presses and four releases give exactly four commands, so the releases sent nothing.
  EXPECT_EQ(rig.engine.take(), (std::vector<UserCmd>{UserCmd::toggle(), UserCmd::adjust_intensity(5),
                                                     UserCmd::adjust_intensity(-5), UserCmd::activate_profile("eye")}));
}

TEST(RegisterHotkeys, DisabledAndBlankBindingsAreSkippedSilently) {
  Rig rig;
  // The three cases are a disabled binding with a good accelerator, one made only of a space, a
  // tab and an ideographic space (U+3000), and an empty one.
  rig.run(with_bindings({binding(HotkeyAction::Toggle{}, "Control+Alt+T", false),
                         binding(HotkeyAction::Toggle{}, " \t\u3000"), binding(HotkeyAction::Toggle{}, "")}));
  EXPECT_EQ(rig.keys.registered, std::vector<std::string>{"Command+,"});
  // Checks every level, not just warnings: a skipped binding leaves no log line.
  EXPECT_TRUE(rig.logs.messages().empty());
}

TEST(RegisterHotkeys, TempRevealOnlyInCustomModeWithOnePressAndOneRelease) {
  for (const char* mode : {"Fn", "Off", "Ctrl+Alt", "custom"}) {
    // A fresh rig for each mode, so a registration from one mode cannot hide or cause a failure in
    // the next.
    Rig rig;
    rig.run(with_bindings({binding(HotkeyAction::TempReveal{}, "Control+Shift+R")}, mode));
    // press returns false when no shortcut holds the keys, which shows the binding was never
    // registered.
    EXPECT_FALSE(rig.keys.press("Control+Shift+R")) << mode;
  }
  Rig rig;
  rig.run(with_bindings({binding(HotkeyAction::TempReveal{}, "Control+Shift+R")}, "Custom"));
  ASSERT_TRUE(rig.keys.press("Control+Shift+R"));
  // take also empties the record, so the check after the release sees only the release's command.
  EXPECT_EQ(rig.engine.take(), std::vector<UserCmd>{UserCmd::temp_reveal(true)});
  ASSERT_TRUE(rig.keys.release("Control+Shift+R"));
  EXPECT_EQ(rig.engine.take(), std::vector<UserCmd>{UserCmd::temp_reveal(false)});
}

TEST(RegisterHotkeys, ADuplicateAcceleratorGetsTheWarningAndTheRestStillRegister) {
  Rig rig;
  // "Ctrl+Alt+t" is the same key combination as "Control+Alt+T" in another spelling and letter
  // case, so it counts as a duplicate; the warning quotes it as the user wrote it.
  rig.run(with_bindings({binding(HotkeyAction::Toggle{}, "Control+Alt+T"),
                         binding(HotkeyAction::IntensityUp{}, "Ctrl+Alt+t"),
                         binding(HotkeyAction::IntensityDown{}, "Control+Alt+D")}));
  EXPECT_EQ(rig.logs.messages(log::Level::Warn),
            std::vector<std::string>{
                "hotkey 'Ctrl+Alt+t' not registered: the shortcut 'Ctrl+Alt+t' is already registered"});
  EXPECT_EQ(rig.keys.registered, (std::vector<std::string>{"Command+,", "Control+Alt+T", "Control+Alt+D"}));
  // The first binding keeps the keys: the press toggles and does not raise the intensity.
  ASSERT_TRUE(rig.keys.press("Control+Alt+T"));
  EXPECT_EQ(rig.engine.take(), std::vector<UserCmd>{UserCmd::toggle()});
}

TEST(RegisterHotkeys, ATakenOpenSettingsShortcutAndAMalformedBindingAreWarnedAbout) {
  Rig rig;
  // The taken set uses the "Super+," spelling, while the warning quotes the "Command+," that was
  // asked for.
  rig.keys.taken.insert("Super+,");
  rig.run(with_bindings({binding(HotkeyAction::Toggle{}, "Control+Alt+Nope")}));
  EXPECT_EQ(
      rig.logs.messages(log::Level::Warn),
      (std::vector<std::string>{
          "open-settings shortcut not registered: the shortcut 'Command+,' is taken by another program",
          "hotkey 'Control+Alt+Nope' not registered: the shortcut 'Control+Alt+Nope' has an unknown key 'Nope'"}));
}

TEST(RegisterHotkeys, ABindingThatCannotBeReadIsWarnedAboutAndTheRestStillRegister) {
  Rig rig;
  // The number after F does not fit in 32 bits, so it must end as an unknown key with a warning,
  // not as an exception that stops the loop.
  rig.run(with_bindings({binding(HotkeyAction::Toggle{}, "Control+F99999999999"),
                         binding(HotkeyAction::IntensityUp{}, "F-1"),
                         binding(HotkeyAction::IntensityDown{}, "Control+F12")}));
  EXPECT_EQ(rig.logs.messages(log::Level::Warn),
            (std::vector<std::string>{"hotkey 'Control+F99999999999' not registered: the shortcut "
                                      "'Control+F99999999999' has an unknown key 'F99999999999' (function keys "
                                      "are F1 to F24)",
                                      "hotkey 'F-1' not registered: the shortcut 'F-1' has an unknown key 'F-1'"}));
  // The good binding after the two bad ones is still registered.
  EXPECT_EQ(rig.keys.registered, (std::vector<std::string>{"Command+,", "Control+F12"}));
}

// The command carries a relative step and registration knows no current intensity, so a press
// sends -5 whatever the level is.
TEST(RegisterHotkeys, IntensityDownSendsTheStepEvenNearZero) {
  Rig rig;
  rig.run(with_bindings({binding(HotkeyAction::IntensityDown{}, "Control+Alt+Down")}));
  ASSERT_TRUE(rig.keys.press("Control+Alt+Down"));
  EXPECT_EQ(rig.engine.take(), std::vector<UserCmd>{UserCmd::adjust_intensity(-5)});
}

}  // namespace
}  // namespace tessmar::shortcuts
