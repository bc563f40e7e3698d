// The profkit library: reading and editing classic profile files through the profile
// engine of the profkit programs. See profile.h (open, read, edit, check), transaction.h
// (grouped edits), error.h (the error type), version.h.
#pragma once

#include "profkit/error.h"
#include "profkit/profile.h"
#include "profkit/transaction.h"
#include "profkit/version.h"
