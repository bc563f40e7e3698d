/* Times commands from their start to their end without a shell in between: each round runs
   every command once (posix_spawnp, standard output to /dev/null, waitpid), the order
   rotating from round to round, and prints each command's median in microseconds, one line
   per command in the order given. A shell's own fork and exec around each run (about a
   millisecond) would otherwise be a part of every figure, and press every ratio towards 1.

     spawn_rounds ROUNDS 'COMMAND ARG...' ...      (arguments split at spaces) */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static int Compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int rounds = atoi(argv[1]), n = argc - 2;
  if (rounds <= 0) return 2;
  double* times = malloc(sizeof(double) * (size_t)rounds * (size_t)n);
  char*** args = malloc(sizeof(char**) * (size_t)n);
  if (times == NULL || args == NULL) return 3;
  for (int i = 0; i < n; ++i) {
    args[i] = calloc(strlen(argv[2 + i]) / 2 + 2, sizeof(char*));
    char* text = strdup(argv[2 + i]);
    if (args[i] == NULL || text == NULL) return 3;
    int k = 0;
    for (char* word = strtok(text, " "); word != NULL; word = strtok(NULL, " "))
      args[i][k++] = word;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (int r = 0; r < rounds; ++r) {
    for (int j = 0; j < n; ++j) {
      const int i = (r + j) % n;
      struct timespec t0, t1;
      pid_t pid;
      int status;
      clock_gettime(CLOCK_MONOTONIC, &t0);
      if (posix_spawnp(&pid, args[i][0], &actions, NULL, args[i], environ) != 0) return 2;
      waitpid(pid, &status, 0);
      clock_gettime(CLOCK_MONOTONIC, &t1);
      times[i * rounds + r] =
          (double)(t1.tv_sec - t0.tv_sec) * 1e6 + (double)(t1.tv_nsec - t0.tv_nsec) / 1e3;
    }
  }
  for (int i = 0; i < n; ++i) {
    qsort(times + i * rounds, (size_t)rounds, sizeof(double), Compare);
    printf("%.0f\n", times[i * rounds + rounds / 2]);
  }
  return 0;
}
