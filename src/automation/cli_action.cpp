/*
 * Maps each kind of automation action to the user command that carries it out, passing an
 * intensity or profile name on unchanged.
 */
#include "automation/cli_action.hpp"

namespace tessmar::automation {

using platform::commands::UserCmd;

UserCmd to_user_cmd(const CliAction& action) {
  // One overload per alternative of CliAction::Value: a new alternative without its overload here
  // does not compile.
  struct Visit {
    UserCmd operator()(const CliAction::On&) const { return UserCmd::set_enabled(true); }
    UserCmd operator()(const CliAction::Off&) const { return UserCmd::set_enabled(false); }
    UserCmd operator()(const CliAction::Toggle&) const { return UserCmd::toggle(); }
    UserCmd operator()(const CliAction::Dim& d) const { return UserCmd::set_intensity(d.intensity); }
    UserCmd operator()(const CliAction::UseProfile& p) const { return UserCmd::activate_profile_by_name(p.name); }
  };
  return std::visit(Visit{}, action.value);
}

}  // namespace tessmar::automation
