/*
 * Holds the texts the tool prints as help: the two ends of the overview and one text per
 * subcommand. They are plain character arrays, joined from adjacent literals at compile time, with
 * nothing filled in at run time. Two macros splice in paragraphs that several subcommands share,
 * and the fleet paragraph ends with the one about copies, so a text that uses the first carries
 * both. Much of what the texts promise is carried out by RunPrftool, for instance the forms with
 * several files and the default backup suffix, so a change on one side needs the same change on
 * the other.
 */
#include "prftool/cli/help_text.h"

// Stops right after the "subcommands:" heading, and kOverviewTail opens with an indented row, so
// rows placed between the two need the same two-space indent and a final newline. In C++ a const
// array at namespace scope has internal linkage unless an extern declaration comes before it, so
// the include above has to stay ahead of these definitions if other source files are to link to
// them.
const char kOverviewHead[] =
    "usage: prftool SUBCOMMAND FILE [ARGUMENTS]\n"
    "\n"
    "Look inside a classic profile file, check its structure, and edit it through the\n"
    "same profile engine as PROFGEN.\n"
    "\n"
    "subcommands:\n";

// "(alone)" mirrors the args.size() == 1 test in RunPrftool. The exit statuses here sum up the
// paragraphs that close the texts below: 1 means the command ran but the answer is negative or
// incomplete, 2 that it could not do its work. A subcommand that gains a new meaning for 1, or
// learns to read standard input, has to be added to the lists here as well as to its own text.
const char kOverviewTail[] =
    "  --version                      the version and the format written (alone)\n"
    "\n"
    "FILE \"-\" for dump, check, get, export and list (and one of diff's A and B) reads\n"
    "the profile from standard input.\n"
    "Errors are one line on standard error naming the file and the reason.\n"
    "Exit status: 0 success; 1 the file has problems (check), the value is not there\n"
    "(get, delete, list), an edit failed (set, delete, apply), something was left out\n"
    "(export) or the profiles differ (diff); 2 a bad command line, a file that cannot be\n"
    "opened or read as a profile (or, for an edit, is damaged or may not be written:\n"
    "permission denied), a batch line that does not parse, or a standard output that\n"
    "cannot be written.\n";

// The fleet forms and the copies of the subcommands that take them (commands/fleet.h).
#define PRFTOOL_FLEET_NOTE                                                                  \
  "Several FILEs, or -r DIR (every regular file below DIR that is a profile of either\n"    \
  "format by its first four bytes, or whose name matches --name GLOB; side files,\n"        \
  "journals and backups are never taken), run the subcommand on each file alone, --jobs\n"  \
  "N at once (default: the number of processors), and print one line a file in order\n"     \
  "(named files as given, those below DIR sorted by path), \"FILE: OUTCOME\" or\n"          \
  "\"FILE: failed: REASON\", then a summary (\"9 changed, 1 failed\"); --json prints one\n" \
  "report instead: {\"format\": \"prftool-fleet\", \"files\": [{\"path\", \"outcome\",\n"   \
  "\"status\", \"message\", \"output\"}], \"summary\"}. Exit status 0 when every file\n"    \
  "ended as asked, else 1.\n" PRFTOOL_COPY_NOTE
#define PRFTOOL_COPY_NOTE                                                                    \
  "A subcommand that writes takes --dry-run: it runs on a copy in a scratch directory,\n"    \
  "writes nothing beside FILE, and prints the diff from FILE to what it would become,\n"     \
  "with the status of the real run; --backup[=SUFFIX] keeps FILE as it was before the\n"     \
  "change as FILE.bak (or FILE followed by SUFFIX), written and synced first; --no-create\n" \
  "(set, apply, load) refuses a missing FILE instead of creating it.\n"

