/*
 * Exercises the registry and its stores on real files in temporary folders. Each test uses its own
 * Registry, so no store carries over from another test or from the process-wide one. The cases
 * follow a store from opening, through good, bad and unreadable content, to saving, replacing and
 * use from several threads.
 */
#include "infra/store/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace tessmar::infra::store {
namespace {

using testing::TempDir;

TEST(Store, SameFileSameStore) {
  TempDir dir;
  Registry reg;
  auto a = reg.open(dir / "store.json");
  auto b = reg.open(dir.path() / "." / "store.json");
  ASSERT_TRUE(a && b);
  // Compares the shared pointers, not the contents: both spellings of the path must lead to the
  // same object.
  EXPECT_EQ(a->get(), b->get());
  (*a)->set("k", 1);
  EXPECT_EQ((*b)->get("k"), Json(1));
  EXPECT_FALSE((*b)->get("other"));
  // Opening a missing file creates nothing.
  EXPECT_FALSE(std::filesystem::exists(dir / "store.json"));
}

TEST(Store, FirstOpeningReadsTheFile) {
  struct Case {
    const char* content;
    const char* outcome;  // "ok {json}", "invalid: {text}"
  };
  const Case cases[] = {
      {"", "ok {}"},
      {R"({"a":[1,2],"b":true})", R"(ok {"a":[1,2],"b":true})"},
      {"not json", nullptr},
      {"[1,2]", "invalid: invalid type: sequence, expected a map"},
      {"5", "invalid: invalid type: integer `5`, expected a map"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Registry reg;
    auto r = reg.open(dir.write("store.json", c.content));
    std::string got;
    if (r) {
      Json all = Json::object();
      // A store cannot list its keys, so the object is rebuilt from the two names the table uses.
      for (auto k : {"a", "b"})
        if (auto v = (*r)->get(k)) all[k] = *v;
      got = "ok " + all.dump();
    } else {
      EXPECT_EQ(r.error().kind, OpenErrorKind::Invalid);
      got = "invalid: " + r.error().text;
    }
    if (c.outcome) {
      EXPECT_EQ(got, c.outcome) << c.content;
    } else {
      // Only the start of the message is compared for the row without a fixed outcome.
      EXPECT_TRUE(got.starts_with("invalid: parse error at line 1, column 2: syntax error")) << got;
    }
  }
}

TEST(Store, NestingIsCapped) {
  TempDir dir;
  Registry reg;
  std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  auto r = reg.open(dir.write("store.json", deep));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, OpenErrorKind::Invalid);
  EXPECT_NE(r.error().text.find("recursion limit exceeded"), std::string::npos);
}

TEST(Store, UnreadableFileFailsAndIsNotRemembered) {
  TempDir dir;
  Registry reg;
  // A folder in the file's place makes reading fail with an error other than "not found", which
  // must not pass for an empty store.
  std::filesystem::create_directory(dir / "store.json");
  auto r = reg.open(dir / "store.json");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, OpenErrorKind::Unreadable);
  EXPECT_EQ(r.error().text, "Is a directory (os error 21)");
  std::filesystem::remove(dir / "store.json");
  dir.write("store.json", R"({"a":1})");
  auto again = reg.open(dir / "store.json");
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)->get("a"), Json(1));
}

TEST(Store, SaveWritesPrettyJsonWithMode0600) {
  TempDir dir;
  Registry reg;
  auto file = dir / "sub" / "store.json";  // the folder is created by the save
  auto s = *reg.open(file);
  s->set("b", Json::parse(R"({"y":1,"x":[true]})"));
  s->set("a", "text");
  ASSERT_TRUE(s->save());
  // "b" was set before "a", and "y" written before "x", yet the members come out sorted by key.
  EXPECT_EQ(TempDir::read(file),
            "{\n  \"a\": \"text\",\n  \"b\": {\n    \"x\": [\n      true\n    ],\n    \"y\": 1\n  }\n}");
  struct stat st {};
  ::stat(file.c_str(), &st);
  // The mask drops the file type bits and keeps the permission and special bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(Store, ReplaceWithEmpty) {
  TempDir dir;
  Registry reg;
  auto file = dir.write("store.json", "garbage");
  auto fresh = reg.replace_with_empty(file);
  EXPECT_EQ(TempDir::read(file), "garbage");  // untouched until the next save
  auto r = reg.open(file);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, fresh);
  EXPECT_FALSE((*r)->get("a"));
}

TEST(Store, ConcurrentUse) {
  TempDir dir;
  Registry reg;
  auto file = dir / "store.json";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop goes on changing its own copy.
    threads.emplace_back([&, t] {
      auto s = *reg.open(file);
      for (int i = 0; i < 50; ++i) {
        s->set("k" + std::to_string(t), i);
        (void)s->get("k0");
        // Each thread saves at 0, 10, 20, 30 and 40, so saves overlap with the other threads'
        // changes.
        if (i % 10 == 0) {
          ASSERT_TRUE(s->save());
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  auto s = *reg.open(file);
  // The last save inside a thread happens at 40, so this one is needed to bring every key to 49 in
  // the file.
  ASSERT_TRUE(s->save());
  Json saved = Json::parse(TempDir::read(file));
  for (int t = 0; t < 4; ++t) EXPECT_EQ(saved["k" + std::to_string(t)], 49);
}

}  // namespace
}  // namespace tessmar::infra::store
