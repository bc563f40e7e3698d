// Running one piece of work per item (a file, a client directory) for a fleet command, up to
// jobs of them at once, in child processes (one worker each, started once and handed item
// after item), so that no two items at work share the engine, a side file or a descriptor. What
// each item ended as comes back as data, in input order: the item's result is handed to done as
// soon as it and every item before it are finished, so that output built from it is whole lines in
// a stable order whatever the jobs.
//
// A worker that dies without a result (a signal) gives its item the outcome "failed" with a
// message saying why, and a new worker takes the items after it; the other items go on. While a run
// is longer than a second and progress is a terminal, one line on it shows files done, total, rate
// and time left, redrawn in place and cleared at the end.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace profkit {

struct FleetResult {
  std::string outcome;  // "converted", "sound", "failed", ...
  int status = 0;       // the one-file command's exit status
  std::string message;  // why, for anything but plain success; empty otherwise
  std::string text;     // what the one-file command printed, for the commands that read
  bool ok = true;       // the item ended as asked
};

// work runs in the child (it may write files, it must not write to the parent's streams);
// done runs in the parent. progressFd < 0: no progress line. sideKeys (empty, or one a
// item; an empty key is none): two items of one key never run at the same time, so that
// files whose side files have one name ("u.ini" and "u.dat" both give "u.!!!") take turns.
void RunFleetItems(size_t count, unsigned jobs, const std::function<FleetResult(size_t)>& work,
                   const std::function<void(size_t, const FleetResult&)>& done, int progressFd,
                   const std::vector<std::string>& sideKeys = {});

// The number of processors, at least 1.
unsigned DefaultFleetJobs();

}  // namespace profkit
