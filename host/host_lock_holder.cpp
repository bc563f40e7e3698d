/*
 * Turns the path into a device-and-inode id, then walks the numeric entries of /proc and searches
 * the lock lines of each process's open files for that id. The first match ends the walk and
 * supplies the name and process number for the message. A failed lookup gives an empty holder,
 * which only shortens the message.
 */
#include "host/host_lock_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace profkit {

namespace {

// The device and inode as a lock line of fdinfo writes them: "fe:00:10953928".
std::string LockId(const struct stat& st) {
  char text[64];
  // Major and minor are hex, the inode decimal: device 8:17 with inode 42 gives "08:11:42".
  std::snprintf(text, sizeof text, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return text;
}

bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

// True when one of the open files of the process pid holds a lock on id.
bool HoldsLock(const std::string& pid, const std::string& id) {
  const std::string dirName = "/proc/" + pid + "/fdinfo";
  DIR* dir = ::opendir(dirName.c_str());
  // The process may have ended since it was listed, or its files may be closed to this user;
  // either counts as no lock.
  if (dir == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    if (!IsNumber(entry->d_name)) continue;
    std::ifstream info(dirName + "/" + entry->d_name);
    for (std::string line; std::getline(info, line);) {
      // The spaces around id keep inode 42 from matching inside 420.
      if (line.rfind("lock:", 0) == 0 && line.find(" " + id + " ") != std::string::npos) {
        found = true;
        break;
      }
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string HostLockHolder(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return "";
  const std::string id = LockId(st);
  const std::string self = std::to_string(::getpid());
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return "";
  std::string holder;
  while (holder.empty()) {
    const dirent* entry = ::readdir(proc);
    if (entry == nullptr) break;
    if (!IsNumber(entry->d_name) || entry->d_name == self) continue;
    if (!HoldsLock(entry->d_name, id)) continue;
    // entry is still valid here, because HoldsLock reads a directory stream of its own.
    std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    holder = (name.empty() ? std::string("a program") : name) + ", process " + entry->d_name;
  }
  ::closedir(proc);
  return holder;
}

std::string HostInUseReason(const char* path) {
  const std::string holder = HostLockHolder(path);
  return "in use by another program" + (holder.empty() ? std::string() : " (" + holder + ")") +
         "; try again once it is done";
}

}  // namespace profkit
