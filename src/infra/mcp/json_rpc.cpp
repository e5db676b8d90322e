/*
 * Takes one posted body through a fixed ladder of checks (syntax, shape, version, id, method,
 * session, params) and hands what is left to the method it names. Results and errors meet in a few
 * small builders, so every answer that has a body has the same frame. Messages refused by the
 * early checks or for want of a session get 400; bad params, unknown methods and failed tools
 * travel as 200 with an error inside. Nothing is remembered between calls: the session comes in
 * with the context, and a good initialize only tells the caller to open one.
 */
#include "infra/mcp/json_rpc.hpp"

#include <nlohmann/json.hpp>

#include "core/json/json.hpp"
#include "infra/mcp/duplicate_keys.hpp"

namespace tessmar::infra::mcp {
namespace {

using nlohmann::json;

// With the replace handler, bytes that are not valid UTF-8 become replacement characters; dump's
// default would throw on them.
std::string error_text(const json& id, const RpcError& e) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", e.code}, {"message", e.message}}}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
}

std::string result_text(const json& id, json result) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}.dump(-1, ' ', false,
                                                                                  json::error_handler_t::replace);
}

RpcReply message_reply(int status, std::string body) {
  RpcReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

RpcReply refused(int status, const json& id, int code, std::string message) {
  return message_reply(status, error_text(id, RpcError{code, std::move(message)}));
}

RpcReply answer(const json& id, std::variant<json, RpcError> outcome) {
  if (auto* e = std::get_if<RpcError>(&outcome)) return message_reply(200, error_text(id, *e));
  return message_reply(200, result_text(id, std::move(std::get<json>(outcome))));
}

// Request ids are texts or integers.
bool valid_id(const json& id) { return id.is_string() || id.is_number_integer(); }

// args points into params, so the parsed message must outlive the call; handle_message holds it
// until the answer is built.
std::variant<json, RpcError> call_tool(const McpServer& server, const json& params, std::string_view body) {
  const auto name = params.find("name");
  if (name == params.end()) return RpcError{kInvalidParams, "missing field `name`"};
  if (!name->is_string())
    return RpcError{kInvalidParams, "invalid type: " + core::json::describe(*name) + ", expected a string"};
  ToolArguments args;
  const auto arguments = params.find("arguments");
  // Missing and null arguments both leave args as built, while [] is refused.
  if (arguments != params.end() && !arguments->is_null()) {
    if (!arguments->is_object())
      return RpcError{kInvalidParams, "invalid type: " + core::json::describe(*arguments) + ", expected a map"};
    args.value = &*arguments;
    // Works on the raw text, because a parsed object holds one value per key and no longer shows
    // repeats.
    args.duplicate_keys = duplicate_argument_keys(body);
  }
  return server.call_tool(name->get_ref<const std::string&>(), args);
}

// The negotiated version goes into both the answer and the reply, so client and session agree on
// it. Refusals leave opens_session false.
RpcReply initialize(const json& id, const json& params, const RpcContext& context) {
  if (context.session) return refused(200, id, kInvalidRequest, "session already initialized");
  const auto requested = params.find("protocolVersion");
  if (requested == params.end() || !requested->is_string())
    return refused(200, id, kInvalidParams, "initialize needs a protocolVersion text");
  const std::string version(negotiate_protocol_version(requested->get_ref<const std::string&>()));
  RpcReply reply = answer(id, initialize_result(version, context.server_version));
  reply.opens_session = true;
  reply.protocol_version = version;
  return reply;
}

RpcReply request(const json& id, const std::string& method, const json& params, std::string_view body,
                 const RpcContext& context) {
  // Must come before the session check, as it alone needs no session; the dereferences below rely
  // on that check.
  if (method == "initialize") return initialize(id, params, context);
  if (!context.session) return refused(400, id, kInvalidRequest, "Bad Request: missing Mcp-Session-Id header");
  if (method == "ping") return answer(id, json::object());
  if (method == "tools/list") return answer(id, context.session->list_tools());
  if (method == "tools/call") return answer(id, call_tool(*context.session, params, body));
  return refused(200, id, kMethodNotFound, "Method not found: " + method);
}

}  // namespace

RpcReply handle_message(std::string_view body, const RpcContext& context) {
  auto parsed = core::json::parse(body);
  if (!parsed) return refused(400, nullptr, kParseError, "Parse error: " + parsed.error());
  const json& msg = *parsed;
  if (msg.is_array()) return refused(400, nullptr, kInvalidRequest, "Invalid Request: batches are not supported");
  if (!msg.is_object()) return refused(400, nullptr, kInvalidRequest, "Invalid Request: not an object");

  const auto id_it = msg.find("id");
  const bool has_id = id_it != msg.end();
  // An id that cannot be echoed becomes null here and is refused only after the version:
  // {"id":1.5} fails for its missing jsonrpc.
  const json id = has_id && valid_id(*id_it) ? *id_it : json(nullptr);
  const auto version = msg.find("jsonrpc");
  if (version == msg.end() || *version != "2.0")
    return refused(400, id, kInvalidRequest, "Invalid Request: jsonrpc must be \"2.0\"");
  // A null id counts as present, so it is refused and not taken for a notification.
  if (has_id && !valid_id(*id_it))
    return refused(400, nullptr, kInvalidRequest, "Invalid Request: id must be a text or an integer");

  const auto method = msg.find("method");
  if (method == msg.end()) {
    // A client's answer to a server request: the server sends none, so it is only acknowledged.
    if (has_id && (msg.contains("result") || msg.contains("error"))) {
      if (!context.session) return refused(400, id, kInvalidRequest, "Bad Request: missing Mcp-Session-Id header");
      return message_reply(202, {});
    }
    return refused(400, id, kInvalidRequest, "Invalid Request: no method");
  }
  if (!method->is_string()) return refused(400, id, kInvalidRequest, "Invalid Request: method must be a text");

  if (!has_id) {
    // A notification: nothing to answer.
    if (!context.session) return refused(400, nullptr, kInvalidRequest, "Bad Request: missing Mcp-Session-Id header");
    return message_reply(202, {});
  }

  // Missing and null params share this empty object, so the lookups further down always work on an
  // object.
  static const json no_params = json::object();
  const auto params_it = msg.find("params");
  const json& params = params_it == msg.end() || params_it->is_null() ? no_params : *params_it;
  if (!params.is_object()) return refused(200, id, kInvalidParams, "Invalid params: params must be an object");
  return request(id, method->get_ref<const std::string&>(), params, body, context);
}

}  // namespace tessmar::infra::mcp
