/*
 * Puts stream buffers straight over file descriptors and hangs three stream objects on them, all
 * held in one function-local static. Written text gathers in a buffer until it fills, a flush
 * comes or a tied stream is used; reading refills its buffer when that runs empty. Failures
 * surface in the stream state, so a caller flushes and then checks the stream.
 */
#include "prftool/cli/std_streams.h"

#include <unistd.h>

#include <cerrno>
#include <ios>
#include <streambuf>

namespace profkit {

namespace {

constexpr size_t kOutBuffer = 8192;  // what the runtime's own buffer holds
constexpr size_t kInBuffer = 64 * 1024;

// Writes every byte, again while interrupted; false when a write fails.
bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size != 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

class OutBuffer : public std::streambuf {
 public:
  explicit OutBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + kOutBuffer); }

 protected:
  int_type overflow(int_type c) override {
    // Drain leaves the buffer empty, so c has room below; an eof argument asks for the drain
    // alone.
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  // A piece larger than the room left goes out directly, after what is held.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto room = static_cast<std::streamsize>(epptr() - pptr());
    if (n <= room) {
      traits_type::copy(pptr(), s, static_cast<size_t>(n));
      pbump(static_cast<int>(n));
      return n;
    }
    if (!Drain()) return 0;
    // With 100 bytes of room, a 300-byte piece is copied into the emptied buffer; one of 8192
    // bytes or more skips the copy.
    if (n < static_cast<std::streamsize>(kOutBuffer)) {
      traits_type::copy(pptr(), s, static_cast<size_t>(n));
      pbump(static_cast<int>(n));
      return n;
    }
    return WriteAll(fd_, s, static_cast<size_t>(n)) ? n : 0;
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const bool ok = WriteAll(fd_, pbase(), static_cast<size_t>(pptr() - pbase()));
    // Reset even after a failed write: the held bytes are dropped, so a later flush cannot send
    // part of them twice.
    setp(buffer_, buffer_ + kOutBuffer);
    return ok;
  }
  int fd_;
  char buffer_[kOutBuffer];
};

class InBuffer : public std::streambuf {
 public:
  explicit InBuffer(int fd) : fd_(fd) { setg(buffer_, buffer_, buffer_); }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t n;
    do {
      n = ::read(fd_, buffer_, kInBuffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw std::ios_base::failure("error reading standard input");
    // At end of input n is 0, which leaves an empty range, so another call reads again.
    setg(buffer_, buffer_, buffer_ + n);
    return n == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
  }

 private:
  int fd_;
  char buffer_[kInBuffer];
};

struct Streams {
  // The buffers come before the streams that point at them: members are built in this order and
  // destroyed in reverse.
  OutBuffer outBuffer{STDOUT_FILENO};
  OutBuffer errBuffer{STDERR_FILENO};
  InBuffer inBuffer{STDIN_FILENO};
  std::ostream out{&outBuffer};
  std::ostream err{&errBuffer};
  std::istream in{&inBuffer};

  Streams() {
    err.setf(std::ios::unitbuf);
    err.tie(&out);
    in.tie(&out);
  }
  ~Streams() {
    out.flush();
    err.flush();
  }
};

}  // namespace

StandardStreams OpenStandardStreams() {
  static Streams streams;
  return {&streams.in, &streams.out, &streams.err};
}

}  // namespace profkit
