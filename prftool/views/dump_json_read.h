// Reading prftool's dump --json document (dump_format.h) back into contents, for load.
//
// The bytes come from "nameHex" and "hex", which hold every byte; the other members
// are optional, and when present must agree with them ("name" with the name's bytes,
// "length" with the value's length, "nul" with its last byte, "text" with its bytes
// before that NUL), so that a document edited in one member only is refused rather than
// read differently from what its reader sees. "format" must be "prftool-dump" and
// "version" 1. Unknown members are ignored.
//
// The document is parsed whole before anything is returned. On failure *error is one
// line: "line L, column C: what" for JSON that does not parse, or the place in the
// document and what is wrong ("applications[2].keys[0]: hex: odd number of digits").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "access/profile_contents.h"

namespace profkit {

// With a code page (load --encoding, text_encoding.h), "name" and "text" hold the page's
// characters, as dump --json --encoding writes them, and must agree with the bytes so
// decoded; where "nameHex" or "hex" is absent, the bytes are those of "name" or "text"
// stored in the page (with a final NUL unless "nul" is false), and a character the page
// lacks is refused.
bool ParseDumpJson(std::string_view text, ProfileContents* contents, std::string* error,
                   uint16_t codePage = 0);

}  // namespace profkit
