// Runs one program and reports what it cost, for the whole-program benchmarks: the wall
// time from just before the program starts to just after it ends, its peak resident memory
// and its time in user mode. The program's own exit status is passed on; a failure to start
// it is 127.
//
//   bench_run PROGRAM [ARGS...]   prints "MICROSECONDS USER_MICROSECONDS MAXRSS_KIB" on
//                                 standard error
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_run PROGRAM [ARGS...]\n");
    return 64;
  }
  timespec t0{}, t1{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 127;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  long long us = (t1.tv_sec - t0.tv_sec) * 1000000LL + (t1.tv_nsec - t0.tv_nsec) / 1000;
  long long user = usage.ru_utime.tv_sec * 1000000LL + usage.ru_utime.tv_usec;
  std::fprintf(stderr, "%lld %lld %ld\n", us, user, usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
