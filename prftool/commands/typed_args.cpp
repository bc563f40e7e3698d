/*
 * Carries text between the command line and stored bytes: what the user typed is encoded, stored
 * names are quoted for display, both through the code page in args.
 */
#include "prftool/commands/typed_args.h"

#include "access/text_escape.h"
#include "prftool/text_encoding.h"

namespace profkit {

bool TypedBytes(const CommandArgs& args, const ToolIo& io, std::string_view subcommand,
                std::string_view what, std::string_view text, TypedKind kind, std::string* bytes) {
  std::string reason;
  // With --escaped given, a kText argument still passes false here.
  if (EncodeTyped(text, args.codePage, kind == TypedKind::kName && args.escaped, bytes, &reason)) {
    return true;
  }
  ReportError(io, subcommand, std::string(what) + ": " + reason);
  return false;
}

std::string QuotedName(const CommandArgs& args, std::string_view bytes) {
  return ShowInCodePage(CQuoted(bytes), args.codePage);
}

}  // namespace profkit
