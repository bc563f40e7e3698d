// prftool dump FILE [APP [KEY]] [--json]: every application and key of FILE, or the first
// application (and key) of a name, as text or one JSON document (dump_format.h).
//
// dump walks the chains twice: once to check every link and name (profile_walk.h), so that
// a damaged file gives its error and no output at all, then to write each record as it is
// reached, in pieces, without building the contents first. It reads FILE as
// read_source.h says and never writes it.
#include <ostream>

#include "access/text_escape.h"
#include "prftool/commands/commands.h"
#include "prftool/commands/read_source.h"
#include "prftool/commands/typed_args.h"
#include "prftool/read_contents.h"
#include "prftool/salvage_view.h"
#include "prftool/views/dump_format.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

// Why a file whose chains reach no application is no empty profile: the checker's first
// problem, or the bytes after the header that belong to nothing, with where to look; ""
// for an empty profile. Only such a file is read whole for this.
std::string EmptyWalkDamage(const std::string& path, const ReadSource& source) {
  FileBytes whole;
  if (source.windowed) {
    whole = ReadFileBytes(path.c_str());
    if (whole.error != HOST_OK) return whole.reason;
  }
  const std::string_view bytes =
      source.windowed ? std::string_view(whole.bytes) : SourceBytes(source);
  const CheckReport report =
      CheckProfileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!report.problems.empty()) {
    return "no application is reached, and " + report.problems.front().message + " (offset " +
           std::to_string(report.problems.front().offset) + "; prftool check says more)";
  }
  if (report.unownedBytes != 0) {
    return "no application is reached, yet " + std::to_string(report.unownedBytes) +
           " bytes after the header belong to nothing (prftool check says more)";
  }
  return {};
}

enum class AppState { kBefore, kInside, kAfter };

// One dump's output as the walk reaches each record.
struct DumpRun {
  const ToolIo& io;
  const ReadSource& source;
  bool narrow, oneKey, asJson;
  std::string_view wantApp, wantKey;
  AppState state = AppState::kInside;
  bool keyFound = false;
  std::string text;
  DumpJson json;
  std::string* pending = nullptr;
  uint16_t codePage = 0;  // --encoding: names and text values shown in this page

  void PutApp(std::string_view name) {
    if (asJson) {
      DumpJsonApp(&json, name);
    } else {
      AppendDumpTextApp(&text, name, codePage);
    }
  }
  void PutKey(std::string_view name, std::string_view value) {
    if (asJson) {
      DumpJsonKey(&json, name, value);
    } else {
      AppendDumpTextKey(&text, name, value, codePage);
    }
  }
  // What is printed goes out in pieces, except for a narrower dump, which may still turn
  // out to find nothing: that one goes out whole at the end, or not at all.
  void FlushSoon() {
    if (!narrow && pending->size() >= kOutputPiece) FlushSource(io, source, pending, false);
  }
  void App(std::string_view name) {
    if (!narrow) {
      PutApp(name);
      FlushSoon();
    } else if (state == AppState::kBefore && name == wantApp) {
      state = AppState::kInside;
      if (!oneKey) PutApp(name);
    } else if (state == AppState::kInside) {
      state = AppState::kAfter;
    }
  }
  void Key(std::string_view name, std::string_view value) {
    if (state != AppState::kInside) return;
    if (oneKey) {
      if (keyFound || name != wantKey) return;
      keyFound = true;
      PutApp(wantApp);
    }
    PutKey(name, value);
    FlushSoon();
  }
};

}  // namespace

namespace {

// dump --salvage: the contents repair would write into a new profile, in dump's forms, and
// on standard error one line counting them and what is lost. Nothing is written.
int RunSalvageDump(const CommandArgs& args, const ToolIo& io) {
  const std::string& path = args.positional[0];
  if (args.positional.size() > 1) {
    ReportError(io, "", "dump: --salvage takes FILE alone (see: prftool help dump)");
    return kExitTrouble;
  }
  const FileBytes file = ReadProfileInput(path, *io.in, JournalMode::kView);
  if (!UsableOrReport(file, InputName(path), io)) return kExitTrouble;
  const SalvageResult salvage = SalvageProfile(file.bytes);
  if (!salvage.readable) {
    ReportError(io, InputName(path),
                "not a profile: " + std::to_string(file.bytes.size()) +
                    " bytes, shorter than the 20-byte header");
    return kExitTrouble;
  }
  const SalvageView view = ViewSalvage(salvage);
  std::string out;
  if (args.json) {
    DumpJson dump;
    dump.codePage = args.codePage;
    BeginDumpJson(&dump);
    for (const ProfileApp& app : view.contents) {
      DumpJsonApp(&dump, app.name);
      for (const ProfileKey& key : app.keys) DumpJsonKey(&dump, key.name, key.value);
    }
    EndDumpJson(&dump);
    out = std::move(dump.w.out);
  } else {
    for (const ProfileApp& app : view.contents) {
      AppendDumpTextApp(&out, app.name, args.codePage);
      for (const ProfileKey& key : app.keys) {
        AppendDumpTextKey(&out, key.name, key.value, args.codePage);
      }
    }
  }
  Flush(io, &out, true);
  const auto counted = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  if (salvage.damaged || view.losses != 0) {
    ReportError(io, InputName(path),
                std::string("damaged; repair would recover ") +
                    counted(view.contents.size(), "application", "applications") + " and " +
                    counted(view.keys, "key", "keys") + " (shown), with " +
                    counted(view.losses, "loss", "losses") + " (prftool repair says which)");
  }
  return view.keys == 0 && view.losses != 0 ? kExitTrouble : kExitOk;
}

}  // namespace

