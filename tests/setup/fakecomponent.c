/* A stand-in class library for the installer's tests: its entry points
   note each call in $QL_FAKE_COMPONENT_LOG and answer $QL_FAKE_COMPONENT_RC
   (0 when unset). */
#include <stdio.h>
#include <stdlib.h>

static void note(const char* what, const char* path) {
  const char* log = getenv("QL_FAKE_COMPONENT_LOG");
  FILE* f = log ? fopen(log, "a") : NULL;
  if (!f) return;
  fprintf(f, "%s %s\n", what, path);
  fclose(f);
}

int quillane_register_server(const char* path) {
  const char* rc = getenv("QL_FAKE_COMPONENT_RC");
  note("register", path);
  return rc ? atoi(rc) : 0;
}

int quillane_unregister_server(void) {
  note("unregister", "");
  return 0;
}
