#include "platform/x11/stack_view.hpp"

#include <unordered_map>

#include "platform/x11/clients.hpp"
#include "platform/x11/window_facts.hpp"

namespace tessmar::platform::x11 {

std::vector<StackEntry> stack_view(const Connection& connection, const std::vector<Window>& children,
                                   const std::unordered_set<Window>& own) {
  // The managed windows' facts, by their frames.
  std::unordered_map<Window, WindowFacts> managed;
  const bool manager = window_manager_running(connection);
  const std::vector<Window> clients = manager ? stacking_clients(connection) : std::vector<Window>{};
  connection.discard_queued_events();
  managed.reserve(clients.size());
  for (Window client : clients) {
    if (const WindowFacts* facts = current_facts(connection, client, false)) managed.emplace(facts->frame, *facts);
  }

  std::vector<StackEntry> view;
  view.reserve(children.size());
  for (Window child : children) {
    StackEntry entry;
    entry.window = child;
    if (own.contains(child)) {
      entry.role = StackRole::Overlay;
      view.push_back(entry);
      continue;
    }
    const WindowFacts* facts = nullptr;
    const bool is_managed = managed.contains(child);
    if (is_managed) {
      facts = &managed.at(child);
    } else {
      facts = current_facts(connection, child, true);
    }
    if (facts == nullptr || !facts->viewable) {
      view.push_back(entry);
      continue;
    }
    entry.box = {facts->x, facts->y, facts->width + 2 * facts->border_width, facts->height + 2 * facts->border_width};
    entry.see_through = facts->argb;
    if (is_layer_above_overlays(facts->layer) || (facts->override_redirect && !is_managed)) {
      entry.role = StackRole::Front;
    } else {
      entry.role = StackRole::Normal;
    }
    view.push_back(entry);
  }
  return view;
}

std::vector<StackRole> roles_of(const std::vector<StackEntry>& view) {
  std::vector<StackRole> roles;
  roles.reserve(view.size());
  for (const StackEntry& entry : view) roles.push_back(entry.role);
  return roles;
}

}  // namespace tessmar::platform::x11
