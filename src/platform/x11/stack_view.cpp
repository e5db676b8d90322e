#include "platform/x11/stack_view.hpp"

#include <cstdint>
#include <unordered_map>

#include "platform/x11/clients.hpp"
#include "platform/x11/window_facts.hpp"

namespace tessmar::platform::x11 {

std::vector<StackEntry> stack_view(const Connection& connection, const std::unordered_set<Window>& own) {
  // What the placement needs of the managed windows, by their frames (the
  // facts themselves may move as the cache takes in others below).
  struct Managed {
    Window client = None;
    Box box;
    bool viewable = false;
    bool argb = false;
    bool kept_below = false;
    std::int64_t layer = 0;
  };
  std::unordered_map<Window, Managed> managed;
  const bool manager = window_manager_running(connection);
  const std::vector<Window> clients = manager ? stacking_clients(connection) : std::vector<Window>{};
  connection.discard_queued_events();
  // The children as those events left them: a window that the manager
  // reparented meanwhile is no longer read as one of them (its facts, read
  // as a top-level window's after its reparenting was known, would stay
  // wrong: no event would tell).
  const std::vector<Window> children = root_children(connection);
  managed.reserve(clients.size());
  read_new_facts(connection, clients, false);
  for (Window client : clients) {
    if (const WindowFacts* f = current_facts(connection, client, false, FactsNeed::Placement)) {
      managed.emplace(f->frame, Managed{client,
                                        {f->x, f->y, f->width + 2 * f->border_width, f->height + 2 * f->border_width},
                                        f->viewable,
                                        f->argb,
                                        f->kept_below,
                                        f->layer});
    }
  }

  std::vector<Window> unmanaged;
  for (Window child : children) {
    if (!own.contains(child) && !managed.contains(child)) unmanaged.push_back(child);
  }
  read_new_facts(connection, unmanaged, true);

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
    if (auto found = managed.find(child); found != managed.end()) {
      const Managed& m = found->second;
      entry.client = m.client;
      entry.kept_below = m.kept_below;
      if (m.viewable) {
        entry.box = m.box;
        entry.see_through = m.argb;
        entry.role = is_layer_above_overlays(m.layer) ? StackRole::Front : StackRole::Normal;
      }
      view.push_back(entry);
      continue;
    }
    const WindowFacts* f = current_facts(connection, child, true, FactsNeed::Placement);
    if (f != nullptr && f->viewable) {
      entry.box = {f->x, f->y, f->width + 2 * f->border_width, f->height + 2 * f->border_width};
      entry.see_through = f->argb;
      entry.role = is_layer_above_overlays(f->layer) || f->override_redirect ? StackRole::Front : StackRole::Normal;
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
