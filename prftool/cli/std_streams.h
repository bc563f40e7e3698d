// prftool's standard input, output and error: streams over descriptors 0, 1 and 2 of their
// own, in place of the C++ runtime's standard streams, which a start pays for (eight
// streams, a buffer and a locale each when they are not synchronised with C's stdio) before
// the first byte of a command. They behave as the runtime's unsynchronised ones do:
//
// - output is buffered and written with write(2), taken up again when interrupted and
//   until every byte is out; a failed write sets badbit (as does a failed flush);
// - input is read with read(2) in large pieces, taken up again when interrupted; a failed
//   read throws std::ios_base::failure from the buffer, which the stream turns into badbit;
// - the error stream is flushed after each output operation (unitbuf), and both it and
//   the input stream are tied to the output stream: output waiting there goes out before
//   a message or a read;
// - at exit the output and error streams are flushed.
//
// Only one set exists, made the first time OpenStandardStreams is called.
#pragma once

#include <istream>
#include <ostream>

namespace profkit {

struct StandardStreams {
  std::istream* in;
  std::ostream* out;
  std::ostream* err;
};

StandardStreams OpenStandardStreams();

}  // namespace profkit