// Backslashes are doubled for the compiler, so four in the source print as two. By the rules given
// here the bytes 68 69 00 show as "hi", 68 69 as "hi" (no NUL), and 68 00 69 00 as 68006900,
// because a NUL before the end is not printable. A key named a=b shows as a\x3Db, which keeps the
// " = " between name and value unambiguous. With -r the directory takes the place of FILE, so APP
// and KEY remain the positional words.
const char kDumpHelp[] =
    "usage: prftool dump FILE [APP [KEY]] [--json]\n"
    "       prftool dump -r DIR [--name GLOB] [--jobs N] [APP [KEY]] [--json]\n"
    "\n"
    "Print every application and key of FILE (\"-\": the profile on standard input) in\n"
    "chain order with its value. With APP, only the first application of that name, as the\n"
    "engine finds it, with all its keys; with KEY as well, only its first key of that name.\n"
    "APP and KEY are taken literally. The form is the same in every case.\n"
    "\n"
    "Text form, one line each:\n"
    "  [APPLICATION]\n"
    "  KEY = VALUE\n"
    "Names are C-escaped (\\\\ \\t \\n \\r \\0 \\xHH for other bytes outside 0x20..0x7E;\n"
    "'[', ']' and '=' as \\xHH). A value whose bytes, apart from one final NUL, are\n"
    "printable ASCII, tab, LF or CR shows as a double-quoted C-escaped string of the bytes\n"
    "before that NUL (a quote as \\\"); one stored without a final NUL is followed by\n"
    "\" (no NUL)\". Any other value shows as lower-case hex.\n"
    "\n"
    "--json writes one JSON document, lossless for any bytes:\n"
    "  {\"format\": \"prftool-dump\", \"version\": 1, \"applications\": [\n"
    "    {\"name\", \"nameHex\", \"keys\": [\n"
    "      {\"name\", \"nameHex\", \"length\", \"hex\", \"nul\", \"text\"}]}]}\n"
    "nameHex and hex always hold every byte; name is present when the name is valid\n"
    "UTF-8; nul tells whether the value ends in a NUL; text is present when the value\n"
    "without that NUL is valid UTF-8.\n"
    "\n" PRFTOOL_FLEET_NOTE
    "\n"
    "Exit status: 0 printed; 1 no such application or key (nothing is printed); 2 a bad\n"
    "command line, or FILE missing, unreadable, or damaged so that its chains cannot be\n"
    "followed or reach no application while the file holds more than an empty profile\n"
    "(prftool check says more).\n";

// Sound and tidy are different things here: bytes that belong to nothing are counted but leave the
// status at 0, while a wrong sum is a problem. With two free blocks of 16 and 32 bytes, freeBytes
// has to be 48. A file of 19 bytes gives status 2 and not 1, since there is no whole header to
// judge. When a journal is waiting, the verdict describes the contents after recovery, not the
// bytes now on disk, so "sound" can be said of a file whose last edit was cut short.
const char kCheckHelp[] =
    "usage: prftool check FILE [--json]\n"
    "       prftool check FILE...|-r DIR [--name GLOB] [--jobs N] [--json]\n"
    "\n"
    "Verify the whole structure of FILE (\"-\": the profile on standard input): the header, every "
    "link and offset (inside the\n"
    "file, outside the header), no two records, names, values, descriptors or free blocks\n"
    "overlapping, no loop in any chain, names ending in NUL with capacity equal to length,\n"
    "value lengths within their capacities, the free list ascending by block start,\n"
    "freeBytes equal to the free blocks' sum, and the file length equal to fileEnd.\n"
    "Prints one line per problem, \"offset N: message\", then a summary line: \"sound\" or\n"
    "\"K problems\", and how many applications, keys, free descriptors and free bytes the\n"
    "file holds and how many bytes belong to nothing (information, not a problem). After\n"
    "problems, a last line names prftool repair, which salvages the file.\n"
    "A rollback journal waiting beside FILE (FILE-journal: an edit cut short by a crash)\n"
    "is named first, with what it would restore; FILE is then checked as the journal's\n"
    "recovery will leave it. check never writes: the next open by any program of profkit\n"
    "rolls the file back (dump and get do so too when they can take the file's lock).\n"
    "--json writes one document instead: {\"format\": \"prftool-check\", \"version\": 1,\n"
    "\"sound\", \"journal\", \"problems\": [{\"offset\", \"kind\", \"reason\"}],\n"
    "\"applications\", \"keys\", \"freeDescriptors\", \"emptyDescriptors\", \"freeBytes\",\n"
    "\"unownedBytes\", \"unownedRanges\"}; kind is the record the offset lies in (header,\n"
    "application, key or descriptor, with their names, values and free blocks); journal is\n"
    "null or {\"state\": \"rolls back\" (with \"bytes\", \"ranges\", \"originalLength\"),\n"
    "\"incomplete\", \"foreign\" or \"unreadable\"}.\n"
    "\n" PRFTOOL_FLEET_NOTE
    "\n"
    "Exit status: 0 sound; 1 problems found; 2 a bad command line, or FILE missing,\n"
    "unreadable or shorter than the 20-byte header.\n";

// The stored bytes 61 62 00 come out as "ab", but 61 00 62 00 comes out as all four bytes, because
// its last NUL is not the only one; --hex prints the first value as 616200. The line end is added
// on a terminal alone, so that a pipe receives exactly the value. get has no JSON form of its own:
// RunPrftool names it in the test for the fleet report, so --json gives that report even for a
// single FILE.
const char kGetHelp[] =
    "usage: prftool get FILE APP KEY [--hex]\n"
    "       prftool get FILE...|-r DIR [--name GLOB] [--jobs N] [--json] APP KEY [--hex]\n"
    "\n"
    "Write the value of KEY in application APP of FILE (\"-\": the profile on standard\n"
    "input) to standard output: its bytes as stored, except that a text value (one whose\n"
    "only NUL is its last byte) is written without that NUL, and that on a terminal a line\n"
    "end follows a value that does not end with one (to a pipe or a file the bytes go\n"
    "alone); with --hex, every byte as lower-case hex and a line end. APP and KEY are\n"
    "taken literally. Only the path to the key is read: damage elsewhere in FILE does not\n"
    "stop get, and a name on the way that cannot be read is passed with a line on standard\n"
    "error saying that the file has problems.\n"
    "\n" PRFTOOL_FLEET_NOTE
    "\n"
    "Exit status: 0 printed; 1 no such application or key; 2 a bad command line, or FILE\n"
    "missing, unreadable or damaged on the path to the key.\n";

