/*
 * Turns the two structured text fields of a definition record into numbers, and explains a refusal
 * in words. Both parsers walk the text with one moving pointer: TakeWord cuts out a word, then
 * Lookup or ParseNumber gives its value. Each fault function repeats its parser's walk to find the
 * offset of the failure, so a change to the separators or the order of steps in one must be made
 * in the other too. Nothing is kept between calls.
 */
#include "profgen/rc_fields.h"

#include <string_view>

namespace profkit {

namespace {

struct Keyword {
  std::string_view word;
  uint8_t value;
};

constexpr Keyword kCategories[] = {
    {"PROG_DEFAULT", 0}, {"PROG_FULLSCREEN", 1},  {"PROG_WINDOWABLEVIO", 2}, {"PROG_VX", 3},
    {"PROG_VDM", 4},     {"PROG_WINDOWEDVDM", 7}, {"PROG_GROUP", 5},         {"PROG_RESERVED", 255},
};
constexpr Keyword kVisibilities[] = {
    {"SHE_VISIBLE", 0},
    {"SHE_INVISIBLE", 1},
    {"SHE_RESERVED", 255},
};
constexpr Keyword kWindowStates[] = {
    {"XYF_NOAUTOCLOSE", WINDOW_STATE_NOAUTOCLOSE},
    {"XYF_MINIMIZED", WINDOW_STATE_MINIMIZED},
    {"XYF_MAXIMIZED", WINDOW_STATE_MAXIMIZED},
    {"XYF_INVISIBLE", WINDOW_STATE_INVISIBLE},
    {"XYF_NORMAL", 0},
};

// Compares whole words, so a prefix or a longer word misses. On a miss *value is left as it was.
template <size_t N>
bool Lookup(const Keyword (&table)[N], std::string_view word, uint8_t* value) {
  for (const Keyword& k : table) {
    if (k.word == word) {
      *value = k.value;
      return true;
    }
  }
  return false;
}

bool IsSeparator(char c) {
  return c == ' ' || c == ',';
}

// The word at *p, up to the end or a character for which stop is true; *p moves past it.
template <typename Stop>
std::string_view TakeWord(const char** p, Stop stop) {
  const char* start = *p;
  while (**p != '\0' && !stop(**p)) ++*p;
  return std::string_view(start, static_cast<size_t>(*p - start));
}

// An optional sign, then digits; the value wraps to 16 bits as the stored field does.
int16_t ParseNumber(std::string_view item) {
  size_t i = 0;
  bool negative = false;
  // Either sign is consumed here, but a second one ends the number: "--5" gives 0.
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) negative = item[i++] == '-';
  uint32_t value = 0;
  for (; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint32_t>(item[i] - '0');
  }
  // Negating in unsigned arithmetic is defined for every value: "-5" becomes 0xFFFFFFFB, whose low
  // 16 bits read as -5.
  if (negative) value = 0u - value;
  // Only the low 16 bits survive: "70000" gives 4464 and "40000" gives -25536.
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

}  // namespace

bool ParseProgramKind(const char* text, uint8_t* category, uint8_t* visibility) {
  const char* p = text;
  while (*p == ' ') ++p;
  const std::string_view first = TakeWord(&p, IsSeparator);
  while (IsSeparator(*p)) ++p;
  const std::string_view second = TakeWord(&p, [](char c) { return c == ' '; });
  // The category is already stored when the visibility word fails, so the outputs count only on
  // true.
  return Lookup(kCategories, first, category) && Lookup(kVisibilities, second, visibility);
}

bool ParseWindowField(const char* text, WindowField* out) {
  *out = WindowField{};
  int16_t* numbers[] = {&out->x, &out->y, &out->width, &out->height};
  const char* p = text;
  for (int16_t* number : numbers) {
    while (IsSeparator(*p)) ++p;
    *number = ParseNumber(TakeWord(&p, IsSeparator));
    // "1,2,3,4" stops here after the fourth number, while "1,2,3,4," passes and goes on with an
    // empty state item.
    if (*p == '\0') return false;  // the text ends before the fifth item
  }
  while (IsSeparator(*p)) ++p;
  const std::string_view state = TakeWord(&p, IsSeparator);
  if (!Lookup(kWindowStates, state, &out->stateBits)) out->stateBits = 0;
  return true;
}

FieldFault ProgramKindFault(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  const size_t firstAt = static_cast<size_t>(p - text);
  const std::string_view first = TakeWord(&p, IsSeparator);
  while (IsSeparator(*p)) ++p;
  const size_t secondAt = static_cast<size_t>(p - text);
  const std::string_view second = TakeWord(&p, [](char c) { return c == ' '; });
  uint8_t value = 0;
  if (first.empty())
    return {firstAt, "empty program kind: a category and a visibility word needed"};
  if (!Lookup(kCategories, first, &value)) {
    return {firstAt, "unknown kind word \"" + std::string(first) +
                         "\" (a category PROG_DEFAULT, PROG_FULLSCREEN, PROG_WINDOWABLEVIO, "
                         "PROG_VX, PROG_VDM, PROG_WINDOWEDVDM, PROG_GROUP or PROG_RESERVED)"};
  }
  if (second.empty()) {
    return {secondAt, "program kind \"" + std::string(first) +
                          "\" lacks its visibility word (SHE_VISIBLE, SHE_INVISIBLE or "
                          "SHE_RESERVED)"};
  }
  // Reached with a known category and a non-empty second word, so the precondition leaves only the
  // visibility word to blame.
  return {secondAt, "unknown kind word \"" + std::string(second) +
                        "\" (a visibility SHE_VISIBLE, SHE_INVISIBLE or SHE_RESERVED)"};
}

FieldFault WindowFieldFault(const char* text) {
  // The same walk as ParseWindowField: the text ends while taking item 1, 2, 3 or 4.
  const char* p = text;
  int items = 0;
  while (items < 4) {
    while (IsSeparator(*p)) ++p;
    // The word itself is dropped; the call is made to move p.
    TakeWord(&p, IsSeparator);
    ++items;
    // Separators at the end still lead to one more, empty item: "1,2," is reported as ending at
    // item 3, with the offset at the terminating NUL.
    if (*p == '\0') break;
  }
  return {static_cast<size_t>(p - text),
          "window field \"" + std::string(text) + "\" ends at item " + std::to_string(items) +
              "; it needs x, y, width, height and a state item (XYF_NORMAL, say, or a "
              "separator after the fourth number for none)"};
}

}  // namespace profkit
