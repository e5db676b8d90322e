/*
 * Sends single HTTP requests through libcurl. Client::create checks the options its requests
 * share; Client::send builds a fresh handle, header list and optional form, runs the transfer and
 * turns the outcome into a Response or an error text. Meanwhile on_body and on_tick write into a
 * Transfer on send's stack, whose flags tell send why a transfer was cut off. load_curl must have
 * succeeded before curl() is used, because curl() dereferences its result unchecked.
 */
#include "infra/http/client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "infra/http/curl_library.hpp"

namespace tessmar::infra::http {
namespace {

// libcurl's functions; loaded before the first handle is made.
const Curl& curl() { return **load_curl(); }

struct EasyDeleter {
  void operator()(CURL* h) const { curl().curl_easy_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl().curl_slist_free_all(l); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl().curl_mime_free(m); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl().curl_url_cleanup(u); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

// What the transfer's callbacks share with `send`.
struct Transfer {
  const Request* request;
  std::size_t max_body;
  CURL* handle;
  // At most max_body bytes; on_body keeps to that, so its subtraction cannot wrap.
  std::string body;
  // Set when the limit cut the body short; send still answers with a Response.
  bool truncated = false;
  // Set when on_progress or the request's stop ended the transfer; send then fails.
  bool stopped = false;
};

// Folds ASCII letters only, whatever the locale: "content-type" matches "Content-Type".
bool same_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// libcurl hands over each piece of the body here and takes a return other than the full count as
// an error. With a limit of 10 and 8 bytes held, a piece of 5 adds 2 and sets `truncated`.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  const std::size_t room = t.max_body - t.body.size();
  if (n > room) {
    t.body.append(data, room);
    t.truncated = true;
    return 0;  // ends the transfer; the reply read so far is the answer
  }
  t.body.append(data, n);
  if (t.request->on_progress) {
    curl_off_t total = -1;
    curl().curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    std::optional<std::uint64_t> announced;
    if (total >= 0) announced = static_cast<std::uint64_t>(total);
    if (!t.request->on_progress(t.body.size(), announced)) {
      t.stopped = true;
      return 0;
    }
  }
  return n;
}

// A non-zero return makes libcurl abort. It is also called while no data arrives, so a stop
// request is noticed on a silent connection.
int on_tick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.request->stop.stop_requested()) {
    t.stopped = true;
    return 1;
  }
  return 0;
}

Result<HeaderList> header_list(const ClientOptions& options, const Request& request) {
  HeaderList list;
  auto add = [&](const Header& h) -> Result<void> {
    if (!valid_header_name(h.name)) return fail(fmt::format("invalid header name \"{}\"", h.name));
    // Refusing line breaks in values keeps one Header from turning into several lines of the
    // request.
    if (!valid_header_value(h.value)) return fail(fmt::format("invalid value of header \"{}\"", h.name));
    // "Name;" sends a header with an empty value; "Name:" would remove it.
    const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    curl_slist* next = curl().curl_slist_append(list.get(), line.c_str());
    if (next == nullptr) return fail("out of memory for request headers");
    static_cast<void>(list.release());  // `next` holds it, with the line appended
    list.reset(next);
    return {};
  };
  for (const Header& h : request.headers) {
    if (auto r = add(h); !r) return std::unexpected(r.error());
  }
  for (const Header& h : options.default_headers) {
    const bool overridden =
        std::ranges::any_of(request.headers, [&](const Header& r) { return same_name(r.name, h.name); });
    // libcurl writes the multipart type itself, with the boundary it chose; a default Content-Type
    // would replace it and leave the receiver without the boundary.
    const bool multipart_type = !request.form.empty() && same_name(h.name, "Content-Type");
    if (overridden || multipart_type) continue;
    if (auto r = add(h); !r) return std::unexpected(r.error());
  }
  // Bodies go at once, without waiting for a "100 Continue".
  if (request.method == Method::Post) {
    curl_slist* next = curl().curl_slist_append(list.get(), "Expect:");
    if (next == nullptr) return fail("out of memory for request headers");
    static_cast<void>(list.release());  // `next` holds it, with the line appended
    list.reset(next);
  }
  return list;
}

Result<Mime> form_body(CURL* handle, const std::vector<FormPart>& parts) {
  Mime mime(curl().curl_mime_init(handle));
  if (!mime) return fail("out of memory for the form body");
  for (const FormPart& p : parts) {
    curl_mimepart* part = curl().curl_mime_addpart(mime.get());
    // The chain stops at the first failed call, and the early return frees the parts built so far
    // through `mime`.
    if (part == nullptr || curl().curl_mime_name(part, p.name.c_str()) != CURLE_OK ||
        curl().curl_mime_data(part, p.data.data(), p.data.size()) != CURLE_OK ||
        (p.file_name && curl().curl_mime_filename(part, p.file_name->c_str()) != CURLE_OK) ||
        (p.content_type && curl().curl_mime_type(part, p.content_type->c_str()) != CURLE_OK)) {
      return fail(fmt::format("could not build the form part \"{}\"", p.name));
    }
  }
  return mime;
}

}  // namespace

