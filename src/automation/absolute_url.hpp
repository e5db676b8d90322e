#pragma once
// An absolute URL read the way the URL Standard (WHATWG) reads it, and
// written back in the Standard's serialised form.
//
// For the schemes without special meaning (`tessmar:` among them) this is
// the Standard's own parser: leading and trailing controls and spaces are
// dropped, tabs and line breaks removed, the scheme is lower-cased, the
// userinfo, opaque host, port, path (with "." and ".." segments resolved),
// query and fragment are checked, and what the Standard percent-encodes is
// encoded (a space, `"`, `<`, `>`, `` ` ``, `{`, `}`, `^`, `?` and every
// non-ASCII byte of a path; "|" stays as it is). What the Standard refuses is
// refused: no scheme, a host with a space or one of `<>[\]^|`, a port that is
// not a number up to 65535, credentials or a port without a host, a bracketed
// host that is no IPv6 address.
//
// The special schemes (http, https, ws, wss, ftp, file) need the Standard's
// domain and IPv4 rules, which this reader leaves out: they are read with the
// stricter RFC 3986 grammar (Boost.URL) and only their scheme is lower-cased.

#include <string>
#include <string_view>

#include "result.hpp"

namespace tessmar::automation {

// The serialised URL, or why `text` is no absolute URL. `text` is UTF-8.
Result<std::string> read_absolute_url(std::string_view text);

}  // namespace tessmar::automation
