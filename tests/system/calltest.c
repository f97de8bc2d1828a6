/* A small library for the CALLAPI tests. */
#include <string.h>

int order3(int a, int b, int c) { return a * 100 + b * 10 + c; }
int increment(int* p) { return ++*p; }
int fill(unsigned char* buffer, int size, int byte) {
  memset(buffer, byte, (size_t)size);
  return size;
}
int minus_one(void) { return -1; }
int is_null(const void* p) { return p == 0; }
