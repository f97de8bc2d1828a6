/* A small library for the CALLAPI tests. */
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

int order3(int a, int b, int c) { return a * 100 + b * 10 + c; }
int increment(int* p) { return ++*p; }
int fill(unsigned char* buffer, int size, int byte) {
  memset(buffer, byte, (size_t)size);
  return size;
}
int minus_one(void) { return -1; }
int is_null(const void* p) { return p == 0; }

/* Functions that fault, each with one hardware signal; the sanitizers must
   not catch the fault first. */
#define RAW __attribute__((no_sanitize("address", "undefined"), noinline))

RAW int divide(int a, int b) { return a / b; } /* SIGFPE when b is 0 */

RAW int illegal(void) { __builtin_trap(); } /* SIGILL */

/* A read past the end of a mapped empty file: SIGBUS. */
RAW int past_mapped_end(void) {
  char path[] = "/tmp/calltest-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return -1;
  unlink(path);
  volatile char* p = mmap(0, 4096, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  return p == MAP_FAILED ? -1 : p[0];
}