int RunDump(const CommandArgs& args, const ToolIo& io) {
  if (args.salvage) return RunSalvageDump(args, io);
  const std::string& path = args.positional[0];
  // dump FILE APP [KEY]: only the first application of that name (and in it the first key
  // of that name), as the engine finds them, in the same form.
  const bool narrow = args.positional.size() > 1;
  const bool oneKey = args.positional.size() > 2;
  std::string wantApp, wantKey;
  if ((narrow &&
       !TypedBytes(args, io, "dump", "APP", args.positional[1], TypedKind::kName, &wantApp)) ||
      (oneKey &&
       !TypedBytes(args, io, "dump", "KEY", args.positional[2], TypedKind::kName, &wantKey))) {
    return kExitTrouble;
  }
  ReadSource source;
  if (!OpenSource(path, io, HostMapUse::kWhole, &source)) return kExitTrouble;
  bool anyApp = false;
  Status walk = WalkSource(
      &source,
      ProfileVisitor{&anyApp, [](void* any, std::string_view) { *static_cast<bool*>(any) = true; },
                     nullptr});
  if (!walk.ok() || SourceCutShort(source)) {
    ReportWalk(io, path, source, walk);
    return kExitTrouble;
  }
  // Chains that reach nothing in a file that holds more than an empty profile: the header
  // lost its link (a zeroed header, a file of zeros). An empty profile is no answer there.
  if (!anyApp) {
    const std::string damage = EmptyWalkDamage(path, source);
    if (SourceCutShort(source)) {
      ReportWalk(io, path, source, walk);
      return kExitTrouble;
    }
    if (!damage.empty()) {
      ReportError(io, InputName(path), "not a readable profile: " + damage);
      return kExitTrouble;
    }
  }
  DumpRun run{.io = io,
              .source = source,
              .narrow = narrow,
              .oneKey = oneKey,
              .asJson = args.json,
              .wantApp = wantApp,
              .wantKey = wantKey,
              .state = narrow ? AppState::kBefore : AppState::kInside,
              .keyFound = false,
              .text = {},
              .json = {},
              .pending = nullptr,
              .codePage = args.codePage};
  if (args.json) {
    run.json.codePage = args.codePage;
    BeginDumpJson(&run.json);
    run.pending = &run.json.w.out;
  } else {
    run.text.reserve(kOutputPiece + 4096);
    run.pending = &run.text;
  }
  ProfileVisitor visitor;
  visitor.context = &run;
  visitor.app = [](void* r, std::string_view name) { static_cast<DumpRun*>(r)->App(name); };
  visitor.key = [](void* r, std::string_view name, std::string_view value) {
    static_cast<DumpRun*>(r)->Key(name, value);
  };
  walk = WalkSource(&source, visitor);
  std::string* pending = run.pending;
  // The bytes were checked a moment ago; only a read can fail now, and some output is out.
  if (!walk.ok() || SourceCutShort(source)) {
    if (!narrow) FlushSource(io, source, pending, true);
    ReportWalk(io, path, source, walk);
    return kExitTrouble;
  }
  if (narrow && run.state == AppState::kBefore) {
    ReportError(io, InputName(path), "no application " + QuotedName(args, wantApp));
    return kExitFailed;
  }
  if (oneKey && !run.keyFound) {
    ReportError(
        io, InputName(path),
        "no key " + QuotedName(args, wantKey) + " in application " + QuotedName(args, wantApp));
    return kExitFailed;
  }
  if (args.json) EndDumpJson(&run.json);
  if (!FlushSource(io, source, pending, true)) {
    ReportWalk(io, path, source, walk);
    return kExitTrouble;
  }
  return kExitOk;
}

}  // namespace profkit
