#pragma once
// The feedback page's HTML template (feedback_page/feedback.html), embedded
// in the program by the build.

#include <string_view>

namespace tessmar::kitemetrics::feedback_window {

std::string_view feedback_page_template();

}  // namespace tessmar::kitemetrics::feedback_window
