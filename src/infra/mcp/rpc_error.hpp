#pragma once
// A JSON-RPC error answer and the codes the MCP server uses.

#include <string>

namespace tessmar::infra::mcp {

inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;

struct RpcError {
  int code;
  std::string message;
  bool operator==(const RpcError&) const = default;
};

}  // namespace tessmar::infra::mcp
