#pragma once
// Feedback as the feedback page sends it: the payload and its checks, the
// screenshots (strict Base64, at most 5 MiB each, their type recognised from
// their leading bytes), the context sent with it, and the service's reply.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/http/client.hpp"
#include "kitemetrics/system_properties.hpp"
#include "result.hpp"

namespace tessmar::kitemetrics::feedback {

inline constexpr std::size_t kMaxImages = 5;
inline constexpr std::size_t kMaxContentCodePoints = 5000;
inline constexpr std::size_t kMaxImageBytes = std::size_t{5} * 1024 * 1024;
// The part of a reply body that is read.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{64} * 1024;

struct FeedbackImage {
  std::string name{};
  std::string content_type{};
  std::string data{};  // Base64
};

// Its members' moves are noexcept; clang-tidy 16 looks into nlohmann::json's and doubts it.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct FeedbackPayload {
  std::string type{};
  std::string content{};
  std::optional<std::string> contact{};
  std::optional<std::uint8_t> rating{};
  nlohmann::json context{};  // null when absent
  std::vector<FeedbackImage> images{};
};

struct FeedbackResponse {
  std::string id{};
  std::string status{};
  nlohmann::json to_json() const { return {{"id", id}, {"status", status}}; }
};

struct DecodedImage {
  std::string bytes{};
  std::string mime{};
  std::string file_name{};
};

// Reads the JSON form of a payload; the error is the reader's text.
Result<FeedbackPayload> read_payload(const nlohmann::json& json);

// The checks in their order; the first failure's text.
Result<void> validate_payload(const FeedbackPayload& payload);

// RFC 4648 Base64 with its standard alphabet and padding, no white space.
Result<std::string> decode_base64(std::string_view text);

// "image/jpeg", "image/png", "image/gif" or "image/webp" from the leading
// bytes; `declared` when none matches.
std::string sniff_image_type(std::string_view bytes, std::string_view declared);

// The last "/" component of `name` ("" and "." skipped) without control
// characters; "image" when that is "..", or nothing is left.
std::string file_name_of(std::string_view name);

Result<DecodedImage> decode_feedback_image(const FeedbackImage& image);

// The system properties of every event, then the members of `context` (when
// it is an object) whose keys are not taken yet.
nlohmann::json build_feedback_context(const nlohmann::json& context, const SystemProperties& properties,
                                      std::string_view app_version);

// The form in its order: type, content, contact, rating, context, then one
// "images" file part per image. Fails for the first image that cannot be decoded.
Result<std::vector<infra::http::FormPart>> build_form(const FeedbackPayload& payload, const nlohmann::json& context);

// The outcome of the service's reply (or of the failed request).
Result<FeedbackResponse> read_reply(const Result<infra::http::Response>& reply);

}  // namespace tessmar::kitemetrics::feedback
