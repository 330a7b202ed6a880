/* The plain C interface of cobranca, for hosts that cannot share the C++ runtime: C programs, and
 * Python, .NET, Java or PHP through their foreign-function interfaces.
 *
 * A handle holds one database session. Calls on one handle run one at a time (a handle may be
 * shared by threads; they wait for each other); handles of their own run in parallel.
 *
 *   cobranca_handle* h;
 *   int rc = cobranca_open("erp.db", "company=1", &h);     // "" or NULL: no database
 *   char* file; size_t size;
 *   rc = cobranca_remessa(h, "bradesco", json, json_size, "layout_index=1", &file, &size);
 *   if (rc == COBRANCA_C_OK) { ... file[0..size) ...; cobranca_free(file); }
 *   else fprintf(stderr, "%s\n", cobranca_errmsg(h));
 *   cobranca_close(h);
 *
 * Options are lines "name=value" (LF or CR LF).
 * Flags take true/false, 1/0, yes/no. An option the call does not know is refused.
 *   open      company=N (DEFAULT COMPANY, default 1), log_dir=FOLDER, wal=true (the embedded
 *             database in write-ahead-log mode, so that readers never wait for one another)
 *   remessa   layout_index=N, rows=csv (the request is CSV rows of qryRemessaCNAB400)
 *   retorno   bank=, account=, layout_index=, log_id=, file_name= (the name the importer checks;
 *             default RETORNO.RET for text), save=, yes=, tolerant=, format=json|csv
 *   validate  file_name= (shown in the answer)
 *   dump      retorno= (read as the layout's return file), file_name=
 *   explain   motives=, bank=
 * Results are library-allocated; give them back with cobranca_free. Texts are UTF-8; remittance
 * files are CP1252 bytes, as written to disk. */
#ifndef COBRANCA_COBRANCA_C_H
#define COBRANCA_COBRANCA_C_H

#include <stddef.h>

#if defined(_WIN32)
#define COBRANCA_C_API __declspec(dllexport)
#else
#define COBRANCA_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define COBRANCA_C_OK 0
#define COBRANCA_C_FAILED 1    /* a fault of the library, the system or the database */
#define COBRANCA_C_BAD_INPUT 2 /* a request, file or option that cannot be read */
#define COBRANCA_C_REFUSED 3   /* the layout refused with a warning or error box (title, text) */
#define COBRANCA_C_QUESTION 4  /* the layout asked a yes/no question and yes=true was not given */
#define COBRANCA_C_NOT_FOUND 5 /* unknown layout */

typedef struct cobranca_handle cobranca_handle;

/* Opens a handle on the database (a file, or a PostgreSQL connection URI); NULL or "" for none
 * (the layouts that read the database then fail). *out is set even on failure, so that its message
 * can be read: close it either way. */
COBRANCA_C_API int cobranca_open(const char* database, const char* options, cobranca_handle** out);
COBRANCA_C_API void cobranca_close(cobranca_handle* h);

/* The last call's message (empty after success), and for COBRANCA_C_REFUSED and
 * COBRANCA_C_QUESTION the box's title and text. Valid until the next call on the handle. */
COBRANCA_C_API const char* cobranca_errmsg(const cobranca_handle* h);
COBRANCA_C_API const char* cobranca_errtitle(const cobranca_handle* h);
COBRANCA_C_API const char* cobranca_errtext(const cobranca_handle* h);
/* The last call's summary line(s), as the command line prints them on standard error. */
COBRANCA_C_API const char* cobranca_summary(const cobranca_handle* h);
/* Records written (remessa) or lines read (retorno) by the last call. */
COBRANCA_C_API long long cobranca_count(const cobranca_handle* h);

/* Writes a remittance: the request as JSON text ({"layout_index": 1, "datasets": {...}}) or CSV
 * rows (rows=csv); *out receives the file's bytes. */
COBRANCA_C_API int cobranca_remessa(cobranca_handle* h, const char* layout, const char* request, size_t request_size,
                                    const char* options, char** out, size_t* out_size);
/* The same, from a request file to an output file. */
COBRANCA_C_API int cobranca_remessa_file(cobranca_handle* h, const char* layout, const char* request_path,
                                         const char* output_path, const char* options);

/* Imports a return file: *out receives the rows as JSON ({"rows": [...], "cancelled": [...],
 * "error_log": [...]}) or CSV (format=csv); save=true also stores them. */
COBRANCA_C_API int cobranca_retorno(cobranca_handle* h, const char* layout, const char* file, size_t file_size,
                                    const char* options, char** out, size_t* out_size);
/* The same, from a return file to an output file. */
COBRANCA_C_API int cobranca_retorno_file(cobranca_handle* h, const char* layout, const char* return_path,
                                         const char* output_path, const char* options);

/* Checks a remittance file against its layout: JSON {"valid": ..., "problems": [...]}. A file with
 * problems is still COBRANCA_C_OK. */
COBRANCA_C_API int cobranca_validate(cobranca_handle* h, const char* layout, const char* file, size_t file_size,
                                     const char* options, char** out, size_t* out_size);
/* Each record of a remittance or return file field by field, as JSON. */
COBRANCA_C_API int cobranca_dump(cobranca_handle* h, const char* layout, const char* file, size_t file_size,
                                 const char* options, char** out, size_t* out_size);
/* What a return occurrence and its motives mean, as JSON. */
COBRANCA_C_API int cobranca_explain(cobranca_handle* h, const char* layout, const char* occurrence, const char* options,
                                    char** out, size_t* out_size);
/* The layouts, as JSON [{"layout": ..., "institution": ..., "remessa": true, "retorno": false}]. */
COBRANCA_C_API int cobranca_layouts(cobranca_handle* h, char** out, size_t* out_size);
/* 0 when the handle's database answers a query (or the handle has none). */
COBRANCA_C_API int cobranca_ping(cobranca_handle* h);

/* Frees a result. NULL is ignored. */
COBRANCA_C_API void cobranca_free(void* p);
/* "cobranca 0.1.0" */
COBRANCA_C_API const char* cobranca_version(void);

#ifdef __cplusplus
}
#endif

#endif /* COBRANCA_COBRANCA_C_H */
