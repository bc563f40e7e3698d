// The program list: the desktop's groups and programs kept inside a profile. The one header
// the layers above include.
//   program_list_model.h    names, handles, stored layouts, in-memory records, helpers
//   program_info.h          description records: ReadProgramInfo, WriteProgramInfo
//   program_list.h          the five operations and InstallProgramListHandlers
//   program_list_convert.h  ConvertProgramList
//   main_utilities.h        FixMainUtilities
#pragma once

#include "proglist/main_utilities.h"
#include "proglist/program_info.h"
#include "proglist/program_list.h"
#include "proglist/program_list_convert.h"
#include "proglist/program_list_model.h"
