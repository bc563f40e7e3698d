#include "profile/service/profile_request.h"

namespace profkit {

uint32_t DeclaredArgBlockSize(uint16_t code) {
  switch (code) {
    case RQ_QUERY_SIZE:
      return 24;  // handle, 2 names, size cell, result cell, error cell
    case RQ_QUERY_DATA:
      return 28;  // handle, 2 names, buffer, length cell, result cell, error cell
    case RQ_WRITE_DATA:
      return 28;  // handle, 2 names, value, value length, result cell, error cell
    case RQ_OPEN_PROFILE:
      return 16;  // reserved, file name, handle cell, error cell
    case RQ_CLOSE_PROFILE:
      return 12;  // handle, result cell, error cell
    case RQ_READ_TITLES:
      return 28;
    case RQ_INSERT_PROGRAM:
      return 20;
    case RQ_ALTER_ENTRY:
      return 20;
    case RQ_DROP_PROGRAM:
      return 16;
    case RQ_ENSURE_GROUP:
      return 17;
    default:
      return 0;
  }
}

}  // namespace profkit
