#pragma once
// An image of the windowing system (an application icon, a file icon, a
// symbol): an opaque, reference-counted handle.

#include <memory>
#include <utility>

namespace tessmar::platform {

class Image {
 public:
  // What a backend keeps for one image; backends derive from it.
  class Handle {
   public:
    virtual ~Handle() = default;
  };

  explicit Image(std::shared_ptr<const Handle> handle) : handle_(std::move(handle)) {}

  // For the backend that made the image: downcast with static_cast.
  const Handle* handle() const { return handle_.get(); }

 private:
  std::shared_ptr<const Handle> handle_;
};

}  // namespace tessmar::platform
