/* The floor of `prftool dump FILE` (text form): the least a program can do to print the
   same bytes. It maps the file with its pages read in at once, walks the application
   chain and each key chain with the walk's checks (every record, name and value inside
   [20, min(fileEnd, size)), no chain coming back to a record it passed, every name of
   length 1 or more ending in NUL), and only once that walk has found the file sound walks
   again to write the text, in pieces of 256 KiB (cheaper than holding it all: the check
   walk reads records only). A damaged file prints nothing and exits 2, as dump does; its
   reason is not worded.

     dump_floor FILE          (a benchmark anchor: plain C, no library beyond libc) */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static const uint8_t* file;
static uint32_t limit;
static char* out;
static size_t used, room;

static uint32_t U32(uint32_t at) {
  return (uint32_t)file[at] | (uint32_t)file[at + 1] << 8 | (uint32_t)file[at + 2] << 16 |
         (uint32_t)file[at + 3] << 24;
}
static uint16_t U16(uint32_t at) { return (uint16_t)(file[at] | file[at + 1] << 8); }
static int Inside(uint32_t at, uint32_t size) {
  return at >= 20 && at <= limit && size <= limit - at;
}
#define kPiece (256u << 10) /* text handed to write(2) at a time */
static void Room(size_t more) {
  if (used + more <= room) return;
  while (used + more > room) room = room ? room * 2 : 1 << 20;
  out = realloc(out, room);
  if (out == NULL) exit(3);
}

/* Brent's loop guard: a chain's record met again is found within twice the loop. */
struct Guard {
  uint32_t saved, power, since;
};
static int Pass(struct Guard* g, uint32_t at) {
  if (g->power != 0 && at == g->saved) return 0;
  if (++g->since >= g->power) {
    g->saved = at;
    g->power = g->power ? g->power * 2 : 1;
    g->since = 0;
  }
  return 1;
}

static const char kHex[] = "0123456789abcdef";
/* What a byte becomes in a name (set 1) or a quoted value (set 0): plain (width 1), a
   two-byte escape or \xHH; and which bytes may stand in a text value. */
static uint8_t width[2][256];
static char form[2][256][4];
static uint8_t textByte[256];
static void Tables(void) {
  for (int set = 0; set < 2; ++set) {
    for (int c = 0; c < 256; ++c) {
      const char letter = c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r'
                        : c == 0 ? '0' : (!set && c == '"') ? '"' : 0;
      char* f = form[set][c];
      if (letter) {
        width[set][c] = 2;
        f[0] = '\\';
        f[1] = letter;
      } else if (c >= 0x20 && c <= 0x7E && !(set && (c == '[' || c == ']' || c == '='))) {
        width[set][c] = 1;
        f[0] = (char)c;
      } else {
        width[set][c] = 4;
        f[0] = '\\';
        f[1] = 'x';
        f[2] = kHex[c >> 4];
        f[3] = kHex[c & 15];
      }
    }
  }
  for (int c = 0x20; c <= 0x7E; ++c) textByte[c] = 1;
  textByte['\t'] = textByte['\n'] = textByte['\r'] = 1;
}
/* Escapes n bytes; runs of plain bytes go in one copy. With text set, stops at a byte no
   text value holds and returns 0. */
static int Escape(const uint8_t* s, uint32_t n, int set, int text) {
  Room(4 * (size_t)n);
  char* o = out + used;
  const uint8_t* w = width[set];
  for (uint32_t i = 0; i < n;) {
    uint32_t j = i;
    while (j < n && w[s[j]] == 1) ++j;
    memcpy(o, s + i, j - i);
    o += j - i;
    if (j == n) break;
    if (text && !textByte[s[j]]) return 0;
    memcpy(o, form[set][s[j]], 4);
    o += w[s[j]];
    i = j + 1;
  }
  used = (size_t)(o - out);
  return 1;
}
static void Put(const char* s, size_t n) {
  Room(n);
  memcpy(out + used, s, n);
  used += n;
}
static void Flush(void) {
  for (size_t done = 0; done < used;) {
    const ssize_t n = write(1, out + done, used - done);
    if (n <= 0) exit(2);
    done += (size_t)n;
  }
  used = 0;
}
/* A name's checks, and with emit its escaped text. */
static int Name(uint32_t length, uint32_t at, int emit) {
  if (length == 0 || !Inside(at, length) || file[at + length - 1] != 0) return 0;
  if (emit) Escape(file + at, length - 1, 1, 0);
  return 1;
}
static void Value(const uint8_t* v, uint32_t n) {
  const int nul = n > 0 && v[n - 1] == 0;
  const size_t mark = used;
  Put("\"", 1);
  if (Escape(v, nul ? n - 1 : n, 0, 1)) {
    Put("\"", 1);
    if (!nul) Put(" (no NUL)", 9);
    return;
  }
  used = mark;
  Room(2 * (size_t)n);
  for (uint32_t i = 0; i < n; ++i) {
    out[used++] = kHex[v[i] >> 4];
    out[used++] = kHex[v[i] & 15];
  }
}

/* One walk of the chains: with emit 0 only the checks (false at the first fault), with
   emit 1 the text as well, written in pieces. */
static int Walk(int emit) {
  struct Guard apps = {0, 0, 0};
  for (uint32_t app = U32(4); app != 0; app = U32(app)) {
    if (!Inside(app, 20) || !Pass(&apps, app)) return 0;
    if (emit) Put("[", 1);
    if (!Name(U16(app + 14), U32(app + 16), emit)) return 0;
    if (emit) {
      Put("]\n", 2);
      if (used > kPiece) Flush();
    }
    struct Guard keys = {0, 0, 0};
    for (uint32_t key = U32(app + 4); key != 0; key = U32(key)) {
      if (!Inside(key, 24) || !Pass(&keys, key)) return 0;
      if (!Name(U16(key + 10), U32(key + 12), emit)) return 0;
      const uint32_t length = U16(key + 18), at = U32(key + 20);
      if (length != 0 && !Inside(at, length)) return 0;
      if (emit) {
        Put(" = ", 3);
        Value(file + at, length);
        Put("\n", 1);
      }
    }
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 2;
  /* The file mapped with its pages read in at once: the least that reads it whole. */
  const size_t got = (size_t)st.st_size;
  if (got < 20) return 2;
  const uint8_t* bytes = mmap(NULL, got, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (bytes == MAP_FAILED) return 2;
  close(fd);
  file = bytes;
  Tables();
  limit = U32(8) < got ? U32(8) : (uint32_t)got;
  if (!Walk(0)) return 2;
  Walk(1);
  Flush();
  return 0;
}
