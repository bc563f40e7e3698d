// ReportError (commands.h): every subcommand's one line on standard error.
#include <ostream>

#include "prftool/commands/commands.h"

namespace profkit {

void ReportError(const ToolIo& io, std::string_view what, std::string_view reason) {
  *io.err << "prftool: ";
  if (!what.empty()) {
    // A file name may hold any byte but NUL; its control bytes are written as \xHH so that
    // the error stays one line. Everything else, UTF-8 included, is shown as given.
    for (const char c : what) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        static constexpr char kHex[] = "0123456789abcdef";
        *io.err << "\\x" << kHex[byte >> 4] << kHex[byte & 0x0F];
      } else {
        *io.err << c;
      }
    }
    *io.err << ": ";
  }
  *io.err << reason << '\n';
}

}  // namespace profkit
