// The desktop interfaces keep the window system's values where callers rely on them.
#include "platform/desktop.hpp"

#include <gtest/gtest.h>

namespace tessmar::platform {
namespace {

// Checks the named bits against the constant and the constant against its number: 256 + 64 + 16 +
// 1 = 337.
TEST(DesktopInterfaces, OverlayCollectionBehaviourIsTheSumOfItsBits) {
  EXPECT_EQ(kCollectionCanJoinAllSpaces | kCollectionStationary | kCollectionIgnoresCycle |
                kCollectionFullScreenAuxiliary,
            kOverlayCollectionBehavior);
  EXPECT_EQ(kOverlayCollectionBehavior, 337u);
}

// Compares with literal numbers, so a changed constant fails here even if the code using it still
// compiles.
TEST(DesktopInterfaces, SystemValues) {
  EXPECT_EQ(static_cast<int>(WindowOrderingMode::Below), -1);
  EXPECT_EQ(kWindowListOnScreenExcludingDesktop, kWindowListOptionOnScreenOnly | kWindowListExcludeDesktopElements);
  EXPECT_EQ(kEventTypeFlagsChanged, 12u);
  EXPECT_EQ(kEventTypeTapDisabledByTimeout, 0xFFFFFFFEu);
  EXPECT_EQ(kEventTypeTapDisabledByUserInput, 0xFFFFFFFFu);
  EXPECT_EQ(kEventFlagMaskSecondaryFn, 0x800000u);
  EXPECT_EQ(kEventFlagMaskControl, 0x40000u);
  EXPECT_EQ(kEventFlagMaskAlternate, 0x80000u);
  EXPECT_EQ(kEventFlagMaskShift, 0x20000u);
  EXPECT_EQ(kSpaceTypeFullscreen, 4);
  EXPECT_EQ(kSpaceTypeSystemOverview, 5);
  EXPECT_EQ(kSpaceMaskAll, 7);
}

TEST(DesktopInterfaces, ElementCopiesShareOneHandle) {
  struct Counted : AxElement::Handle {
    // The parameter hides the member of the same name, but both refer to the test's integer, so
    // the increment reaches it.
    explicit Counted(int& live) : live(live) { ++live; }
    ~Counted() override { --live; }
    int& live;
  };
  int live = 0;
  {
    AxElement a(std::make_shared<Counted>(live));
    // Copying the element shares the handle instead of making another, so the count stays at 1. It
    // drops to 0 only when the block ends and both elements are gone.
    AxElement b = a;
    EXPECT_EQ(a.handle(), b.handle());
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 0);
}

}  // namespace
}  // namespace tessmar::platform
