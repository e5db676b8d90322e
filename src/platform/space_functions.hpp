#pragma once
// The window server's private space functions, looked up by name at run time.
// Any of them may be missing; missing functions make the checks that depend
// on them give no answer.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tessmar::platform {

using ConnectionId = std::int32_t;
using SpaceId = std::uint64_t;

// The mask the program passes when asking for a window's spaces (all spaces).
inline constexpr std::int32_t kSpaceMaskAll = 7;
// Space types answered by space_get_type.
inline constexpr std::int32_t kSpaceTypeUser = 0;
inline constexpr std::int32_t kSpaceTypeFullscreen = 4;
inline constexpr std::int32_t kSpaceTypeSystemOverview = 5;

// One element of the array copy_spaces_for_windows answers: a space id, or
// nothing when the element does not read as a 64-bit number.
using SpaceElement = std::optional<SpaceId>;

// The four functions; an empty std::function means the function was not found.
struct SpaceFunctions {
  // No arguments; the process's connection id to the window server.
  std::function<ConnectionId()> main_connection_id{};
  // (connection id, mask, one window number): the spaces holding that window,
  // or nothing when the call answers null. May answer an empty list.
  std::function<std::optional<std::vector<SpaceElement>>(ConnectionId, std::int32_t mask, std::int64_t window)>
      copy_spaces_for_windows{};
  // (connection id, space id): the space's type (kSpaceType...).
  std::function<std::int32_t(ConnectionId, SpaceId)> space_get_type{};
  // (connection id): the id of the active space.
  std::function<SpaceId(ConnectionId)> get_active_space{};
};

class SpaceFunctionLookup {
 public:
  virtual ~SpaceFunctionLookup() = default;

  // Looks the four functions up (under their current and their older names)
  // and answers the table. Each member is empty when not found. The functions
  // may be called from any thread. Callers look up once per process and keep
  // the table; a backend answers the same presence on every call.
  virtual SpaceFunctions lookup() = 0;
};

}  // namespace tessmar::platform
