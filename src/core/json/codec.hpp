/*
 * Turns C++ values into JSON trees and back by picking a Codec specialisation from the static
 * type. Scalars, strings, vectors, optionals, arrays and enumerations have their own; other types
 * go to the record reader and writer, which walk the tuple returned by Schema<T>::fields().
 * Containers and records call the codecs of their elements, so nested types resolve recursively at
 * compile time. Reading stops at the first error and passes its text up unchanged through Result,
 * while writing has no error path.
 */
#pragma once
// The generic machinery behind json::read / to_tree / to_text. Included only by
// the translation units that define a record's JSON form (its schema) and
// instantiate the kit for it.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json/json.hpp"

namespace tessmar::core::json {

// ---- error texts ----------------------------------------------------------

inline std::string invalid_type(const Json& found, std::string_view wanted) {
  std::string s = "invalid type: ";
  s += describe(found);
  s += ", expected ";
  s += wanted;
  return s;
}

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string alternatives(std::span<const std::string_view> names);

inline std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string s = "unknown variant `";
  s += name;
  s += "`, expected ";
  s += alternatives(names);
  return s;
}

// ---- codecs -----------------------------------------------------------------
// Codec<T>::read(const Json&) -> Result<T>
// Codec<T>::write<J>(const T&) -> J      (J is Json or OrderedJson)

// A record's schema: `name` and `fields()` (a tuple of Field).
template <class T>
struct Schema;

// Declared ahead of the primary codec, which calls both; the definitions need Field and the codecs
// that follow.
template <class T>
Result<T> read_record(const Json& j);
// J comes first so that a caller can name it and let T be deduced from the argument.
template <class J, class T>
J write_record(const T& v);

// The primary codec serves records, through their schema.
template <class T, class Enable = void>
struct Codec {
  // A type without a codec of its own lands here and needs a Schema specialisation; without one
  // the instantiation does not compile.
  static Result<T> read(const Json& j) { return read_record<T>(j); }
  template <class J>
  static J write(const T& v) {
    return write_record<J>(v);
  }
};

// A unit-only enumeration's schema: `names`, the variant names in declaration
// order; the enumerators are 0, 1, 2, ... in the same order.
template <class E>
struct EnumSchema;

template <>
struct Codec<bool> {
  // No conversions: the number 1 and the string "true" are both type errors.
  static Result<bool> read(const Json& j) {
    if (j.is_boolean()) return j.get<bool>();
    return fail(invalid_type(j, "a boolean"));
  }
  template <class J>
  static J write(bool v) {
    return J(v);
  }
};

template <>
struct Codec<std::string> {
  static Result<std::string> read(const Json& j) {
    if (j.is_string()) return j.get<std::string>();
    return fail(invalid_type(j, "a string"));
  }
  template <class J>
  static J write(const std::string& v) {
    return J(v);
  }
};

template <class I>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<I, std::uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<I, std::uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<I, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<I, std::uint64_t>)
    return "u64";
  else if constexpr (std::is_same_v<I, std::int8_t>)
    return "i8";
  else if constexpr (std::is_same_v<I, std::int16_t>)
    return "i16";
  else if constexpr (std::is_same_v<I, std::int32_t>)
    return "i32";
  else
    return "i64";
}

// When the condition holds, enable_if_t is void, which matches the primary template's default
// second argument and selects this codec. bool is excluded because is_integral holds for it too,
// and it must not accept numbers.
template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static Result<I> read(const Json& j) {
    constexpr auto wanted = integer_name<I>();
    // The JSON library keeps two kinds of integer; its parser stores non-negative literals as
    // unsigned and negative ones as signed. Trees built in code may hold a non-negative signed
    // value, so both branches check the full range.
    if (j.type() == Json::value_t::number_unsigned) {
      auto v = j.get<std::uint64_t>();
      // Compared in 64 bits before narrowing: 300 read as a u8 exceeds 255 and fails with "invalid
      // value: integer `300`, expected u8" instead of wrapping to 44.
      if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        return fail("invalid value: integer `" + std::to_string(v) + "`, expected " + std::string(wanted));
      return static_cast<I>(v);
    }
    if (j.type() == Json::value_t::number_integer) {
      auto v = j.get<std::int64_t>();
      bool ok;
      if constexpr (std::is_unsigned_v<I>) {
        // The sign test has to come first. Cast to 64 unsigned bits, -1 becomes
        // 18446744073709551615, which would pass the upper bound of a u64.
        ok = v >= 0 && static_cast<std::uint64_t>(v) <= std::numeric_limits<I>::max();
      } else {
        ok = v >= std::numeric_limits<I>::min() && v <= std::numeric_limits<I>::max();
      }
      if (!ok) return fail("invalid value: integer `" + std::to_string(v) + "`, expected " + std::string(wanted));
      return static_cast<I>(v);
    }
    // Floating-point numbers end here as well, so 3.0 is not accepted for an integer field.
    return fail(invalid_type(j, wanted));
  }
  template <class J>
  static J write(I v) {
    return J(v);
  }
};

