/*
 * Turns feedback from JSON into the parts of a form, and the service's answer into a result. Data
 * passes from read_payload, which checks shapes, through validate_payload, which checks values, to
 * build_form, which decodes the images and lays out the parts; read_reply then sorts the outcome.
 * build_form does not repeat the value checks, so validation has to come first. Failures travel as
 * the text in a Result, and the functions share nothing but constants.
 */
#include "kitemetrics/feedback.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sodium.h>

#include <algorithm>
#include <array>

namespace tessmar::kitemetrics::feedback {
namespace {

constexpr std::array<std::string_view, 4> kTypes = {"bug", "suggestion", "complaint", "other"};
constexpr std::array<std::string_view, 4> kImageTypes = {"image/jpeg", "image/png", "image/webp", "image/gif"};

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so E5 AD 97 counts once.
// Whether the text is valid UTF-8 is not checked.
std::size_t code_points(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::ranges::count_if(utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The type test runs before get, which would throw on a mismatch instead of returning an error.
// Unlike in optional_field, a null value is an error here.
template <class T>
Result<T> field(const nlohmann::json& object, std::string_view key, std::string_view expected,
                bool (nlohmann::json::*is)() const noexcept) {
  auto it = object.find(key);
  if (it == object.end()) return fail(fmt::format("missing field `{}`", key));
  if (!((*it).*is)())
    return fail(fmt::format("invalid type: {} for `{}`, expected {}", it->type_name(), key, expected));
  return it->get<T>();
}

// A key that may be absent or null.
const nlohmann::json* optional_field(const nlohmann::json& object, std::string_view key) {
  auto it = object.find(key);
  // The pointer leads into `object` and must not outlive it.
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

Result<FeedbackImage> read_image(const nlohmann::json& json) {
  if (!json.is_object()) return fail(fmt::format("invalid type: {}, expected an image object", json.type_name()));
  FeedbackImage image;
  auto name = field<std::string>(json, "name", "a string", &nlohmann::json::is_string);
  if (!name) return fail(name.error());
  auto type = field<std::string>(json, "contentType", "a string", &nlohmann::json::is_string);
  if (!type) return fail(type.error());
  auto data = field<std::string>(json, "data", "a string", &nlohmann::json::is_string);
  if (!data) return fail(data.error());
  return FeedbackImage{std::move(*name), std::move(*type), std::move(*data)};
}

// The text with every invalid UTF-8 sequence replaced, so that it can travel as a JSON string.
std::string valid_utf8(const std::string& text) {
  // By default dump throws on invalid UTF-8; the replace handler writes U+FFFD instead, and
  // parsing the result takes the quotes and escapes off again.
  return nlohmann::json::parse(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
      .get<std::string>();
}

}  // namespace

// Stops at the first member that does not fit and ignores unknown keys.
Result<FeedbackPayload> read_payload(const nlohmann::json& json) {
  if (!json.is_object()) return fail(fmt::format("invalid type: {}, expected a feedback object", json.type_name()));
  FeedbackPayload p;
  auto type = field<std::string>(json, "type", "a string", &nlohmann::json::is_string);
  if (!type) return fail(type.error());
  p.type = std::move(*type);
  auto content = field<std::string>(json, "content", "a string", &nlohmann::json::is_string);
  if (!content) return fail(content.error());
  p.content = std::move(*content);
  if (const auto* contact = optional_field(json, "contact")) {
    if (!contact->is_string())
      return fail(fmt::format("invalid type: {} for `contact`, expected a string", contact->type_name()));
    p.contact = contact->get<std::string>();
  }
  if (const auto* rating = optional_field(json, "rating")) {
    // The parser stores 4 as unsigned and -1 as signed, while JSON built in code may hold a signed
    // 4, so both forms are tested. 2.5 is neither and fails; 255 passes here and is left for
    // validate_payload to refuse.
    const bool is_u8 = rating->is_number_unsigned() ? rating->get<std::uint64_t>() <= 255
                                                    : rating->is_number_integer() && rating->get<std::int64_t>() >= 0 &&
                                                          rating->get<std::int64_t>() <= 255;
    if (!is_u8) {
      return fail(fmt::format("invalid value: {} for `rating`, expected u8", rating->dump()));
    }
    p.rating = static_cast<std::uint8_t>(rating->get<std::uint64_t>());
  }
  // Takes any JSON type; build_feedback_context later ignores what is not an object.
  if (const auto* context = optional_field(json, "context")) p.context = *context;
  if (const auto* images = optional_field(json, "images")) {
    if (!images->is_array())
      return fail(fmt::format("invalid type: {} for `images`, expected a list", images->type_name()));
    for (const auto& item : *images) {
      auto image = read_image(item);
      if (!image) return fail(image.error());
      p.images.push_back(std::move(*image));
    }
  }
  return p;
}

// The limits are written out in the texts, so a change to kMaxContentCodePoints or kMaxImages
// needs a change there too. The images are counted before their types are looked at, and the types
// are the declared ones, since nothing is decoded yet.
Result<void> validate_payload(const FeedbackPayload& p) {
  if (std::ranges::find(kTypes, p.type) == kTypes.end()) {
    return fail(fmt::format("Invalid feedback type '{}'. Allowed values: {}", p.type, fmt::join(kTypes, ", ")));
  }
  if (const auto n = code_points(p.content); n < 1 || n > kMaxContentCodePoints) {
    return fail("Content must be between 1 and 5000 characters");
  }
  if (p.rating && (*p.rating < 1 || *p.rating > 5)) return fail("Rating must be between 1 and 5");
  if (p.images.size() > kMaxImages) return fail("Maximum 5 images allowed");
  for (const auto& image : p.images) {
    if (std::ranges::find(kImageTypes, image.content_type) == kImageTypes.end()) {
      return fail(fmt::format("Image '{}' has unsupported type '{}'. Allowed: {}", image.name, image.content_type,
                              fmt::join(kImageTypes, ", ")));
    }
  }
  return {};
}

Result<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return fail("invalid length: Base64 comes in groups of four characters with padding");
  // Four characters give at most three bytes, so the buffer suffices: "Zg==" reserves 3 and length
  // ends as 1.
  std::string out(text.size() / 4 * 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer passed, libsodium can return 0 although it stopped early, so end is
  // compared as well: for "Zg==Zg==" it stops at offset 4 of 8. The nullptr after the text size
  // names no characters to skip, so white space is refused.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    const auto at = end == nullptr ? 0 : static_cast<std::size_t>(end - text.data());
    return fail(fmt::format("invalid Base64 at offset {}", at));
  }
  out.resize(length);
  return out;
}

std::string sniff_image_type(std::string_view b, std::string_view declared) {
  if (b.size() >= 2 && b.starts_with("\xFF\xD8")) return "image/jpeg";
  if (b.size() >= 8 && b.starts_with(std::string_view("\x89PNG\r\n\x1A\n", 8))) return "image/png";
  if (b.size() >= 6 && (b.starts_with("GIF87a") || b.starts_with("GIF89a"))) return "image/gif";
  // Bytes 4 to 7 hold the RIFF size and are not compared.
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "image/webp";
  return std::string(declared);
}

std::string file_name_of(std::string_view name) {
  std::string_view last;
  while (!name.empty()) {
    const auto slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    // Keeps the latest usable component: "a/b/." visits "a", "b" and ".", and leaves "b".
    if (!part.empty() && part != ".") last = part;
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  if (last.empty() || last == "..") return "image";
  std::string clean;
  for (char c : last) {
    // Where char is signed, bytes from 128 up would compare as negative and be dropped from UTF-8
    // names.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b != 127) clean.push_back(c);
  }
  return clean.empty() ? "image" : clean;
}

Result<DecodedImage> decode_feedback_image(const FeedbackImage& image) {
  auto bytes = decode_base64(image.data);
  if (!bytes) return fail(fmt::format("Failed to decode image '{}': {}", image.name, bytes.error()));
  // The limit holds for the decoded bytes, not for the longer Base64 text.
  if (bytes->size() > kMaxImageBytes)
    return fail(fmt::format("Image '{}' exceeds the maximum size of 5 MB", image.name));
  DecodedImage out;
  // Has to read the bytes before the next line moves them away.
  out.mime = sniff_image_type(*bytes, image.content_type);
  out.bytes = std::move(*bytes);
  out.file_name = file_name_of(image.name);
  return out;
}

nlohmann::json build_feedback_context(const nlohmann::json& context, const SystemProperties& properties,
                                      std::string_view app_version) {
  nlohmann::json out = system_props_json(properties, app_version);
  if (context.is_object()) {
    for (const auto& [key, value] : context.items()) {
      // The system properties win: an osName in the context is dropped, while a new key such as
      // build is added.
      if (!out.contains(key)) out[key] = value;
    }
  }
  return out;
}

Result<std::vector<infra::http::FormPart>> build_form(const FeedbackPayload& p, const nlohmann::json& context) {
  std::vector<infra::http::FormPart> parts;
  parts.push_back({.name = "type", .data = p.type});
  parts.push_back({.name = "content", .data = p.content});
  // An empty contact is still sent, as an empty part; an absent one gets no part.
  if (p.contact) parts.push_back({.name = "contact", .data = *p.contact});
  if (p.rating) parts.push_back({.name = "rating", .data = std::to_string(*p.rating)});
  // With the default handler an invalid UTF-8 byte in the context would throw here.
  parts.push_back({.name = "context", .data = context.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
  for (const auto& image : p.images) {
    auto decoded = decode_feedback_image(image);
    // One bad image fails the whole form, so the caller gets no partial one.
    if (!decoded) return fail(std::move(decoded.error()));
    parts.push_back({.name = "images",
                     .data = std::move(decoded->bytes),
                     .file_name = std::move(decoded->file_name),
                     .content_type = std::move(decoded->mime)});
  }
  return parts;
}

Result<FeedbackResponse> read_reply(const Result<infra::http::Response>& reply) {
  if (!reply) return fail(fmt::format("Failed to submit feedback: {}", reply.error()));
  if (reply->status < 200 || reply->status > 299) {
    return fail(
        fmt::format("Feedback submission failed ({} {}): {}", reply->status, reply->reason, valid_utf8(reply->body)));
  }
  // With false as the last argument a text that is not JSON gives a discarded value instead of an
  // exception.
  const auto parsed = nlohmann::json::parse(reply->body, nullptr, false);
  if (parsed.is_discarded()) return fail("Failed to parse feedback response: the reply is not JSON");
  if (!parsed.is_object())
    return fail(
        fmt::format("Failed to parse feedback response: invalid type: {}, expected an object", parsed.type_name()));
  auto id = field<std::string>(parsed, "id", "a string", &nlohmann::json::is_string);
  if (!id) return fail(fmt::format("Failed to parse feedback response: {}", id.error()));
  auto status = field<std::string>(parsed, "status", "a string", &nlohmann::json::is_string);
  if (!status) return fail(fmt::format("Failed to parse feedback response: {}", status.error()));
  return FeedbackResponse{std::move(*id), std::move(*status)};
}

}  // namespace tessmar::kitemetrics::feedback
