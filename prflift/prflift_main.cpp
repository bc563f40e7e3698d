/*
 * Hands the arguments to Prflift_Run, whose result becomes the exit status.
 */
#include "prflift/prflift.h"

int main(int argc, char** argv) {
  return Prflift_Run(argc, argv);
}
