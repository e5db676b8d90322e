#pragma once
// The JSON-RPC 2.0 side of the streamable-HTTP transport: one posted message
// in, the HTTP status and the answer out. No batches. Pure apart from the
// tool bodies, so it runs on any thread.

#include <string>
#include <string_view>

#include "infra/mcp/tools.hpp"

namespace tessmar::infra::mcp {

struct RpcReply {
  int status = 200;   // 200 with a message, 202 without one, 400 for messages that cannot be handled
  std::string body;   // the JSON-RPC answer, compact; empty for 202
  // An "initialize" without a session: the caller opens a session, sends its
  // id with this answer and gives it this protocol version.
  bool opens_session = false;
  std::string protocol_version;
};

struct RpcContext {
  const McpServer* session = nullptr;  // none: the request carried no session id
  std::string_view server_version;
};

RpcReply handle_message(std::string_view body, const RpcContext& context);

}  // namespace tessmar::infra::mcp
