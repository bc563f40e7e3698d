#include "dump_json.h"

#include <gtest/gtest.h>

#include "access/text_escape.h"
#include "json_parse.h"

namespace profkit {

using namespace std::string_literals;

namespace {

// The member named key of the object v, of the given kind; a failure and a null value when
// it is missing or of another kind.
const JsonValue& Member(const JsonValue& v, const char* key, JsonValue::value_t kind) {
  static const JsonValue kMissing;
  const auto m = v.is_object() ? v.find(key) : v.end();
  if (m == v.end()) {
    ADD_FAILURE() << "no member \"" << key << "\" in " << v;
    return kMissing;
  }
  if (m->type() != kind) {
    ADD_FAILURE() << "member \"" << key << "\" is " << m->type_name() << ": " << *m;
    return kMissing;
  }
  return *m;
}

std::string StringMember(const JsonValue& v, const char* key) {
  const JsonValue& m = Member(v, key, JsonValue::value_t::string);
  return m.is_string() ? m.get<std::string>() : std::string();
}

// The elements of the array member named key (none when it is not an array).
const JsonValue& ArrayMember(const JsonValue& v, const char* key) {
  static const JsonValue kEmpty = JsonValue::array();
  const JsonValue& m = Member(v, key, JsonValue::value_t::array);
  return m.is_array() ? m : kEmpty;
}

}  // namespace

ProfileContents FromJson(const std::string& json) {
  JsonValue doc;
  std::string error;
  EXPECT_TRUE(ParseJson(json, &doc, &error)) << error;
  ProfileContents contents;
  // The optional text form of a name, when there, says the same as the hex form.
  auto name = [](const JsonValue& v) {
    std::string bytes, reason;
    EXPECT_TRUE(HexDecode(StringMember(v, "nameHex"), &bytes, &reason)) << reason;
    if (const auto text = v.find("name"); text != v.end()) {
      EXPECT_EQ(*text, bytes);
    }
    return bytes;
  };
  for (const JsonValue& a : ArrayMember(doc, "applications")) {
    ProfileApp app{name(a), {}};
    for (const JsonValue& k : ArrayMember(a, "keys")) {
      ProfileKey key{name(k), {}};
      std::string reason;
      EXPECT_TRUE(HexDecode(StringMember(k, "hex"), &key.value, &reason)) << reason;
      EXPECT_EQ(Member(k, "length", JsonValue::value_t::number_unsigned), key.value.size());
      const JsonValue& nulMember = Member(k, "nul", JsonValue::value_t::boolean);
      const bool nul = nulMember.is_boolean() && nulMember.get<bool>();
      EXPECT_EQ(nul, !key.value.empty() && key.value.back() == '\0');
      if (const auto text = k.find("text"); text != k.end()) {
        EXPECT_TRUE(text->is_string()) << *text;
        if (text->is_string()) {
          EXPECT_EQ(text->get<std::string>() + (nul ? "\0"s : ""s), key.value);
        }
      }
      app.keys.push_back(std::move(key));
    }
    contents.push_back(std::move(app));
  }
  return contents;
}

}  // namespace profkit