// An empty TEXT and an empty HEX differ: the first stores one NUL byte, the second no bytes. A
// text of 65534 bytes just fits, since its NUL brings it to 65535. Take records --hex as a mere
// flag, so HEX travels as a positional word in the place of TEXT. A TEXT such as "-k" can be given
// as it is, but one that starts with two dashes, or is "-h", needs "--" before it: set FILE APP
// KEY -- --wide.
const char kSetHelp[] =
    "usage: prftool set FILE APP KEY TEXT\n"
    "       prftool set FILE APP KEY --hex HEX\n"
    "       prftool set FILE...|-r DIR [--name GLOB] [--jobs N] [--json] APP KEY TEXT\n"
    "       prftool set FILE APP KEY TEXT [--dry-run] [--backup[=SUFFIX]] [--no-create]\n"
    "\n"
    "Store a value through the profile engine, creating FILE, the application and the key\n"
    "as needed. TEXT is stored with its NUL, as PROFGEN stores script values; --hex HEX\n"
    "stores the bytes HEX spells (an empty HEX is an empty value). APP, KEY and TEXT are\n"
    "taken literally. Names are 1 to 143 bytes; a value holds at most 65535 bytes (a text\n"
    "at most 65534, its NUL making 65535). The write is one atomic unit: one that fails\n"
    "leaves FILE exactly as it was.\n"
    "\n" PRFTOOL_FLEET_NOTE
    "\n"
    "Exit status: 0 stored; 1 the engine refused or failed the write (for example no\n"
    "space); 2 a bad command line or value, or FILE cannot be opened, may not be written\n"
    "(permission denied) or is damaged.\n";

// The usage offers no form with several FILEs because KEY is optional: in "delete A B C" nothing
// could tell whether B is a file or an application, and RunPrftool splits files from words by a
// fixed count at the end. With -r the question does not arise. Unlike set, a second identical run
// does not end with 0, as what it names is gone by then and the status is 1. A script that wants
// "make sure it is absent" has to accept both.
const char kDeleteHelp[] =
    "usage: prftool delete FILE APP [KEY]\n"
    "       prftool delete -r DIR [--name GLOB] [--jobs N] [--json] APP [KEY]\n"
    "       prftool delete FILE APP [KEY] [--dry-run] [--backup[=SUFFIX]]\n"
    "\n"
    "Delete KEY from application APP (deleting its last key deletes the application), or\n"
    "with no KEY the application and all its keys, through the profile engine. A delete\n"
    "that fails leaves FILE exactly as it was.\n"
    "\n" PRFTOOL_FLEET_NOTE
    "\n"
    "Exit status: 0 deleted; 1 no such application or key, or the engine failed; 2 a bad\n"
    "command line, or FILE missing, unopenable, not writable (permission denied) or\n"
    "damaged.\n";

// The two store operations differ by the NUL: "set" with the text 12 stores 31 32 00, "data" with
// 3132 stores 31 32. If the third of five operations fails, the default run still applies the
// other four and ends with 1, while --atomic applies none. A line that does not parse is a
// different case in both modes: it is found before the first operation runs, nothing is applied
// and the status is 2. The escapes allow a tab or line end inside a field, which would otherwise
// end it.
const char kApplyHelp[] =
    "usage: prftool apply [--atomic] FILE [OPS]\n"
    "       prftool apply -r DIR [--name GLOB] [--jobs N] [--json] [OPS]\n"
    "       prftool apply FILE [OPS] [--dry-run] [--backup[=SUFFIX]] [--no-create]\n"
    "\n"
    "Run a batch of edits from the file OPS, or from standard input when OPS is absent or\n"
    "\"-\". One operation a line, fields separated by one tab, each field C-escaped\n"
    "(\\\\ \\t \\n \\r \\0 \\\" \\xHH):\n"
    "  set<TAB>APP<TAB>KEY<TAB>TEXT    store TEXT with its NUL\n"
    "  data<TAB>APP<TAB>KEY<TAB>HEX    store raw bytes (empty HEX: empty value)\n"
    "  delkey<TAB>APP<TAB>KEY          delete a key\n"
    "  delapp<TAB>APP                  delete an application with its keys\n"
    "Blank lines and lines starting with '#' are skipped; a CR before the line end is\n"
    "dropped. The whole batch is parsed first: a line that does not parse is reported as\n"
    "\"line N: reason\" and nothing is applied. Then every operation runs in order on one\n"
    "open of FILE (created when missing); a failing one is reported on standard error as\n"
    "\"line N: reason\" and the rest still run. Each operation is one atomic unit: one\n"
    "that fails leaves FILE exactly as it was before it. A last line counts the failures.\n"
    "\n"
    "--atomic runs the whole batch as one unit: all operations or none. The first one that\n"
    "fails is reported as \"line N: reason\", nothing of the batch is applied and FILE is\n"
    "as it was. The batch reaches the file with one journal sync and one file sync.\n"
    "\n" PRFTOOL_FLEET_NOTE
    "\n"
    "Exit status: 0 all succeeded; 1 at least one failed; 2 a bad line, OPS unreadable, or\n"
    "FILE cannot be opened or is damaged.\n";

