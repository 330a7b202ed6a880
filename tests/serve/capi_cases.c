/* Runs cases through the plain C interface, as a C program: each line of the case file is
 *   KIND<TAB>LAYOUT<TAB>INPUT<TAB>OPTIONS<TAB>OUTPUT
 * with KIND remessa or retorno, OPTIONS "name=value" separated by ';' ("-" for none). The result
 * goes to OUTPUT; one line "LAYOUT CODE" per case goes to standard output, and the message of a
 * failed case to standard error. Every case runs twice in the process, on two handles each on its
 * own copy of the database (the imports draw sequence numbers), and both answers must be the same
 * bytes: nothing of one call may stay behind for the next.
 * Usage: capi_cases DATABASE DATABASE-COPY CASES */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cobranca/cobranca_c.h"

static char* read_all(const char* path, size_t* size) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  size_t cap = 1 << 16, n = 0, got;
  char* data = malloc(cap);
  while (data && (got = fread(data + n, 1, cap - n, f)) > 0) {
    n += got;
    if (n == cap) {
      cap *= 2;
      data = realloc(data, cap);
    }
  }
  fclose(f);
  *size = n;
  return data;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: capi_cases DATABASE DATABASE-COPY CASES\n");
    return 2;
  }
  cobranca_handle* handles[2] = {NULL, NULL};
  for (int i = 0; i < 2; ++i)
    if (cobranca_open(argv[1 + i], "company=1", &handles[i]) != COBRANCA_C_OK) {
      fprintf(stderr, "open: %s\n", cobranca_errmsg(handles[i]));
      return 1;
    }
  cobranca_handle* h = handles[0];
  FILE* cases = fopen(argv[3], "r");
  if (!cases) return 1;
  char line[8192];
  int status = 0;
  while (fgets(line, sizeof line, cases)) {
    line[strcspn(line, "\r\n")] = '\0';
    char* fields[5];
    char* rest = line;
    int n = 0;
    for (; n < 5 && rest; ++n) {
      fields[n] = rest;
      rest = strchr(rest, '\t');
      if (rest) *rest++ = '\0';
    }
    if (n != 5) continue;
    char* options = fields[3];
    if (strcmp(options, "-") == 0) options[0] = '\0';
    for (char* p = options; *p; ++p)
      if (*p == ';') *p = '\n';
    size_t in_size = 0;
    char* input = read_all(fields[2], &in_size);
    if (!input) {
      fprintf(stderr, "cannot read %s\n", fields[2]);
      return 1;
    }
    char* out[2] = {NULL, NULL};
    size_t out_size[2] = {0, 0};
    int rc[2];
    for (int run = 0; run < 2; ++run)
      rc[run] = strcmp(fields[0], "remessa") == 0
                    ? cobranca_remessa(handles[run], fields[1], input, in_size, options, &out[run], &out_size[run])
                    : cobranca_retorno(handles[run], fields[1], input, in_size, options, &out[run], &out_size[run]);
    if (rc[0] != rc[1] || out_size[0] != out_size[1] || (out[0] && memcmp(out[0], out[1], out_size[0]) != 0)) {
      fprintf(stderr, "%s %s: the second run answered otherwise\n", fields[0], fields[1]);
      status = 1;
    }
    if (rc[0] == COBRANCA_C_OK) {
      FILE* o = fopen(fields[4], "wb");
      if (!o || fwrite(out[0], 1, out_size[0], o) != out_size[0] || fclose(o) != 0) return 1;
    } else {
      fprintf(stderr, "%s %s: %s\n", fields[0], fields[1], cobranca_errmsg(h));
    }
    printf("%s %d\n", fields[1], rc[0]);
    cobranca_free(out[0]);
    cobranca_free(out[1]);
    free(input);
  }
  fclose(cases);
  cobranca_close(handles[0]);
  cobranca_close(handles[1]);
  return status;
}