template <>
struct Codec<double> {
  static Result<double> read(const Json& j) {
    // Integers are accepted too, so 2 reads as 2.0; beyond 2^53 the conversion may round.
    if (j.is_number()) return j.get<double>();
    return fail(invalid_type(j, "f64"));
  }
  template <class J>
  static J write(double v) {
    return J(v);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static Result<std::vector<T>> read(const Json& j) {
    if (!j.is_array()) return fail(invalid_type(j, "a sequence"));
    std::vector<T> out;
    out.reserve(j.size());
    for (const auto& e : j) {
      auto r = Codec<T>::read(e);
      // The first bad element ends the read, and the elements read so far are discarded with
      // `out`.
      if (!r) return fail(std::move(r.error()));
      out.push_back(std::move(*r));
    }
    return out;
  }
  template <class J>
  static J write(const std::vector<T>& v) {
    J a = J::array();
    for (const auto& e : v) a.push_back(Codec<T>::template write<J>(e));
    return a;
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static Result<std::optional<T>> read(const Json& j) {
    // Handles an explicit null only. A missing key does not reach this codec; the record readers
    // decide that case from the field's Presence.
    if (j.is_null()) return std::optional<T>{};
    auto r = Codec<T>::read(j);
    if (!r) return fail(std::move(r.error()));
    return std::optional<T>{std::move(*r)};
  }
  template <class J>
  static J write(const std::optional<T>& v) {
    // Written as null instead of being left out, so a record keeps the key even when the value is
    // none.
    if (!v) return J(nullptr);
    return Codec<T>::template write<J>(*v);
  }
};

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static Result<std::array<T, N>> read(const Json& j) {
    const std::string wanted = "an array of length " + std::to_string(N);
    if (!j.is_array()) return fail(invalid_type(j, wanted));
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
      // Checked inside the loop so that a bad element before the gap is reported first. For N = 3
      // and two good elements, i reaches 2 and the text is "invalid length 2, expected an array of
      // length 3".
      if (i >= j.size()) return fail("invalid length " + std::to_string(j.size()) + ", expected " + wanted);
      auto r = Codec<T>::read(j[i]);
      if (!r) return fail(std::move(r.error()));
      out[i] = std::move(*r);
    }
    // Surplus elements are noticed only after the first N have read well; an element error among
    // those takes precedence.
    if (j.size() > N) return fail("invalid length " + std::to_string(j.size()) + ", expected fewer elements in array");
    return out;
  }
  template <class J>
  static J write(const std::array<T, N>& v) {
    J a = J::array();
    for (const auto& e : v) a.push_back(Codec<T>::template write<J>(e));
    return a;
  }
};