// The steps for chains that run into one another are tried in the order given, and a record that
// none of them settles is lost, so the result does not depend on which application comes first. If
// A holds K twice, the first is kept and the second reported lost. Remains of deleted records are
// not losses, so a run that meets them can still end with 0. Forty keys recovered and one lost
// give status 1; no key at all gives 2 and no OUT. The dry run is described here because the
// shared note speaks of FILE, not OUT.
const char kRepairHelp[] =
    "usage: prftool repair DAMAGED -o OUT [--dry-run]\n"
    "\n"
    "Salvage everything of DAMAGED that can still be read into the new profile OUT. The\n"
    "application and key chains are walked checking every link and record as check does;\n"
    "where a link or record is bad, what was reached is kept, and the bytes no chain\n"
    "reached are searched for the records that follow: an application record with keys,\n"
    "its name directly after it or anywhere when its first key is such a key record, and a\n"
    "key record whose name and value lie where it says and whose fields are as the engine\n"
    "writes them (never in the free blocks, also those of a free list found by its layout\n"
    "after a broken link). Where two key chains run into one another, the records from\n"
    "there on belong to the application whose chain reaches them through sound records\n"
    "only, else whose records lie nearest before them in the file, else whose first key it\n"
    "is, else to neither (lost), whatever the order of the applications. Keys found so go\n"
    "to the one application whose key chain was cut when nothing else was (the header as\n"
    "written, the free list whole, no application chain cut, no application record\n"
    "damaged); otherwise, where their application cannot be known, they are reported lost,\n"
    "never guessed. Keys found so whose chain leads into a key a chain reached are deleted\n"
    "keys, and an application record without keys a deleted application: neither is\n"
    "recovered nor counted lost. A file that passes check but has bytes that belong to\n"
    "nothing is searched too, and what is found there is reported lost, not recovered.\n"
    "A key of a name its application already holds is shadowed and lost, as the engine\n"
    "would hide it. Every application and key whose record, name and value are sound is\n"
    "written into OUT through the profile engine, in the order found, as one atomic unit,\n"
    "and OUT is checked. DAMAGED is never written; OUT must not exist.\n"
    "\n"
    "Prints one line per loss (\"lost key \\\"K\\\" of application \\\"A\\\", record at N:\n"
    "reason\", with the names where they can be read; every line names an offset), then\n"
    "\"recovered N applications, M keys into OUT; nothing lost\" or the counts of what was\n"
    "lost.\n"
    "\n"
    "OUT \"-\" writes the profile to standard output, and the lines of what was recovered\n"
    "and lost to standard error. --dry-run writes nothing: the new profile's contents as\n"
    "`prftool diff` lines, then the lines of what would be recovered and lost.\n"
    "\n"
    "Exit status: 0 nothing lost; 1 something lost; 2 nothing usable found (no key, in a\n"
    "file with problems or losses, a file of zeros say: OUT is not made), a bad command\n"
    "line, DAMAGED unreadable or no classic profile, OUT present, or OUT could not be\n"
    "written.\n";

// The order of the steps carries the promise about crashes. The new file is synced before the
// rename, as otherwise FILE could name contents that never reached the disk; the directory is
// synced after it, as the rename itself is a change to the directory. That is why a failed
// directory sync gives 1 and not 2: FILE has been replaced by then. A FILE.compact that is already
// there stops the run with status 2 and has to be moved away first.
const char kCompactHelp[] =
    "usage: prftool compact FILE\n"
    "       prftool compact FILE...|-r DIR [--name GLOB] [--jobs N] [--json]\n"
    "       prftool compact FILE [--dry-run] [--backup[=SUFFIX]]\n"
    "\n"
    "Rewrite FILE without free space or bytes that belong to nothing, its applications and\n"
    "keys and their order unchanged. The new file is made beside it as FILE.compact by the\n"
    "profile engine, checked, given FILE's permission bits (and, run as root, its owner),\n"
    "synced and renamed over FILE; then the directory is synced, so that FILE names the\n"
    "old file or the new one at every moment, also after a crash. FILE is held open with\n"
    "the engine's lock meanwhile. Prints \"compacted FILE: N bytes before, M after\".\n"
    "\n" PRFTOOL_FLEET_NOTE
    "\n"
    "Exit status: 0 compacted; 1 compacted, but the directory could not be synced; 2 a bad\n"
    "command line, FILE missing, unreadable or damaged (prftool repair salvages it), FILE\n"
    "holding what the engine cannot write back (an application without keys, two of one\n"
    "name), FILE.compact present, or a step failed (FILE is then as it was).\n";