Result<void> check_url(std::string_view url) {
  if (auto loaded = load_curl(); !loaded) return std::unexpected(loaded.error());
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl().curl_url());
  if (!parsed) return fail("out of memory for the URL");
  const std::string text(url);
  // With flags of 0 libcurl guesses no scheme, so "host/path" is an error here.
  if (CURLUcode code = curl().curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0); code != CURLUE_OK) {
    return fail(curl().curl_url_strerror(code));
  }
  char* scheme = nullptr;
  if (curl().curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return fail("no scheme");
  const std::string s = scheme;
  curl().curl_free(scheme);
  if (s != "http" && s != "https") return fail(fmt::format("unsupported scheme \"{}\"", s));
  return {};
}

// Allows tab (9), the empty value and bytes from 128 up; the other control characters, CR and LF
// among them, are refused.
bool valid_header_value(std::string_view value) {
  return std::ranges::none_of(value, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 8 || (b >= 10 && b <= 31) || b == 127;
  });
}

// An empty name fails, as do space and colon, so header_list can append its own separator without
// ambiguity.
bool valid_header_name(std::string_view name) {
  static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kSpecials.find(c) != std::string_view::npos;
  });
}

Result<Client> Client::create(ClientOptions options) {
  // send passes this straight to libcurl, past header_list, so it is checked here.
  if (!valid_header_value(options.user_agent)) return fail("invalid value of header \"User-Agent\"");
  for (const Header& h : options.default_headers) {
    if (!valid_header_name(h.name)) return fail(fmt::format("invalid header name \"{}\"", h.name));
    if (!valid_header_value(h.value)) return fail(fmt::format("invalid value of header \"{}\"", h.name));
  }
  return Client(std::move(options));
}

Result<Response> Client::send(const Request& request) const {
  if (auto loaded = load_curl(); !loaded) return std::unexpected(loaded.error());
  Easy easy(curl().curl_easy_init());
  if (!easy) return fail("could not create a curl handle");
  CURL* h = easy.get();

  auto headers = header_list(options_, request);
  if (!headers) return std::unexpected(headers.error());
  Mime mime;
  if (request.method == Method::Post && !request.form.empty()) {
    auto built = form_body(h, request.form);
    if (!built) return std::unexpected(built.error());
    mime = std::move(*built);
  }

  Transfer transfer{&request, request.max_body.value_or(options_.max_body), h, {}};
  const auto timeout = request.timeout.value_or(options_.timeout);
  char error_text[CURL_ERROR_SIZE] = {};

  curl().curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  // send does not call check_url, so this is what holds it to the two schemes.
  curl().curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect comes back as the response itself, for example a 302, rather than being followed.
  curl().curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl().curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl().curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options_.ca_file) curl().curl_easy_setopt(h, CURLOPT_CAINFO, options_.ca_file->c_str());
  curl().curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // libcurl reads 0 as no time limit, so zero and negative values become 1 ms.
  curl().curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, timeout.count())));
  curl().curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl().curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers->get());
  if (!options_.user_agent.empty()) curl().curl_easy_setopt(h, CURLOPT_USERAGENT, options_.user_agent.c_str());
  curl().curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl().curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl().curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_tick);
  curl().curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  // Without this libcurl would not call on_tick.
  curl().curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  if (request.method == Method::Post) {
    if (mime) {
      curl().curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    } else {
      curl().curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl().curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      // libcurl does not copy the body, so it must stay in place until the transfer ends; the size
      // set before it lets NUL bytes through.
      curl().curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    }
  }

  const CURLcode code = curl().curl_easy_perform(h);
  // Tested before the code, since a stop shows up as a libcurl error too and would otherwise be
  // reported as a failed transfer.
  if (transfer.stopped) return fail("transfer stopped");
  // on_body's return of 0 gives CURLE_WRITE_ERROR; with `truncated` set that is the expected end
  // at the size limit, not a failure.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.truncated)) {
    const std::string_view detail = error_text;
    if (detail.empty()) return fail(curl().curl_easy_strerror(code));
    return fail(fmt::format("{}: {}", curl().curl_easy_strerror(code), detail));
  }

  long status = 0;
  curl().curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  Response response;
  response.status = static_cast<int>(status);
  // Looked up from the number, not taken from the server's status line. Statuses such as 404 also
  // arrive here as a normal Response.
  response.reason = std::string(reason_phrase(response.status));
  response.body = std::move(transfer.body);
  response.truncated = transfer.truncated;
  return response;
}

}  // namespace tessmar::infra::http