// ---- unit-only enumerations ---------------------------------------------------

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  // Accepts a bare name or an object with that name as its single key and null as its value, such
  // as "SystemView" or {"SystemView": null}. The position in `names` becomes the enumerator, here
  // 2, which is why both lists must agree in order.
  static Result<E> read(const Json& j) {
    const auto& names = EnumSchema<E>::names;
    auto find = [&](const std::string& s) -> std::optional<E> {
      for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == s) return static_cast<E>(i);
      return std::nullopt;
    };
    if (j.is_string()) {
      const auto& s = j.get_ref<const std::string&>();
      if (auto e = find(s)) return *e;
      return fail(unknown_variant(s, names));
    }
    if (j.is_object()) {
      // Refuses the empty object too, which keeps the begin() dereference below valid.
      if (j.size() != 1) return fail("invalid value: map, expected map with a single key");
      auto it = j.begin();
      auto e = find(it.key());
      if (!e) return fail(unknown_variant(it.key(), names));
      if (!it.value().is_null()) return fail(invalid_type(it.value(), "unit"));
      return *e;
    }
    return fail(invalid_type(j, "string or map"));
  }
  template <class J>
  static J write(E v) {
    // Indexed without a range check: an enumerator needs an entry at its own position in `names`.
    return J(std::string(EnumSchema<E>::names[static_cast<std::size_t>(v)]));
  }
};

template <class E>
std::string_view enum_name(E v) {
  return EnumSchema<E>::names[static_cast<std::size_t>(v)];
}

// ---- enumerations with data ---------------------------------------------------
// Helpers for hand-written codecs of tagged unions.

struct Tag {
  std::size_t index = 0;
  const Json* payload = nullptr;  // nullptr: the variant came as a bare string
};

Result<Tag> read_tag(const Json& j, std::span<const std::string_view> names);
// A variant without data: no payload or a null one.
Result<void> unit_payload(const Tag& tag);
// A variant with one unnamed value.
Result<const Json*> newtype_payload(const Tag& tag);
// A variant with named fields: the payload must be an object.
Result<const Json*> struct_payload(const Tag& tag);

// Wraps a payload under its variant name, giving {"Name": payload}; the single key is the same
// shape the enumeration reader expects.
template <class J>
J tagged(std::string_view name, J payload) {
  J o = J::object();
  o[std::string(name)] = std::move(payload);
  return o;
}

// ---- records --------------------------------------------------------------------

enum class Presence {
  Required,      // object form: "missing field"; array form: "invalid length"
  Default,       // both forms take the fallback value when absent
  OptionalNone,  // std::optional member: none when the key is missing; required in the array form
  MissingValue,  // the object form takes the fallback when the key is missing; required in the array form
};

template <class>
struct MemberTraits;
// Takes a pointer to member apart: &EngineState::intensity gives EngineState as Owner and
// std::uint8_t as Type.
template <class C, class M>
struct MemberTraits<M C::*> {
  using Owner = C;
  using Type = M;
};

// The member pointer is a template argument, so each field has a distinct type and its codec is
// known at compile time. That is why schemas return a tuple and the readers unfold it by index.
template <auto Member>
struct Field {
  using Type = typename MemberTraits<decltype(Member)>::Type;
  static constexpr auto member = Member;
  std::string_view key;
  Presence presence;
  // Used only with Default and MissingValue; the other kinds leave it value-initialised, so the
  // member's type must be default-constructible.
  Type fallback{};
};

template <auto Member>
Field<Member> required(std::string_view key) {
  return {key, Presence::Required, {}};
}
// Differs from missing_reads_as in the array form: a short array may leave this field out, whereas
// the other kind still fails there.
template <auto Member>
Field<Member> defaulted(std::string_view key, typename Field<Member>::Type value) {
  return {key, Presence::Default, std::move(value)};
}
template <auto Member>
Field<Member> optional_field(std::string_view key) {
  return {key, Presence::OptionalNone, {}};
}
template <auto Member>
Field<Member> missing_reads_as(std::string_view key, typename Field<Member>::Type value) {
  return {key, Presence::MissingValue, std::move(value)};
}