// A record that does not decode is part of the result, not a failure: the status stays 0, and a
// caller has to look for the "does not decode" lines or the "undecoded" member. The "Hex" rule
// exists because JSON text must be valid Unicode: a title holding the lone byte 0xE9 is not valid
// UTF-8, so it appears as "titleHex" instead of "title". The usage takes a single FILE, and the
// overview does not list this subcommand among those that read "-".
const char kProgramsHelp[] =
    "usage: prftool programs FILE [--json]\n"
    "\n"
    "Show the program list FILE holds as groups and programs: each group of the root list\n"
    "(number, title, kind, visibility, protection) and each of its programs (entry number,\n"
    "title, kind, visibility, and from its description record the program, parameters,\n"
    "working directory, icon, window position and state), then the conversion marker, the\n"
    "auto-start (VX_Autostart) and auto-open (VX_Autoopen) references, and a line\n"
    "\"does not decode: \\\"APP\\\" \\\"KEY\\\": reason\" for every stored list or record that\n"
    "does not decode. Texts are C-escaped in double quotes. --json writes one document\n"
    "{\"format\": \"prftool-programs\", \"version\": 1, \"present\", \"groups\", \"converted\",\n"
    "\"marker\", \"autostart\", \"autoopen\", \"undecoded\"}; a text that is not valid UTF-8\n"
    "is given as hex under its name with \"Hex\" appended.\n"
    "\n"
    "Exit status: 0 printed; 2 a bad command line, or FILE missing, unreadable or damaged\n"
    "so that its chains cannot be followed.\n";

// Because END is exclusive, a range starts where the one before it ended: the 20-byte header is
// 0..20 (20) and the next range begins at 20. The lengths therefore add up to the file size. In
// the picture 4096 bytes over 1024 pixels make 4 bytes a pixel, a file of 10000 bytes takes three
// rows, and the 64 KB mark falls after row 16. Damage does not change the exit status, so a map
// can be drawn for a file that dump refuses with 2.
const char kMapHelp[] =
    "usage: prftool map FILE [--json | --svg OUT]\n"
    "\n"
    "Show where every byte of FILE belongs, one line a range in file order,\n"
    "\"START..END (LENGTH) KIND: OWNER\" (END exclusive), the ranges covering the whole file\n"
    "without overlap. KIND is header, application, key, name, value (a value block with\n"
    "all of its capacity), free (a free block), descriptor (of the free list) or lost\n"
    "(bytes that belong to nothing); OWNER names the application or key. The chains are\n"
    "followed as check follows them; where a damaged file claims a byte twice, the block\n"
    "that starts first keeps it. --json writes {\"format\": \"prftool-map\", \"version\": 1,\n"
    "\"size\", \"ranges\": [{\"start\", \"end\", \"kind\", \"owner\"}]}. --svg OUT writes a\n"
    "picture instead: rows of 4096 bytes (one row for a smaller file), 1024 pixels wide,\n"
    "coloured by kind, with a legend, a line at the 64 KB mark, and each range's owner in\n"
    "its tooltip. FILE is never written.\n"
    "\n"
    "Exit status: 0 printed; 2 a bad command line, FILE missing or unreadable, or OUT\n"
    "cannot be written.\n";

