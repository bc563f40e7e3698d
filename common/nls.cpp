// Implementation comes with the text helpers.
#include "common/nls.h"
