#include "platform/x11/front_place.hpp"

#include <optional>
#include <unordered_map>

#include "platform/x11/clients.hpp"
#include "platform/x11/window_facts.hpp"

namespace tessmar::platform::x11 {

FrontPlace front_place(const std::vector<Window>& children, const std::vector<StackRole>& roles, Window overlay) {
  std::optional<std::size_t> self;
  std::optional<std::size_t> top_normal;
  for (std::size_t i = 0; i < children.size() && i < roles.size(); ++i) {
    if (children[i] == overlay) self = i;
    if (roles[i] == StackRole::Normal) top_normal = i;
  }
  // Whether a front-layer window lies in [from, to).
  auto front_between = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < roles.size(); ++i) {
      if (roles[i] == StackRole::Front) return true;
    }
    return false;
  };
  FrontPlace place;
  if (top_normal) {
    place.sibling = children[*top_normal];
    place.in_place = self && *self > *top_normal && !front_between(*top_normal + 1, *self);
    return place;
  }
  for (std::size_t i = 0; i < roles.size(); ++i) {
    if (roles[i] != StackRole::Front) continue;
    place.sibling = children[i];
    place.below = true;
    place.in_place = self && *self < i;
    return place;
  }
  // Nothing else on screen: on top.
  place.in_place = self.has_value();
  return place;
}

std::vector<StackRole> stack_roles(const Connection& connection, const std::vector<Window>& children,
                                   const std::unordered_set<Window>& overlays) {
  // The managed windows' layers, by their frames.
  std::unordered_map<Window, const WindowFacts*> managed;
  const bool manager = window_manager_running(connection);
  std::vector<Window> clients = manager ? stacking_clients(connection) : std::vector<Window>{};
  connection.discard_queued_events();
  std::vector<WindowFacts> copies;
  copies.reserve(clients.size());
  for (Window client : clients) {
    if (const WindowFacts* facts = current_facts(connection, client, false)) copies.push_back(*facts);
  }
  for (const WindowFacts& facts : copies) managed.emplace(facts.frame, &facts);

  std::vector<StackRole> roles;
  roles.reserve(children.size());
  for (Window child : children) {
    if (overlays.contains(child)) {
      roles.push_back(StackRole::Overlay);
      continue;
    }
    WindowFacts own;
    const WindowFacts* facts = nullptr;
    if (auto found = managed.find(child); found != managed.end()) {
      facts = found->second;
    } else if (const WindowFacts* read = current_facts(connection, child, true)) {
      own = *read;
      facts = &own;
    }
    if (facts == nullptr || !facts->viewable) {
      roles.push_back(StackRole::Unmapped);
    } else if (is_layer_above_overlays(facts->layer) ||
               (facts->override_redirect && managed.find(child) == managed.end())) {
      roles.push_back(StackRole::Front);
    } else {
      roles.push_back(StackRole::Normal);
    }
  }
  return roles;
}

}  // namespace tessmar::platform::x11
