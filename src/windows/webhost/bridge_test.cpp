// The bridge's wire forms: messages read strictly, replies in the page's
// shape, events turned into script only from JSON.
#include "windows/webhost/bridge.hpp"

#include <gtest/gtest.h>

namespace tessmar::windows::webhost {
namespace {

using core::json::Json;

// The second message has no `args` and must still yield an empty object, so handlers need no null
// check.
TEST(BridgeMessage, ReadsCommandAndArguments) {
  auto m = parse_message(R"({"cmd":"set_intensity","args":{"intensity":40}})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->cmd, "set_intensity");
  EXPECT_EQ(m->args, (Json{{"intensity", 40}}));
  auto bare = parse_message(R"({"cmd":"get_state"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->args, Json::object());
}

// Covers text that does not parse, a non-object, a missing, empty or numeric `cmd`, and `args` of
// the wrong type; all share one error prefix.
TEST(BridgeMessage, RefusesMalformedMessages) {
  for (std::string_view text : {"", "not json", "[]", R"({"args":{}})", R"({"cmd":""})", R"({"cmd":3})",
                                R"({"cmd":"get_state","args":[1]})", R"({"cmd":"get_state","args":"x"})"}) {
    SCOPED_TRACE(std::string(text));
    auto m = parse_message(text);
    ASSERT_FALSE(m);
    EXPECT_TRUE(m.error().starts_with("invalid bridge message"));
  }
}

// "b" before "a" shows that the value's text is passed on without being reordered.
TEST(BridgeReply, OkValueOrError) {
  EXPECT_EQ(reply_text(ipc::JsonValue{R"({"b":1,"a":2})"}), R"({"ok":true,"value":{"b":1,"a":2}})");
  EXPECT_EQ(reply_text(ipc::json_null()), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_text(std::unexpected(std::string("IMPORT_SCHEMA_MISMATCH|2|1"))),
            R"({"ok":false,"error":"IMPORT_SCHEMA_MISMATCH|2|1"})");
  // Parsing the reply again proves that the quotes and the newline were escaped.
  EXPECT_EQ(Json::parse(reply_text(std::unexpected(std::string("say \"hi\"\n"))))["error"], "say \"hi\"\n");
}

// Keys stay in the order z, a. The quote inside the event name comes out escaped, so the rest
// remains part of the string, and "1);alert(1" fails because text follows the first JSON value.
TEST(BridgeEvents, ScriptFromJsonOnly) {
  auto s = dispatch_script("engine-state-changed", R"({"z":1,"a":[true]})");
  ASSERT_TRUE(s);
  EXPECT_NE(s->find(R"(("engine-state-changed",{"z":1,"a":[true]});)"), std::string::npos);
  auto none = dispatch_script("force-break-end", "");
  ASSERT_TRUE(none);
  EXPECT_NE(none->find(R"(("force-break-end",null);)"), std::string::npos);
  auto quoted = dispatch_script("x\");alert(1);//", "5");
  ASSERT_TRUE(quoted);
  EXPECT_NE(quoted->find(R"(("x\");alert(1);//",5);)"), std::string::npos);
  EXPECT_FALSE(dispatch_script("x", "1);alert(1"));
}

}  // namespace
}  // namespace tessmar::windows::webhost