// Take sets the flags for --ops and --rc independently, and RunPrftool does not compare them, so
// the rule that exactly one is given rests with the subcommand. NEW has to be missing for the dump
// to match, since apply leaves keys it does not name in place. A value 61 00 62 00 becomes a data
// line with 61006200 under --ops but is left out under --rc. A text of 1023 bytes is likewise one
// too long for the script. Whatever is left out, the rest is still written and the status is 1.
const char kExportHelp[] =
    "usage: prftool export FILE --ops\n"
    "       prftool export FILE --rc [--group TITLE]\n"
    "       prftool export FILE...|-r DIR [--name GLOB] [--jobs N] [--json] --ops|--rc\n"
    "\n"
    "Write to standard output an apply batch (see: prftool help apply) that rebuilds the\n"
    "contents of FILE: every application and key in chain order, a set line for a value\n"
    "that is text with one final NUL (and no other NUL), a data line for any other value.\n"
    "prftool apply NEW into a missing NEW then gives a profile whose dump is FILE's.\n"
    "What a batch cannot rebuild is left out and named on standard error, one line each:\n"
    "an application or key whose name repeats an earlier one in its chain (the engine\n"
    "only ever finds the first), a name the engine cannot address, an application with\n"
    "no keys. FILE is read as dump reads it and never written.\n"
    "\n"
    "--rc writes instead an RC script for PROFGEN with the key entries of every\n"
    "application outside the program list (VX_ProgramList000..999,\n"
    "VX_INIFILEPROGAMLISTDATA, VX_Autostart, VX_Autoopen), in chain order, with the\n"
    "replace mode on, so that profgen NEW SCRIPT stores the same values. Left out and\n"
    "named, besides the above: a value that is not text with one final NUL, and a field\n"
    "longer than PROFGEN keeps (application 59 bytes, key 254, text 1022).\n"
    "--group TITLE adds the program group of that title (byte for byte) as the script's\n"
    "definition records, one per program in the group's order, so that profgen rebuilds\n"
    "the group. Left out and named: a program whose category or visibility has no\n"
    "keyword, that holds a string list, whose title, textD or textB is over 59 bytes or\n"
    "textA or textC over 259, or whose window flags no state keyword gives; all of them\n"
    "when the title is over 59 bytes or has a blank at either end. No such group is\n"
    "exit status 2.\n"
    "\n" PRFTOOL_FLEET_NOTE
    "\n"
    "Exit status: 0 written; 1 something was left out; 2 a bad command line (neither or\n"
    "both of --ops and --rc), or FILE missing, unreadable or damaged.\n";

// The second usage line compares several files with one: "diff A B C" sets A and B each against C,
// while "diff A B" stays a plain pair. The filters act before the status is decided, so with
// --no-delete two profiles that differ just by a key of A count as equal and give 0. --bytes works
// the other way: equal contents stored at different offsets give 1. Since chain order is not
// compared, a reordered profile shows no change lines, and its --ops batch has nothing to do.
const char kDiffHelp[] =
    "usage: prftool diff A B [--json | --ops] [--bytes] [--app NAME]... [--no-delete]\n"
    "       prftool diff FILE...|-r DIR [--name GLOB] [--jobs N] REF [--json|--ops]\n"
    "\n"
    "Compare the contents of the profiles A and B (not their bytes): names are matched\n"
    "byte for byte and only the first application or key of a name counts, as in the\n"
    "engine; chain order is not compared. One line per change:\n"
    "  + [APP]                      an application only B has (its keys follow)\n"
    "  - [APP]                      an application only A has (its keys follow)\n"
    "  + [APP] KEY = VALUE          a key only B has\n"
    "  - [APP] KEY = VALUE          a key only A has\n"
    "  ~ [APP] KEY = OLD -> NEW     a key both have, with other values\n"
    "Names and values are written as dump writes them. The order is stable: A's\n"
    "applications in chain order, then those only B has in B's chain order; within an\n"
    "application its keys in A's order, then those only B has in B's order.\n"
    "\n"
    "--json writes one document: {\"format\": \"prftool-diff\", \"version\": 1,\n"
    "\"equal\", \"changes\": [{\"change\", \"application\", \"key\", \"old\", \"new\"}]}, with\n"
    "change one of add-application, remove-application, add-key, remove-key, change-key,\n"
    "names as {\"name\", \"nameHex\"} and values as {\"length\", \"hex\", \"nul\", \"text\"}\n"
    "(their meaning as in dump --json).\n"
    "--ops writes instead the apply batch that turns A into B.\n"
    "--bytes also compares the files byte for byte and ends the output with\n"
    "\"bytes: identical\" or \"bytes: differ at offset N: in A, WHAT; in B, WHAT\", WHAT\n"
    "naming what that offset holds in each file (a header field, a field of a record, a\n"
    "name, a value, free space, ...); with --json a \"bytes\" member says the same.\n"
    "\n" PRFTOOL_FLEET_NOTE
    "\n"
    "--app NAME (repeatable) keeps the changes of those applications only; --no-delete drops\n"
    "every application and key only A has, so that --ops gives a batch that only adds and\n"
    "changes. The exit status is that of what is left. After the lines, the text form\n"
    "shows the program list's changes decoded, groups and programs matched by title:\n"
    "\"+ group \"T\"\", \"- program \"G\" / \"T\"\", \"+ program \"G\" / \"T\": \"PROGRAM\"\",\n"
    "\"~ program \"G\" / \"T\": FIELD OLD -> NEW\" (--ops keeps the raw records); --json\n"
    "holds them as \"programs\": [{\"change\": \"add-group\" | \"remove-group\" |\n"
    "\"add-program\" | \"remove-program\" | \"change-program\", \"group\", \"title\",\n"
    "\"program\", \"field\", \"old\", \"new\"}].\n"
    "\n"
    "Exit status: 0 equal (with --bytes: and byte-identical); 1 different; 2 a bad command\n"
    "line, A or B missing, unreadable or damaged, or (--ops) a change that no edit can\n"
    "make.\n";