// Works in two passes: the first reads the keys that are present and marks their fields in `set`,
// the second settles the unmarked ones. A bad value is therefore reported before a missing field.
// Keys that match no field are ignored.
template <class T>
Result<T> read_object_form(const Json& j) {
  auto fields = Schema<T>::fields();
  constexpr std::size_t N = std::tuple_size_v<decltype(fields)>;
  T out{};
  std::array<bool, N> set{};
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    std::optional<std::string> err;
    // Unfolds the tuple into one lambda call per field. A `return` inside leaves only that call,
    // so `matched` makes the later ones do nothing and `err` carries a failure out to the loop.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool matched = false;
      (
          [&] {
            auto& f = std::get<I>(fields);
            if (matched || f.key != key) return;
            matched = true;
            using FT = typename std::remove_cvref_t<decltype(f)>::Type;
            auto r = Codec<FT>::read(it.value());
            if (!r) {
              err = std::move(r.error());
              return;
            }
            constexpr auto member = std::remove_cvref_t<decltype(f)>::member;
            out.*member = std::move(*r);
            set[I] = true;
          }(),
          ...);
    }(std::make_index_sequence<N>{});
    if (err) return fail(std::move(*err));
  }
  std::optional<std::string> err;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          // Fields are visited in schema order, so the first required one that is absent supplies
          // the error text.
          if (err || set[I]) return;
          auto& f = std::get<I>(fields);
          constexpr auto member = std::remove_cvref_t<decltype(f)>::member;
          switch (f.presence) {
            case Presence::Default:
            case Presence::MissingValue: out.*member = f.fallback; break;
            // Assigning {} compiles for each member type; the switch is instantiated for
            // non-optional fields as well.
            case Presence::OptionalNone: out.*member = {}; break;
            case Presence::Required: err = "missing field `" + std::string(f.key) + "`"; break;
          }
        }(),
        ...);
  }(std::make_index_sequence<N>{});
  if (err) return fail(std::move(*err));
  return out;
}

template <class T>
Result<T> read_array_form(const Json& j) {
  auto fields = Schema<T>::fields();
  constexpr std::size_t N = std::tuple_size_v<decltype(fields)>;
  T out{};
  std::optional<std::string> err;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          // The fold still calls the remaining lambdas after a failure; this keeps the first error
          // from being overwritten.
          if (err) return;
          auto& f = std::get<I>(fields);
          constexpr auto member = std::remove_cvref_t<decltype(f)>::member;
          using FT = typename std::remove_cvref_t<decltype(f)>::Type;
          if (I < j.size()) {
            auto r = Codec<FT>::read(j[I]);
            if (!r) {
              err = std::move(r.error());
              return;
            }
            out.*member = std::move(*r);
          } else if (f.presence == Presence::Default) {
            out.*member = f.fallback;
          } else {
            err = "invalid length " + std::to_string(I) + ", expected struct " + std::string(Schema<T>::name) +
                  " with " + std::to_string(N) + " elements";
          }
        }(),
        ...);
  }(std::make_index_sequence<N>{});
  if (err) return fail(std::move(*err));
  if (j.size() > N) return fail("invalid length " + std::to_string(j.size()) + ", expected fewer elements in array");
  return out;
}

// The JSON type alone picks the form. An empty object or array is still valid input when the
// schema's fields may be absent in that form.
template <class T>
Result<T> read_record(const Json& j) {
  if (j.is_object()) return read_object_form<T>(j);
  if (j.is_array()) return read_array_form<T>(j);
  return fail(invalid_type(j, "struct " + std::string(Schema<T>::name)));
}

template <class J, class T>
J write_record(const T& v) {
  auto fields = Schema<T>::fields();
  J o = J::object();
  // The comma fold assigns the keys in schema order. OrderedJson keeps that order in the text, so
  // the order of fields() is part of the output format.
  std::apply(
      [&](const auto&... f) {
        ((o[std::string(f.key)] = Codec<typename std::remove_cvref_t<decltype(f)>::Type>::template write<J>(
              v.*(std::remove_cvref_t<decltype(f)>::member))),
         ...);
      },
      fields);
  return o;
}

// ---- the kit's entry points ---------------------------------------------------------
// Instantiated explicitly for each record type by the module that owns it.

template <class T>
Result<T> read(const Json& tree) {
  return Codec<T>::read(tree);
}

// Builds a Json tree, whereas to_text goes through OrderedJson; use to_text where key order
// matters.
template <class T>
Json to_tree(const T& value) {
  return Codec<T>::template write<Json>(value);
}

template <class T>
std::string to_text(const T& value) {
  // An indent of -1 gives one line without extra spaces, and `false` leaves non-ASCII characters
  // as UTF-8 instead of escaping them. With `replace`, invalid UTF-8 in a string becomes U+FFFD;
  // the library's default would throw.
  return Codec<T>::template write<OrderedJson>(value).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace tessmar::core::json
