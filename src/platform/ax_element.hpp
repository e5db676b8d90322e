#pragma once
// An accessibility element: an opaque, reference-counted handle to an
// application or one of its windows.

#include <memory>
#include <utility>

namespace tessmar::platform {

class AxElement {
 public:
  // What a backend keeps for one element; its destructor releases the
  // element. Backends derive from it.
  class Handle {
   public:
    virtual ~Handle() = default;
  };

  explicit AxElement(std::shared_ptr<const Handle> handle) : handle_(std::move(handle)) {}

  // Copying retains the element; the last copy to go releases it.
  AxElement(const AxElement&) = default;
  AxElement& operator=(const AxElement&) = default;
  AxElement(AxElement&&) noexcept = default;
  AxElement& operator=(AxElement&&) noexcept = default;

  // For the backend that made the element: downcast with static_cast.
  const Handle* handle() const { return handle_.get(); }

 private:
  std::shared_ptr<const Handle> handle_;
};

}  // namespace tessmar::platform
