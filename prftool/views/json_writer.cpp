/*
 * Builds indented JSON text by appending to JsonWriter::out, with the nesting state kept in the
 * writer. Every value and key first passes through BeforeItem, which uses firstInScope and
 * afterKey to decide on a comma and a new line. Open and Close push and pop the scopes, so the
 * depth of firstInScope is also the indentation. Strings and keys go through AppendQuoted, which
 * shares its UTF-8 check with IsValidUtf8.
 */
#include "prftool/views/json_writer.h"

namespace profkit {

namespace {

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when there is none.
size_t Utf8SequenceLength(std::string_view bytes, size_t i) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) return 1;
  size_t length;
  uint32_t code;
  uint32_t minimum;
  // C0 and C1 could only start overlong forms and F5 to FF only codes above U+10FFFF, so they fall
  // to the else branch, as do stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, code = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, code = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, code = b0 & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads up to length bytes from i.
  if (i + length > bytes.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b & 0x3F);
  }
  // The lead byte alone does not settle validity: E0 80 80 gives code 0, below the minimum 0x800,
  // and ED A0 80 gives the surrogate D800.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

void NewLine(JsonWriter* w) {
  w->out.push_back('\n');
  w->out.append(2 * w->firstInScope.size(), ' ');
}

// Separator and indentation before a value or a member key.
void BeforeItem(JsonWriter* w) {
  // A value after its key stays on the key's line. The comma and the first-member flag were
  // already dealt with when the key was written.
  if (w->afterKey) {
    w->afterKey = false;
    return;
  }
  if (w->firstInScope.empty()) return;  // the document's top value
  if (!w->firstInScope.back()) w->out.push_back(',');
  w->firstInScope.back() = false;
  NewLine(w);
}

void Open(JsonWriter* w, char bracket) {
  // Has to run before the push, because the comma and indentation belong to the enclosing scope.
  BeforeItem(w);
  w->out.push_back(bracket);
  w->firstInScope.push_back(true);
}

void Close(JsonWriter* w, char bracket) {
  // Needs an open scope, since back() on an empty vector is undefined. Popping before NewLine puts
  // the bracket at the outer indentation; an empty scope closes on the same line, as {} or [].
  const bool empty = w->firstInScope.back();
  w->firstInScope.pop_back();
  if (!empty) NewLine(w);
  w->out.push_back(bracket);
  if (w->firstInScope.empty()) w->out.push_back('\n');
}

void AppendQuoted(std::string* out, std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const size_t length = Utf8SequenceLength(utf8, i);
    if (length == 0) {
      out->append("\xEF\xBF\xBD");  // U+FFFD for a byte that is not UTF-8
      // Moves on by one byte only, so a cut sequence such as E2 82 yields two replacement
      // characters and a valid character after it is kept.
      ++i;
      continue;
    }
    if (length > 1) {
      out->append(utf8.substr(i, length));
      i += length;
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\b':
        out->append("\\b");
        break;
      case '\f':
        out->append("\\f");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case '\t':
        out->append("\\t");
        break;
      default:
        if (c < 0x20) {
          out->append("\\u00");
          out->push_back(kHex[c >> 4]);
          out->push_back(kHex[c & 0x0F]);
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
  }
  out->push_back('"');
}

}  // namespace

void JsonBeginObject(JsonWriter* w) {
  Open(w, '{');
}
void JsonEndObject(JsonWriter* w) {
  Close(w, '}');
}
void JsonBeginArray(JsonWriter* w) {
  Open(w, '[');
}
void JsonEndArray(JsonWriter* w) {
  Close(w, ']');
}

void JsonKey(JsonWriter* w, std::string_view key) {
  BeforeItem(w);
  AppendQuoted(&w->out, key);
  w->out.append(": ");
  w->afterKey = true;
}

void JsonString(JsonWriter* w, std::string_view utf8) {
  BeforeItem(w);
  AppendQuoted(&w->out, utf8);
}

void JsonNumber(JsonWriter* w, uint64_t value) {
  BeforeItem(w);
  w->out.append(std::to_string(value));
}

void JsonSigned(JsonWriter* w, int64_t value) {
  BeforeItem(w);
  w->out.append(std::to_string(value));
}

void JsonBool(JsonWriter* w, bool value) {
  BeforeItem(w);
  w->out.append(value ? "true" : "false");
}

void JsonNull(JsonWriter* w) {
  BeforeItem(w);
  w->out.append("null");
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = Utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace profkit
