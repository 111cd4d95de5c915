/* The floor of a whole run of vrl: a program that reads what the plain vrl
 * reads (vrl.dat in the current directory, the answer on standard input)
 * and writes the very bytes vrl writes (the report vrl.out, the console on
 * standard output), and computes nothing. What vrl takes beyond it is the
 * cost of its own work.
 *
 * bench/whole_run.py compiles it with the bytes of one vrl run in a header
 * of its own, floor_bytes.h, which defines
 *   static const unsigned char kReport[], kConsole[];
 *   static const size_t kReportSize, kConsoleSize;
 * Any failure is one line on standard error and exit status 1. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "floor_bytes.h"

static void fail(const char* what) {
  fprintf(stderr, "floor: %s: %s\n", what, strerror(errno));
  exit(1);
}

/* Reads fd to its end, as vrl reads its description and its console. */
static void read_all(int fd, const char* what) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) return;
    if (got < 0 && errno != EINTR) fail(what);
  }
}

static void write_all(int fd, const unsigned char* bytes, size_t size, const char* what) {
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(what);
    }
    bytes += put;
    size -= (size_t)put;
  }
}

int main(void) {
  const int dat = open("vrl.dat", O_RDONLY);
  if (dat < 0) fail("vrl.dat");
  read_all(dat, "vrl.dat");
  close(dat);
  read_all(0, "standard input");

  const int report = open("vrl.out", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (report < 0) fail("vrl.out");
  write_all(report, kReport, kReportSize, "vrl.out");
  if (close(report) != 0) fail("vrl.out");
  write_all(1, kConsole, kConsoleSize, "standard output");
  return 0;
}
