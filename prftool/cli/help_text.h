// prftool's help texts: the head and tail of the overview (prftool --help), between which
// the table of subcommands (subcommand_table.h) puts each row's summary, and one text per
// subcommand (prftool help SUBCOMMAND, prftool SUBCOMMAND --help), which each row names.
// docs/prftool.1 says the same. Static texts: nothing to own, nothing fails.
#pragma once

namespace profkit {

extern const char kOverviewHead[];  // up to and with "subcommands:"
extern const char kOverviewTail[];  // from the --version line on
extern const char kDumpHelp[];
extern const char kCheckHelp[];
extern const char kConvertHelp[];
extern const char kLiftHelp[];
extern const char kMergeHelp[];
extern const char kInfoHelp[];
extern const char kGetHelp[];
extern const char kSetHelp[];
extern const char kDeleteHelp[];
extern const char kApplyHelp[];
extern const char kRepairHelp[];
extern const char kCompactHelp[];
extern const char kProgramsHelp[];
extern const char kMapHelp[];
extern const char kExportHelp[];
extern const char kDiffHelp[];
extern const char kListHelp[];
extern const char kLoadHelp[];
extern const char kLintHelp[];
extern const char kHelpHelp[];

}  // namespace profkit