// The escapes are what makes one line a name hold: a name made of a, a line feed and b prints as
// a\nb. With -0 the same name is written raw, and the NUL after it marks its end, so a name with a
// NUL inside could not be told from two names and is left out. The parser looks options up before
// it takes a word as positional, so an application that is itself called "-0" has to be given
// after "--".
const char kListHelp[] =
    "usage: prftool list FILE [APP] [-0]\n"
    "\n"
    "Print the names of FILE's applications, or of the keys of application APP, one a\n"
    "line in chain order, each name once. Names are C-escaped as in an apply batch\n"
    "(\\\\ \\t \\n \\r \\xHH), so every name stays on one line. APP is taken literally.\n"
    "-0 writes each name as stored followed by a NUL instead (for xargs -0); a name that\n"
    "holds a NUL itself, which the engine can never address, is left out and named on\n"
    "standard error.\n"
    "\n"
    "Exit status: 0 printed; 1 no application APP, or (-0) a name left out; 2 a bad\n"
    "command line, or FILE missing, unreadable or damaged.\n";

// The hex members rule because JSON text cannot carry arbitrary bytes; the readable ones serve as
// a check. A key with hex 616200 must, where the members are present, say length 3, nul true and
// text "ab". Loading adds and overwrites but does not delete, so FILE matches the dumped profile
// just when it held nothing else before. dump can print a document that load refuses, for instance
// one with a name repeated in its chain. The copy note is used without the fleet note, as there is
// no form for several files.
const char kLoadHelp[] =
    "usage: prftool load FILE [JSON]\n"
    "       prftool load FILE [JSON] [--dry-run] [--backup[=SUFFIX]] [--no-create]\n"
    "\n"
    "Read a document written by dump --json from the file JSON, or from standard input\n"
    "when JSON is absent or \"-\", and store every key it holds into FILE (created when\n"
    "missing) through the profile engine, in the document's order, as one atomic unit:\n"
    "all of it or nothing. Keys of FILE the document does not name stay as they are.\n"
    "The bytes come from nameHex and hex; name, length, nul and text, where present,\n"
    "must agree with them. The document is read and checked whole first: JSON that does\n"
    "not parse (reported with its line and column), a document of another form, or\n"
    "content the engine cannot store (a name repeated in its chain, a name or value\n"
    "beyond the limits, an application without keys) writes nothing.\n"
    "\n" PRFTOOL_COPY_NOTE
    "\n"
    "Exit status: 0 stored; 1 the engine failed the write (nothing of it is in FILE); 2 a\n"
    "bad command line or document, JSON unreadable, or FILE cannot be opened or is\n"
    "damaged.\n";

// The statuses rank the outcome instead of following the usual split: 1 is a script with warnings,
// and 2 covers an error in the script as well as a scratch run that could not be made, so the
// lines have to tell these two apart. With 25 warnings of one kind, 20 are shown, followed by "5
// more warnings (KIND) not shown". A run on an existing profile may report less than lint does,
// because programs already in their group are skipped there.
const char kLintHelp[] =
    "usage: prftool lint SCRIPT [--update]\n"
    "\n"
    "Print every error and warning PROFGEN gives for the RC script SCRIPT (with --update:\n"
    "the update script SCRIPT), one a line, and touch no profile. The script is read by\n"
    "PROFGEN's own reader: PROFGEN's driver runs, in this process, over a new profile in a\n"
    "private temporary directory that is removed afterwards, with the version check off;\n"
    "so what lint says is what PROFGEN says for the script on a new profile (on an existing\n"
    "one a program already in its group is skipped without a look at its fields).\n"
    "Lines:\n"
    "  SCRIPT:LINE:COLUMN: warning: TEXT\n"
    "  SCRIPT:LINE:COLUMN: error: TEXT     the error that ends PROFGEN's run\n"
    "  SCRIPT: error: TEXT                 one without a place (the script is missing,\n"
    "                                      empty, or lacks its start keyword)\n"
    "  N more warnings (KIND) not shown    past PROFGEN's 20 of a kind\n"
    "\n"
    "Exit status: 0 clean; 1 warnings only; 2 an error, a bad command line, or the\n"
    "scratch run could not be made.\n";

// RunHelp prints a help text for "help --help" too, so the word after help is not always a
// subcommand. More than one word is refused by UsageError, with the same status as an unknown
// name. "prftool help" writes the overview to standard output with status 0, while prftool without
// arguments writes it to standard error with status 2.
const char kHelpHelp[] =
    "usage: prftool help [SUBCOMMAND]\n"
    "\n"
    "Print the overview, or the help of one subcommand.\n"
    "\n"
    "Exit status: 0 printed; 2 no such subcommand.\n";

