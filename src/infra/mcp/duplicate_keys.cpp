/*
 * Walks the JSON text as a stream of parser events and collects the keys repeated directly inside
 * the tool call's arguments. A stack of frames mirrors the open objects and arrays, so the
 * position in the document is known without building a tree. A parse that fails or is stopped
 * gives an empty set.
 */
#include "infra/mcp/duplicate_keys.hpp"

#include <nlohmann/json.hpp>

#include <vector>

#include "core/json/json.hpp"

namespace tessmar::infra::mcp {
namespace {

// Follows the nesting: each open object or array is a frame; the key last
// read in an object tells what its next value is.
class ArgumentKeys : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::set<std::string> duplicates;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }

  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    Frame& f = frames_.back();
    // Remembered for open(), which uses it to tell what the value that follows belongs to.
    f.key = k;
    // Only the arguments object's own keys count: {"a":1,"a":2} there yields "a", while a repeat
    // inside a nested object is ignored.
    if (f.is_arguments && !f.keys.insert(k).second) duplicates.insert(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    duplicates.clear();
    return false;
  }

 private:
  struct Frame {
    bool is_object = false;
    bool is_arguments = false;
    std::string key;
    std::set<std::string> keys;
  };

  bool value() { return true; }

  bool open(bool is_object) {
    // Returning false stops the parse, so the stack never grows beyond kMaxDepth frames.
    if (frames_.size() >= static_cast<std::size_t>(core::json::kMaxDepth)) return false;
    Frame f;
    f.is_object = is_object;
    // root object -> "params" object -> "arguments" object
    f.is_arguments = is_object && frames_.size() == 2 && frames_[0].is_object && frames_[0].key == "params" &&
                     frames_[1].is_object && frames_[1].key == "arguments";
    // A repeated "params" or "arguments": the last one counts.
    if (f.is_arguments || (frames_.size() == 1 && frames_[0].key == "params")) duplicates.clear();
    // The new frame starts with no keys, so a second arguments object is not compared with the
    // first.
    frames_.push_back(std::move(f));
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  std::vector<Frame> frames_;
};

}  // namespace

std::set<std::string> duplicate_argument_keys(std::string_view message) {
  ArgumentKeys sax;
  const bool ok = nlohmann::json::sax_parse(message.begin(), message.end(), &sax);
  if (!ok) return {};
  return std::move(sax.duplicates);
}

}  // namespace tessmar::infra::mcp
