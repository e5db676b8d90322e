#pragma once
// A small HTTP client over libcurl (loaded with the first request or URL
// check, curl_library.hpp), shared by the analytics upload, the
// feedback submission and the updater.
//
// Every request is bounded: a total time limit (connecting, sending and
// receiving the whole reply), and a bound on the reply body that is kept.
// Redirects are not followed (a 3xx is answered as it is), only http and https
// are spoken, and TLS peers are always verified against the system's
// certificate store. A reply with any status is a successful send; the error
// side carries transport failures only (no connection, time-out, TLS failure,
// a broken reply, a stop requested by the caller).
//
// `Client::send` is safe to call from several threads at once: each request
// has its own curl handle, and the client itself is read-only after `create`.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace tessmar::infra::http {

struct Header {
  std::string name{};
  std::string value{};
};

// One part of a multipart/form-data body.
struct FormPart {
  std::string name{};
  std::string data{};
  std::optional<std::string> file_name{};     // sent as the part's filename
  std::optional<std::string> content_type{};  // the part's own Content-Type
};

enum class Method { Get, Post };

struct Request {
  Method method = Method::Get;
  std::string url{};
  // Added to the client's default headers; a name given here replaces the
  // default header of the same name (names compare without case).
  std::vector<Header> headers{};
  // The POST body, sent as it is.
  std::string body{};
  // When not empty, the POST body is multipart/form-data with these parts in
  // this order (`body` is ignored, and the default Content-Type gives way to
  // the multipart one with its boundary).
  std::vector<FormPart> form{};
  // Overrides of the client's bounds for this request.
  std::optional<std::chrono::milliseconds> timeout{};
  std::optional<std::size_t> max_body{};
  // Called while the reply body arrives with the bytes received so far and the
  // length the server announced (when it did). Returning false stops the
  // transfer; `send` then fails with "transfer stopped".
  std::function<bool(std::uint64_t received, std::optional<std::uint64_t> total)> on_progress{};
  // A stop requested here ends the request within about a second ("transfer stopped").
  std::stop_token stop{};
};

struct Response {
  int status = 0;
  std::string reason{};  // the standard reason phrase of `status` ("" for codes without one)
  std::string body{};    // at most the body bound's bytes
  bool truncated = false;  // the reply body was longer than the bound; the rest was not read
};

struct ClientOptions {
  std::chrono::milliseconds timeout = std::chrono::seconds(10);
  std::size_t max_body = std::size_t{64} * 1024;
  std::string user_agent{};  // no User-Agent header when empty
  std::vector<Header> default_headers{};
  // A CA bundle to verify peers with instead of the system's (tests).
  std::optional<std::string> ca_file{};
};

class Client {
 public:
  // Fails when a header name is not an HTTP token or a header value (the user
  // agent included) holds a control character other than tab, or when libcurl
  // cannot be initialised.
  static Result<Client> create(ClientOptions options);

  Result<Response> send(const Request& request) const;

  const ClientOptions& options() const { return options_; }

 private:
  explicit Client(ClientOptions options) : options_(std::move(options)) {}
  ClientOptions options_;
};

// The standard reason phrase of an HTTP status code, "" for codes without one.
std::string_view reason_phrase(int status);

// Succeeds for an absolute http or https URL with a host; else the reason.
Result<void> check_url(std::string_view url);

// Whether `value` may be sent as a header value: no byte 0-8, 10-31 or 127.
bool valid_header_value(std::string_view value);
// Whether `name` is an HTTP token (RFC 9110).
bool valid_header_name(std::string_view name);

}  // namespace tessmar::infra::http