// The side files replace the extension, but the backup suffix is appended: user.ini uses user.!!!
// and user.@@@ on the way and leaves user.ini.bak when --backup is given. The original under
// ".@@@" lasts just until the swap, so --backup is the way to keep it. In the sample summary 995,
// 4 and 1 make 1000 files; a second run would find 999 already classic, and the one failure keeps
// the status at 1. --dry-run gets its own words here because it prints outcome lines, not the diff
// that the shared note describes.
const char kConvertHelp[] =
    "usage: prftool convert FILE...|-r DIR [--name GLOB] [--jobs N] [--dry-run] [--json]\n"
    "       prftool convert FILE...|-r DIR [--backup[=SUFFIX]]\n"
    "\n"
    "Convert each profile FILE from the newer record-tagged format to the classic format\n"
    "in place, as prfdown does (the same bytes, the same side files: the converted copy\n"
    "under FILE's name with \".!!!\" for its extension, the original under \".@@@\" until\n"
    "the swap is done). One line a file: \"FILE: converted\", \"FILE: already classic\" (a\n"
    "sound classic profile: nothing to do, counted as done, so a second run over the same\n"
    "files changes nothing) or \"FILE: failed: REASON\" (a damaged file or one that is no\n"
    "profile), then the summary (\"995 converted, 4 already classic, 1 failed\").\n"
    "--dry-run converts copies in a scratch directory: the lines and the summary are those\n"
    "of the real run, nothing is written beside FILE. --backup[=SUFFIX] keeps each file\n"
    "in the newer format as it was under FILE+SUFFIX (\".bak\"), written and synced\n"
    "before the conversion replaces it; an already classic file is left alone.\n"
    "\n" PRFTOOL_FLEET_NOTE
    "\n"
    "Exit status: 0 every file converted or already classic; 1 some file failed; 2 a bad\n"
    "command line or a DIR that cannot be read.\n";

const char kLiftHelp[] =
    "usage: prftool lift PREVIOUS NEW CLIENTDIR... [--jobs N] [--dry-run] [--json]\n"
    "\n"
    "Move each client's two stored copies (CLIENTDIR/ZEL/ZELINI.20 and ZELSYINI.20) to a\n"
    "new boot drive: for each CLIENTDIR, prflift PREVIOUS NEW CLIENTDIR (the one beside\n"
    "prftool, else on PATH). PREVIOUS and NEW are drive letters A-Z or a-z (C, C: or C:\\),\n"
    "checked once before any client is touched. One line a client: \"CLIENTDIR: moved\",\n"
    "\"CLIENTDIR: unchanged\" (nothing referred to PREVIOUS: a second run) or\n"
    "\"CLIENTDIR: failed: REASON\" (prflift's line; a client with a copy missing is left\n"
    "untouched), then the summary. --dry-run moves copies in a scratch directory and prints\n"
    "the diff of each copy; --json and --jobs as for the fleet forms of the other\n"
    "subcommands.\n"
    "\n"
    "Exit status: 0 every client moved or unchanged; 1 some client failed; 2 a bad command\n"
    "line.\n";

// With values written as base/ours/theirs: 1/1/2 takes 2, 1/3/1 keeps 3, 1/2/2 is the same change
// on both sides and no conflict, and 1/3/2 is a conflict that keeps 3. If OURS deleted a key that
// THEIRS changed, the key stays deleted and the line shows "(none)" for ours. Conflicts do not
// stop the write, so status 1 comes with a finished result. A program's record is compared as one
// value, so changes by both sides to different fields of the same program still conflict.
const char kMergeHelp[] =
    "usage: prftool merge BASE OURS THEIRS -o OUT [--dry-run]\n"
    "       prftool merge BASE OURS THEIRS --in-place [--dry-run]\n"
    "\n"
    "Take the changes from BASE to THEIRS (an image's old and new profile) into OURS (a\n"
    "client's, with its own changes): a key OURS left as BASE has it gets THEIRS's value\n"
    "(or goes, when THEIRS deleted it), a key OURS changed keeps OURS's value, and a key\n"
    "both changed differently, or one deleted and the other changed, is a conflict: OURS's\n"
    "value is kept and one line names it,\n"
    "  conflict [APP] KEY: ours VALUE, theirs VALUE, base VALUE\n"
    "(\"(none)\" where a side has no such key). Keys are matched by application and key\n"
    "name; the program list's records are keys like any other. -o OUT writes OURS with the\n"
    "changes to the new file OUT; --in-place edits OURS; either is one atomic unit.\n"
    "--dry-run writes nothing and prints the edits OURS would get as diff lines. A last\n"
    "line counts the changes taken and the conflicts.\n"
    "\n"
    "Exit status: 0 merged without conflicts; 1 merged with conflicts (listed); 2 a bad\n"
    "command line, a profile that cannot be read, OUT existing, or an edit that failed.\n";
