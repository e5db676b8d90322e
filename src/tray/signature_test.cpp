/*
 * Checks which changes of the engine state the signature notices and how it prints them. The tests
 * start from example(), a state with one profile and two displays, and alter it through a table
 * row or in place. Text and value are compared separately, because states with equal texts may
 * still have to count as different.
 */
#include "tray/signature.hpp"

#include <gtest/gtest.h>

#include "support/tray/tray_fixture.hpp"

namespace tessmar::tray {
namespace {

using core::engine::PauseReason;
using testing::display;
using testing::profile;

// The second display has a name, "Side", which must not turn up in the text.
core::engine::EngineState example() {
  core::engine::EngineState s;
  s.enabled = true;
  s.intensity = 40;
  s.active_profile_id = "standard";
  s.profiles = {profile("standard", "Standard")};
  s.displays = {display("1"), display("2", "Side")};
  return s;
}

TEST(TraySignature, TextForm) {
  struct Case {
    std::function<void(core::engine::EngineState&)> change;
    const char* text;
  };
  const Case cases[] = {
      {[](auto&) {}, "true|40|None|standard|standard:Standard|1,2"},
      {[](auto& s) { s.enabled = false; }, "false|40|None|standard|standard:Standard|1,2"},
      {[](auto& s) { s.pause_reason = PauseReason::ExemptApp; },
       "true|40|Some(ExemptApp)|standard|standard:Standard|1,2"},
      {[](auto& s) { s.pause_reason = PauseReason::NoFocusPaused; },
       "true|40|Some(NoFocusPaused)|standard|standard:Standard|1,2"},
      {[](auto& s) { s.pause_reason = PauseReason::SystemView; },
       "true|40|Some(SystemView)|standard|standard:Standard|1,2"},
      {[](auto& s) {
         s.profiles.push_back(profile("p2", "Night"));
         // With no displays the text ends right after the last "|".
         s.displays.clear();
       },
       "true|40|None|standard|standard:Standard,p2:Night|"},
      {[](auto& s) {
         // The active profile id stays in the text with the profile list empty, since of() copies
         // it without looking it up; the empty list leaves "||".
         s.profiles.clear();
         s.intensity = 255;
       },
       "true|255|None|standard||1,2"},
  };
  for (const auto& c : cases) {
    // A fresh state for each row, so one row's change does not reach the next.
    auto s = example();
    c.change(s);
    EXPECT_EQ(TraySignature::of(s).text(), c.text);
  }
}

TEST(TraySignature, ReadsOnlyWhatTheMenuShows) {
  auto a = example();
  auto b = example();
  // Each field changed from here on is one that of() leaves out, among them a profile's own
  // intensity and a display's name and frame.
  b.ax_trusted = true;
  b.force_break = true;
  b.profiles[0].intensity = 80;
  b.displays[0].frame.width = 99;
  b.displays[1].name = "Other";
  EXPECT_EQ(TraySignature::of(a), TraySignature::of(b));
}

TEST(TraySignature, NamesWithSeparatorsDoNotMakeDifferentStatesEqual) {
  // One profile "a" named "b,c:d" against two profiles "a:b" and "c:d": the same text.
  auto one = example();
  one.profiles = {profile("a", "b,c:d")};
  auto two = example();
  // Both lists print as "a:b,c:d": here the comma separates two profiles, while above it is part
  // of a name.
  two.profiles = {profile("a", "b"), profile("c", "d")};
  EXPECT_EQ(TraySignature::of(one).text(), TraySignature::of(two).text());
  // The structured comparison sees one profile against two, which the text cannot show.
  EXPECT_NE(TraySignature::of(one), TraySignature::of(two));

  auto pipe_a = example();
  pipe_a.active_profile_id = "x|y";
  pipe_a.profiles = {profile("z", "n")};
  auto pipe_b = example();
  pipe_b.active_profile_id = "x";
  // The "|" moves from the active id into the profile id, so both states print "x|y|z:n" in the
  // middle while their fields differ.
  pipe_b.profiles = {profile("y|z", "n")};
  EXPECT_EQ(TraySignature::of(pipe_a).text(), TraySignature::of(pipe_b).text());
  EXPECT_NE(TraySignature::of(pipe_a), TraySignature::of(pipe_b));
}

}  // namespace
}  // namespace tessmar::tray
