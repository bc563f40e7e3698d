// The program list: the desktop's groups and programs kept inside a profile. The one header
// the layers above include.
//   program_list_names.h    where the list lives: application and key names
//   entry_handle.h          the handles that name groups and programs
//   program_category.h      categories and visibility bits
//   window_record.h         a program's window (WindowSpec)
//   list_entry.h            ListEntry and the stored entry lists
//   program_info_buffer.h   ProgramInfo in memory and in its buffer form
//   title_record.h          TitleRecord, what ReadTitles writes
//   description_record.h    the stored description records (DiskPrgRecord, Pib190Record)
//   program_info.h          description records: ReadProgramInfo, WriteProgramInfo
//   program_list.h          the five operations and InstallProgramListHandlers
//   program_list_convert.h  ConvertProgramList
//   main_utilities.h        FixMainUtilities
#pragma once

#include "proglist/description_record.h"
#include "proglist/entry_handle.h"
#include "proglist/list_entry.h"
#include "proglist/main_utilities.h"
#include "proglist/program_category.h"
#include "proglist/program_info.h"
#include "proglist/program_info_buffer.h"
#include "proglist/program_list.h"
#include "proglist/program_list_convert.h"
#include "proglist/program_list_names.h"
#include "proglist/title_record.h"
#include "proglist/window_record.h"

namespace profkit {

}  // namespace profkit
