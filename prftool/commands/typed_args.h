// INTERNAL to prftool's commands: the names and texts a user typed, turned into the bytes
// to look for or store as --encoding and --escaped say (text_encoding.h), and names shown
// back in messages the same way.
#pragma once

#include <string>
#include <string_view>

#include "prftool/commands/commands.h"

namespace profkit {

// What names are typed as: APP and KEY take escapes with --escaped; a TEXT value never
// does (--hex gives any bytes).
enum class TypedKind { kName, kText };

// The bytes for text; on failure reports "prftool: SUBCOMMAND: WHAT: reason" and returns
// false.
bool TypedBytes(const CommandArgs& args, const ToolIo& io, std::string_view subcommand,
                std::string_view what, std::string_view text, TypedKind kind, std::string* bytes);

// CQuoted (text_escape.h) shown in the code page of args: how a message names a name.
std::string QuotedName(const CommandArgs& args, std::string_view bytes);

}  // namespace profkit
