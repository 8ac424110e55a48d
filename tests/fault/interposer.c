/* A test-only interposer, loaded with LD_PRELOAD into the fault driver: it
 * counts the calls of the libc file, stdio and memory functions and of the
 * OpenSSL, libzip and zlib entry points that the library uses, and makes one
 * chosen call fail. Nothing happens until the driver arms it; then
 *
 *   FAULT_FUNCTION  the function whose call fails (empty: count only)
 *   FAULT_CALL      which call of it fails, counted from 1 since arming
 *   FAULT_ERRNO     the errno the failing call leaves (default EIO)
 *   FAULT_SHORT     1: a read or write call moves half the bytes instead
 *
 * Each may be a comma-separated list, one item per fault, for failures that
 * only matter together (a short write whose undoing fails too).
 *
 * are read. The libc, stdio and memory calls count from every caller, so a
 * failure inside OpenSSL or libzip is provoked too; the OpenSSL, libzip and
 * zlib entry points and the thread calls count only when the library itself
 * calls them. Each
 * failure is the function's documented failure: -1 or NULL or 0 with errno,
 * a stream's error indicator set, a close or fclose that releases the
 * descriptor and still reports the error. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <pthread.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <zip.h>
#include <zlib.h>

/* Every interposed function, with its family. */
#define FAULT_FUNCTIONS(X)                                                                   \
    X(open, "file") X(open64, "file") X(openat, "file") X(close, "file") X(read, "file")   \
    X(write, "file") X(pread, "file") X(pread64, "file") X(pwrite, "file")                 \
    X(lseek, "file") X(ftruncate, "file") X(fstat, "file") X(stat, "file")                 \
    X(lstat, "file") X(fsync, "file") X(fchmod, "file") X(fchown, "file")                  \
    X(futimens, "file") X(link, "file") X(linkat, "file") X(rename, "file")                \
    X(renameat2, "file") X(unlink, "file") X(mkdir, "file") X(mkostemp, "file")            \
    X(mkstemp, "file") X(opendir, "file") X(readdir, "file") X(closedir, "file")           \
    X(realpath, "file") X(readlink, "file") X(statfs, "file") X(statvfs, "file")           \
    X(uname, "file") X(gethostname, "file")                                                \
    X(fopen, "stdio") X(fopen64, "stdio") X(fdopen, "stdio") X(fread, "stdio")             \
    X(fwrite, "stdio") X(fclose, "stdio") X(fflush, "stdio") X(fgets, "stdio")             \
    X(fputs, "stdio") X(fseek, "stdio") X(fseeko, "stdio") X(ftell, "stdio")               \
    X(ftello, "stdio") X(vfprintf, "stdio") X(fprintf, "stdio")                            \
    X(malloc, "memory") X(calloc, "memory") X(realloc, "memory") X(strdup, "memory")       \
    X(OPENSSL_init_crypto, "openssl") X(BIO_new_file, "openssl") X(BIO_write, "openssl")   \
    X(PEM_read_bio_X509, "openssl") X(PEM_read_bio_PrivateKey, "openssl")                  \
    X(PKCS7_sign, "openssl") X(PKCS7_sign_add_signer, "openssl")                           \
    X(PKCS7_dataInit, "openssl") X(PKCS7_dataFinal, "openssl") X(i2d_PKCS7, "openssl")     \
    X(d2i_PKCS7, "openssl") X(d2i_X509, "openssl") X(X509_digest, "openssl")               \
    X(EVP_MD_CTX_new, "openssl") X(EVP_DigestInit_ex, "openssl")                           \
    X(EVP_DigestUpdate, "openssl") X(EVP_DigestFinal_ex, "openssl")                        \
    X(EVP_DigestVerifyInit, "openssl") X(EVP_DigestVerify, "openssl")                      \
    X(EVP_PKEY_CTX_new, "openssl") X(EVP_PKEY_verify_init, "openssl")                      \
    X(EVP_PKEY_verify, "openssl") X(EVP_Digest, "openssl") X(RAND_bytes, "openssl")        \
    X(zip_open, "zip") X(zip_open_from_source, "zip") X(zip_source_file, "zip")            \
    X(zip_source_file_create, "zip") X(zip_source_filep_create, "zip")                     \
    X(zip_source_buffer, "zip")                                                            \
    X(zip_source_buffer_create, "zip") X(zip_source_function, "zip")                       \
    X(zip_source_function_create, "zip") X(zip_file_add, "zip") X(zip_file_replace, "zip") \
    X(zip_set_file_compression, "zip") X(zip_file_set_encryption, "zip")                   \
    X(zip_file_set_mtime, "zip") X(zip_close, "zip") X(zip_fopen_index, "zip")             \
    X(zip_fopen_index_encrypted, "zip") X(zip_fread, "zip") X(zip_fclose, "zip")           \
    X(zip_stat_index, "zip") X(zip_get_num_entries, "zip") X(zip_get_name, "zip")          \
    X(zip_set_default_password, "zip") X(zip_set_archive_comment, "zip")                   \
    X(deflateInit2_, "zlib") X(deflate, "zlib") X(inflateInit2_, "zlib") X(inflate, "zlib")  \
    X(pthread_key_create, "thread") X(pthread_setspecific, "thread")                       \
    X(pthread_mutex_init, "thread") X(pthread_mutex_lock, "thread")

/* Stands in front of library functions of the same name: a wrapper asks fault_now, directly or
   through fault_from_library, whether this call is the one to break, then either returns a failure
   or forwards to the next definition, which resolve finds with dlsym and caches. The driver calls
   fault_arm first, then fault_add_range for further code ranges, runs its scenario, calls
   fault_disarm and reads the counters. One macro list generates the enum, the names and the
   families, so a single index serves the counters, the configured faults and the driver's queries.
   The memory functions have their own lookup and a small arena, because dlsym may allocate while
   they are still unresolved. */
enum {
#define FAULT_ENUM(name, family) F_##name,
    FAULT_FUNCTIONS(FAULT_ENUM)
#undef FAULT_ENUM
    F_COUNT
};

/* Built from the same list in the same order as the enum, so fault_names[F_read] is "read". The #
   operator keeps the spelling of the list even where a header defines that name as a macro. */
static const char *const fault_names[F_COUNT] = {
#define FAULT_NAME(name, family) #name,
    FAULT_FUNCTIONS(FAULT_NAME)
#undef FAULT_NAME
};
/* Parallel to fault_names. The family is only reported to the driver; which callers count is
   decided by each wrapper, by its choice between fault_now and fault_from_library. */
static const char *const fault_families[F_COUNT] = {
#define FAULT_FAMILY(name, family) family,
    FAULT_FUNCTIONS(FAULT_FAMILY)
#undef FAULT_FAMILY
};

/* Bounds the items read from the environment lists; a fifth item is ignored. */
enum { MAX_FAULTS = 4 };
/* One configured failure: fault_now compares function and call with the running count, and hands
   error and shortens to the wrapper through target_errno and target_short. */
struct fault {
    int function;
    /* Matched against a count that is incremented first, so 1 is the first call after arming and a
       value below 1 never matches. */
    long call;
    int error;
    int shortens;
};
/* Zero until fault_arm has finished, so calls made during program start pass through uncounted. */
static int armed;
/* Indexed by the enum and advanced only while armed. Calls that the wrapper filters out by caller
   are not in it. */
static long counts[F_COUNT];
/* Only the first fault_total entries are valid; later ones may hold data from an earlier arming. */
static struct fault faults[MAX_FAULTS];
static int fault_total;
/* Kept apart from errno because a wrapper that still makes the real call after the decision must
   restore the chosen value afterwards. */
static int target_errno = EIO; /* of the fault being injected */
static int target_short;
/* Follows only the first item of the lists, so a second fault that is never reached does not hide
   whether the main one happened. */
static int fired;
enum { MAX_RANGES = 4 };
/* Code address ranges, low included and high excluded, that decide whether a caller belongs to the
   library. Slot 0 comes from fault_arm, which leaves room for three more. */
static uintptr_t library_low[MAX_RANGES], library_high[MAX_RANGES];
static int library_ranges;

/* ---- what the driver calls (found with dlsym) ---------------------------- */

/* Starts counting from zero with the configuration of the environment; calls
 * of the third-party families count when they come from [low, high). */
/* Item i of a comma-separated list, into out; empty when absent. */
static void list_item(const char *list, int i, char *out, size_t size) {
    /* Set before anything else, so that an unset variable (a null list) or a missing item gives an
       empty string. */
    out[0] = '\0';
    /* Each round steps past one comma. For "write,ftruncate" and i = 1, strchr finds the comma and
       list moves on to "ftruncate"; for i = 2 there is no further comma, list becomes null and the
       loop ends. */
    for (; list && i > 0; i--) {
        list = strchr(list, ',');
        if (list) list++;
    }
    if (!list) return;
    size_t n = strcspn(list, ",");
    /* An item that does not fit is cut, leaving room for the terminator: with a 32-byte buffer at
       most 31 characters are kept. */
    if (n >= size) n = size - 1;
    memcpy(out, list, n);
    out[n] = '\0';
}

/* Resets counters, faults and ranges, then reads the lists item by item. With FAULT_FUNCTION
   "write,ftruncate", FAULT_CALL "2" and FAULT_ERRNO "28,5", the second write fails with errno 28,
   and the first ftruncate with errno 5, because its missing call number becomes 1. Each arming
   starts afresh, so ranges added earlier must be added again. */
void fault_arm(uintptr_t low, uintptr_t high) {
    memset(counts, 0, sizeof counts);
    fault_total = 0;
    fired = 0;
    const char *functions = getenv("FAULT_FUNCTION");
    for (int k = 0; k < MAX_FAULTS; k++) {
        char name[64], item[32];
        list_item(functions, k, name, sizeof name);
        int function = -1;
        for (int i = 0; i < F_COUNT; i++)
            if (strcmp(fault_names[i], name) == 0) function = i;
        /* An empty or unknown name matches no table entry and ends the list, so items after it are
           dropped: "write,,close" sets up only write. An empty variable leaves no fault at all,
           and calls are merely counted. */
        if (function < 0) break;
        struct fault *f = &faults[fault_total++];
        f->function = function;
        list_item(getenv("FAULT_CALL"), k, item, sizeof item);
        f->call = *item ? atol(item) : 1;
        list_item(getenv("FAULT_ERRNO"), k, item, sizeof item);
        /* Text that is not a number, zero and negative numbers all fall back to EIO, so an
           injected failure never leaves errno at 0. */
        f->error = *item && atoi(item) > 0 ? atoi(item) : EIO;
        list_item(getenv("FAULT_SHORT"), k, item, sizeof item);
        /* Only the exact text "1" asks for a short transfer. Wrappers that move no data ignore the
           flag and fail outright. */
        f->shortens = strcmp(item, "1") == 0;
    }
    library_low[0] = low;
    library_high[0] = high;
    /* Drops the ranges of an earlier arming, which is why fault_add_range has to come after this
       function. */
    library_ranges = 1;
    /* Comes last, when the fault table and the range are complete, since the wrappers start
       counting from here. */
    armed = 1;
}

/* Another range of the library's code (a library of its own that it calls):
 * the third-party entry points count from there too. */
void fault_add_range(uintptr_t low, uintptr_t high) {
    /* A range beyond the fourth is ignored without notice, and calls from it are then not counted. */
    if (library_ranges < MAX_RANGES) {
        library_low[library_ranges] = low;
        library_high[library_ranges] = high;
        library_ranges++;
    }
}

/* Stops counting and failing but keeps counts and fired, so the driver can read them without its
   own calls altering them. */
void fault_disarm(void) { armed = 0; }

/* Whether the first fault's call happened while armed. */
int fault_fired(void) { return fired; }

/* The driver can walk the indexes from 0 up to this value, excluded; the queries below answer NULL
   or 0 outside that range. */
int fault_function_count(void) { return F_COUNT; }
const char *fault_function_name(int i) { return i >= 0 && i < F_COUNT ? fault_names[i] : NULL; }
const char *fault_function_family(int i) { return i >= 0 && i < F_COUNT ? fault_families[i] : NULL; }
/* Counts since the last fault_arm, including the call that was made to fail. A counting run
   without faults thus tells how many values of FAULT_CALL are worth trying for a function. */
long fault_calls(int i) { return i >= 0 && i < F_COUNT ? counts[i] : 0; }

/* ---- the decision ------------------------------------------------------- */

/* Counts one call; 1 when it is the one to fail (errno is then set). */
static int fault_now(int function) {
    /* Leaves the counters and errno alone while disarmed, so the wrappers are then plain
       forwarders. */
    if (!armed) return 0;
    /* Counted before the comparison, and for calls that fail too. After the third write has
       failed, a retry is the fourth and goes through unless another item names it. */
    long n = ++counts[function];
    for (int k = 0; k < fault_total; k++) {
        /* Both must match exactly, so one item breaks one call. If two items name the same
           function and call, the earlier one decides. */
        if (faults[k].function != function || faults[k].call != n) continue;
        if (k == 0) fired = 1;
        /* Published for the wrapper that asked: it must use them before another matching call
           replaces them. */
        target_errno = faults[k].error;
        target_short = faults[k].shortens;
        errno = target_errno;
        return 1;
    }
    return 0;
}

/* Counts the call only if its return address lies in one of the library's ranges. OpenSSL or
   libzip calling the same function is therefore neither counted nor broken, and the call numbers
   depend only on the library's own calls. */
static int fault_from_library(int function, const void *caller) {
    uintptr_t at = (uintptr_t)caller;
    if (!armed) return 0;
    for (int i = 0; i < library_ranges; i++)
        if (at >= library_low[i] && at < library_high[i]) return fault_now(function);
    /* The first range that holds the address has already returned above, so overlapping ranges
       still count a call once. Reaching this line means a foreign caller. */
    return 0;
}

/* A failing read or write: half of the bytes when FAULT_SHORT asks, else none. */
static int fault_shortens(size_t n) { return target_short && n > 1; }

#define REAL(name) static __typeof__(name) *real_##name
static void *resolve(void **slot, const char *name) {
    /* RTLD_NEXT searches the objects after this one, so it finds the real function and not the
       wrapper itself, which would call itself without end. The result is kept in the slot for
       later calls. */
    if (!*slot) *slot = dlsym(RTLD_NEXT, name);
    return *slot;
}
#define RESOLVE(name) ((__typeof__(name) *)resolve((void **)&real_##name, #name))

static void set_stream_error(FILE *stream) {
    /* Sets the flag that ferror tests, directly in the C library's stream structure, because there
       is no public call to set it. The null test matters for fflush(NULL), which means all output
       streams. */
    if (stream) stream->_flags |= _IO_ERR_SEEN;
}

/* ---- memory ------------------------------------------------------------- */

/* dlsym may allocate before malloc itself is resolved: a small arena serves
 * those calls and is never released. */
static char bootstrap_arena[16384];
static size_t bootstrap_used;
/* Set while dlsym runs, so that an allocation made by dlsym does not start the lookup again and
   recurse. */
static int resolving_memory;

static void *bootstrap_alloc(size_t n) {
    /* Rounds up to a multiple of 16, so each block starts at a multiple of 16 from the start of
       the arena: 20 becomes 35 and then 32. */
    n = (n + 15) & ~(size_t)15;
    if (bootstrap_used + n > sizeof bootstrap_arena) return NULL;
    void *p = bootstrap_arena + bootstrap_used;
    /* The offset only grows and no block is handed out twice, which keeps every new block zeroed;
       calloc relies on that. */
    bootstrap_used += n;
    return p;
}
/* Recognises arena blocks by address alone. Such a pointer must never reach the real free or
   realloc, which did not allocate it. */
static int from_arena(const void *p) {
    return (const char *)p >= bootstrap_arena && (const char *)p < bootstrap_arena + sizeof bootstrap_arena;
}

REAL(malloc);
REAL(calloc);
REAL(realloc);
REAL(free);
REAL(strdup);

static void resolve_memory(void) {
    /* Returns at once when the lookup is finished or in progress. In the second case the caller
       finds its real pointer still null and turns to the arena. */
    if (real_malloc || resolving_memory) return;
    resolving_memory = 1;
    /* calloc comes first, so that zeroed allocations made during the lookups that follow already
       go to the real function. Until real_malloc is set, a plain malloc is served from the arena. */
    real_calloc = (__typeof__(calloc) *)dlsym(RTLD_NEXT, "calloc");
    real_malloc = (__typeof__(malloc) *)dlsym(RTLD_NEXT, "malloc");
    real_realloc = (__typeof__(realloc) *)dlsym(RTLD_NEXT, "realloc");
    real_free = (__typeof__(free) *)dlsym(RTLD_NEXT, "free");
    resolving_memory = 0;
}

/* Arena requests return before fault_now and are not counted. An injected failure leaves the
   configured errno, which is EIO and not ENOMEM unless FAULT_ERRNO asks for it. */
void *malloc(size_t n) {
    resolve_memory();
    if (!real_malloc) return bootstrap_alloc(n);
    if (fault_now(F_malloc)) return NULL;
    return real_malloc(n);
}

void *calloc(size_t n, size_t size) {
    resolve_memory();
    if (!real_calloc) return bootstrap_alloc(n * size); /* the arena is zero */
    if (fault_now(F_calloc)) return NULL;
    return real_calloc(n, size);
}

/* A null pointer is not in the arena, so it goes to the real realloc, which then allocates. */
void *realloc(void *p, size_t n) {
    resolve_memory();
    if (from_arena(p)) {
        /* A block of the arena moves to the heap through the malloc wrapper, so this counts as,
           and may fail as, a call of malloc and not of realloc. The old block stays in the arena. */
        void *q = malloc(n);
        if (q) memcpy(q, p, n);
        return q;
    }
    /* The real function is not called, so the old block stays valid and still belongs to the
       caller, as the standard requires of a failed realloc. */
    if (fault_now(F_realloc)) return NULL;
    return real_realloc(p, n);
}

/* Never counted or failed, as free has no way to report an error. Arena blocks are ignored,
   because the real free would treat them as corrupt pointers. */
void free(void *p) {
    if (!p || from_arena(p)) return;
    resolve_memory();
    /* Still null if a block is released while the lookup is running; the block is then simply
       kept. */
    if (real_free) real_free(p);
}

char *strdup(const char *s) {
    if (fault_now(F_strdup)) return NULL;
    return RESOLVE(strdup)(s);
}

/* ---- descriptors and paths ---------------------------------------------- */

#define FAIL_INT(name, ...)                  \
    if (fault_now(F_##name)) return -1;      \
    return RESOLVE(name)(__VA_ARGS__)

/* The mode that an open passes only when it may create a file. */
#define TAKE_MODE(flags, mode)                   \
    mode_t mode = 0;                             \
    if ((flags) & (O_CREAT | O_TMPFILE)) {       \
        va_list ap;                              \
        va_start(ap, flags);                     \
        mode = (mode_t)va_arg(ap, int);          \
        va_end(ap);                              \
    }

REAL(open);
REAL(open64);
REAL(openat);
/* The variadic mode is read only when the flags say that it was passed, and is 0 otherwise. open,
   open64 and openat have separate counters, so a fault must name the one that the caller was built
   to use. */
int open(const char *path, int flags, ...) {
    TAKE_MODE(flags, mode);
    FAIL_INT(open, path, flags, mode);
}
int open64(const char *path, int flags, ...) {
    TAKE_MODE(flags, mode);
    FAIL_INT(open64, path, flags, mode);
}
int openat(int dir, const char *path, int flags, ...) {
    TAKE_MODE(flags, mode);
    FAIL_INT(openat, dir, path, flags, mode);
}

/* A close that releases what it closes, as Linux does, and still reports
 * the error. */
#define RELEASE_THEN_FAIL(name, failure, ...)     \
    int failing = fault_now(F_##name);            \
    int r = RESOLVE(name)(__VA_ARGS__);           \
    if (failing) {                                \
        errno = target_errno;                     \
        return failure;                           \
    }                                             \
    return r

REAL(close);
/* The real close runs even for the failing call, so the descriptor is gone when -1 is returned,
   and a caller that closes it again would hit a closed or reused number. errno is set after the
   real call, which may have changed it. */
int close(int fd) { RELEASE_THEN_FAIL(close, -1, fd); }

REAL(read);
REAL(write);
REAL(pread);
REAL(pread64);
REAL(pwrite);
/* A read or write that fails, or moves half of its bytes. */
#define FAIL_OR_SHORTEN(name, fd, buffer, n, ...)                              \
    if (fault_now(F_##name)) {                                                 \
        if (!fault_shortens(n)) return -1;                                     \
        return RESOLVE(name)(fd, buffer, (n) / 2, ##__VA_ARGS__);              \
    }                                                                          \
    return RESOLVE(name)(fd, buffer, n, ##__VA_ARGS__)

/* A failing read of 10 bytes returns -1, or with FAULT_SHORT really reads 5 and returns what the
   real read reports. The rest stays unread, so a caller that loops gets it with its next call. */
ssize_t read(int fd, void *buffer, size_t n) { FAIL_OR_SHORTEN(read, fd, buffer, n); }
/* With FAULT_SHORT the first half really reaches the file. Paired with a second fault, for
   instance on ftruncate, this tests a partial write that cannot be rolled back either. */
ssize_t write(int fd, const void *buffer, size_t n) { FAIL_OR_SHORTEN(write, fd, buffer, n); }
/* Halves only the length and passes the offset on unchanged, so a short call covers the start of
   the requested range. */
ssize_t pread(int fd, void *buffer, size_t n, off_t offset) { FAIL_OR_SHORTEN(pread, fd, buffer, n, offset); }
ssize_t pread64(int fd, void *buffer, size_t n, off64_t offset) {
    FAIL_OR_SHORTEN(pread64, fd, buffer, n, offset);
}
ssize_t pwrite(int fd, const void *buffer, size_t n, off_t offset) {
    FAIL_OR_SHORTEN(pwrite, fd, buffer, n, offset);
}

REAL(lseek);
/* Here and in the other FAIL_INT wrappers a failing call never reaches the real function: files,
   names and output buffers stay as they were. The -1 converts to the return type, so the same
   macro serves off_t, ssize_t and long. */
off_t lseek(int fd, off_t offset, int whence) { FAIL_INT(lseek, fd, offset, whence); }
REAL(ftruncate);
int ftruncate(int fd, off_t length) { FAIL_INT(ftruncate, fd, length); }
REAL(fstat);
int fstat(int fd, struct stat *st) { FAIL_INT(fstat, fd, st); }
REAL(stat);
int stat(const char *path, struct stat *st) { FAIL_INT(stat, path, st); }
REAL(lstat);
int lstat(const char *path, struct stat *st) { FAIL_INT(lstat, path, st); }
REAL(fsync);
int fsync(int fd) { FAIL_INT(fsync, fd); }
REAL(fchmod);
int fchmod(int fd, mode_t mode) { FAIL_INT(fchmod, fd, mode); }
REAL(fchown);
int fchown(int fd, uid_t uid, gid_t gid) { FAIL_INT(fchown, fd, uid, gid); }
REAL(futimens);
int futimens(int fd, const struct timespec times[2]) { FAIL_INT(futimens, fd, times); }
REAL(link);
int link(const char *from, const char *to) { FAIL_INT(link, from, to); }
REAL(linkat);
int linkat(int fromdir, const char *from, int todir, const char *to, int flags) {
    FAIL_INT(linkat, fromdir, from, todir, to, flags);
}
REAL(rename);
int rename(const char *from, const char *to) { FAIL_INT(rename, from, to); }
REAL(renameat2);
int renameat2(int fromdir, const char *from, int todir, const char *to, unsigned int flags) {
    FAIL_INT(renameat2, fromdir, from, todir, to, flags);
}
REAL(unlink);
int unlink(const char *path) { FAIL_INT(unlink, path); }
REAL(mkdir);
int mkdir(const char *path, mode_t mode) { FAIL_INT(mkdir, path, mode); }
REAL(mkostemp);
/* On an injected failure no file is created and the template keeps its placeholder characters. */
int mkostemp(char *name, int flags) { FAIL_INT(mkostemp, name, flags); }
REAL(mkstemp);
int mkstemp(char *name) { FAIL_INT(mkstemp, name); }
REAL(readlink);
ssize_t readlink(const char *path, char *buffer, size_t n) { FAIL_INT(readlink, path, buffer, n); }
REAL(statfs);
int statfs(const char *path, struct statfs *st) { FAIL_INT(statfs, path, st); }
REAL(statvfs);
int statvfs(const char *path, struct statvfs *st) { FAIL_INT(statvfs, path, st); }

REAL(uname);
int uname(struct utsname *u) { FAIL_INT(uname, u); }
REAL(gethostname);
int gethostname(char *name, size_t n) { FAIL_INT(gethostname, name, n); }

REAL(opendir);
DIR *opendir(const char *path) {
    if (fault_now(F_opendir)) return NULL;
    return RESOLVE(opendir)(path);
}
REAL(readdir);
/* NULL also means the end of the directory, so a caller can tell this failure only by clearing
   errno before the call and checking it afterwards. */
struct dirent *readdir(DIR *dir) {
    if (fault_now(F_readdir)) return NULL;
    return RESOLVE(readdir)(dir);
}
REAL(closedir);
/* Like close: the directory stream is released even when -1 is returned, so it must not be used or
   closed again. */
int closedir(DIR *dir) { RELEASE_THEN_FAIL(closedir, -1, dir); }
REAL(realpath);
char *realpath(const char *path, char *resolved) {
    if (fault_now(F_realpath)) return NULL;
    return RESOLVE(realpath)(path, resolved);
}

/* ---- streams ------------------------------------------------------------ */

REAL(fopen);
FILE *fopen(const char *path, const char *mode) {
    if (fault_now(F_fopen)) return NULL;
    return RESOLVE(fopen)(path, mode);
}
REAL(fopen64);
FILE *fopen64(const char *path, const char *mode) {
    if (fault_now(F_fopen64)) return NULL;
    return RESOLVE(fopen64)(path, mode);
}
REAL(fdopen);
/* When this fails, the descriptor stays open and still belongs to the caller, who has to close it. */
FILE *fdopen(int fd, const char *mode) {
    if (fault_now(F_fdopen)) return NULL;
    return RESOLVE(fdopen)(fd, mode);
}
/* A stream read or write that fails, or moves half of its items; either way
 * the stream's error indicator is set, as after a failed call of the system. */
#define STREAM_FAIL_OR_SHORTEN(name, buffer, size, n, stream)                               \
    if (fault_now(F_##name)) {                                                              \
        int error = errno;                                                                  \
        size_t done = fault_shortens(n) ? RESOLVE(name)(buffer, size, (n) / 2, stream) : 0; \
        set_stream_error(stream);                                                           \
        errno = error;                                                                      \
        return done;                                                                        \
    }                                                                                       \
    return RESOLVE(name)(buffer, size, n, stream)

REAL(fread);
/* The count is in items, not bytes. With FAULT_SHORT, 10 items of 4 bytes give 5 items, but one
   item of 4096 bytes cannot be halved and gives 0. errno is saved first, because the real call for
   the half may change it. */
size_t fread(void *buffer, size_t size, size_t n, FILE *stream) {
    STREAM_FAIL_OR_SHORTEN(fread, buffer, size, n, stream);
}
REAL(fwrite);
size_t fwrite(const void *buffer, size_t size, size_t n, FILE *stream) {
    STREAM_FAIL_OR_SHORTEN(fwrite, buffer, size, n, stream);
}
REAL(fclose);
/* The real fclose flushes and frees the stream before EOF is returned, so the stream must not be
   touched again, not even to ask for its error. */
int fclose(FILE *stream) { RELEASE_THEN_FAIL(fclose, EOF, stream); }
REAL(fflush);
/* The real flush is skipped, so the data stays buffered and a later flush or close may still write
   it. The caller has to act on the EOF or the error indicator. */
int fflush(FILE *stream) {
    if (fault_now(F_fflush)) {
        set_stream_error(stream);
        return EOF;
    }
    return RESOLVE(fflush)(stream);
}
REAL(fgets);
char *fgets(char *buffer, int n, FILE *stream) {
    if (fault_now(F_fgets)) {
        set_stream_error(stream);
        return NULL;
    }
    return RESOLVE(fgets)(buffer, n, stream);
}
REAL(fputs);
int fputs(const char *text, FILE *stream) {
    if (fault_now(F_fputs)) {
        set_stream_error(stream);
        return EOF;
    }
    return RESOLVE(fputs)(text, stream);
}
REAL(fseek);
/* Unlike the transfers, the positioning calls leave the error indicator alone: the failure shows
   only in the result and errno. */
int fseek(FILE *stream, long offset, int whence) { FAIL_INT(fseek, stream, offset, whence); }
REAL(fseeko);
int fseeko(FILE *stream, off_t offset, int whence) { FAIL_INT(fseeko, stream, offset, whence); }
REAL(ftell);
long ftell(FILE *stream) { FAIL_INT(ftell, stream); }
REAL(ftello);
off_t ftello(FILE *stream) { FAIL_INT(ftello, stream); }
REAL(vfprintf);
int vfprintf(FILE *stream, const char *format, va_list ap) {
    if (fault_now(F_vfprintf)) {
        set_stream_error(stream);
        return -1;
    }
    return RESOLVE(vfprintf)(stream, format, ap);
}
/* Forwards to the real vfprintf, since a variadic argument list can only be passed on as a
   va_list. That bypasses the vfprintf wrapper, so the call counts once, as fprintf. */
int fprintf(FILE *stream, const char *format, ...) {
    if (fault_now(F_fprintf)) {
        set_stream_error(stream);
        return -1;
    }
    va_list ap;
    va_start(ap, format);
    int r = RESOLVE(vfprintf)(stream, format, ap);
    va_end(ap);
    return r;
}

/* ---- OpenSSL ------------------------------------------------------------ */

#define FROM_LIBRARY(name) fault_from_library(F_##name, __builtin_return_address(0))
/* The return address has to be taken in the wrapper itself, hence a macro: inside a helper
   function it would point into this interposer and match no library range. A failing call skips
   the real function, so outputs stay unwritten, no ownership passes, and OpenSSL's error queue
   gets no entry. */
#define LIBRARY_CALL(name, failure, ...)          \
    if (FROM_LIBRARY(name)) return failure;       \
    return RESOLVE(name)(__VA_ARGS__)

REAL(OPENSSL_init_crypto);
int OPENSSL_init_crypto(uint64_t opts, const OPENSSL_INIT_SETTINGS *settings) {
    LIBRARY_CALL(OPENSSL_init_crypto, 0, opts, settings);
}
REAL(BIO_new_file);
BIO *BIO_new_file(const char *path, const char *mode) { LIBRARY_CALL(BIO_new_file, NULL, path, mode); }
REAL(BIO_write);
int BIO_write(BIO *b, const void *data, int n) { LIBRARY_CALL(BIO_write, -1, b, data, n); }
REAL(PEM_read_bio_X509);
X509 *PEM_read_bio_X509(BIO *b, X509 **x, pem_password_cb *cb, void *u) {
    LIBRARY_CALL(PEM_read_bio_X509, NULL, b, x, cb, u);
}
REAL(PEM_read_bio_PrivateKey);
EVP_PKEY *PEM_read_bio_PrivateKey(BIO *b, EVP_PKEY **x, pem_password_cb *cb, void *u) {
    LIBRARY_CALL(PEM_read_bio_PrivateKey, NULL, b, x, cb, u);
}
REAL(PKCS7_sign);
PKCS7 *PKCS7_sign(X509 *cert, EVP_PKEY *key, STACK_OF(X509) *certs, BIO *data, int flags) {
    LIBRARY_CALL(PKCS7_sign, NULL, cert, key, certs, data, flags);
}
REAL(PKCS7_sign_add_signer);
PKCS7_SIGNER_INFO *PKCS7_sign_add_signer(PKCS7 *p7, X509 *cert, EVP_PKEY *key, const EVP_MD *md,
                                         int flags) {
    LIBRARY_CALL(PKCS7_sign_add_signer, NULL, p7, cert, key, md, flags);
}
REAL(PKCS7_dataInit);
BIO *PKCS7_dataInit(PKCS7 *p7, BIO *bio) { LIBRARY_CALL(PKCS7_dataInit, NULL, p7, bio); }
REAL(PKCS7_dataFinal);
int PKCS7_dataFinal(PKCS7 *p7, BIO *bio) { LIBRARY_CALL(PKCS7_dataFinal, 0, p7, bio); }
REAL(i2d_PKCS7);
int i2d_PKCS7(const PKCS7 *p7, unsigned char **out) { LIBRARY_CALL(i2d_PKCS7, -1, p7, out); }
REAL(d2i_PKCS7);
/* On failure the input pointer is not advanced, as the real parser, which moves it past the bytes
   it read, does not run. */
PKCS7 *d2i_PKCS7(PKCS7 **p7, const unsigned char **in, long n) { LIBRARY_CALL(d2i_PKCS7, NULL, p7, in, n); }
REAL(d2i_X509);
X509 *d2i_X509(X509 **x, const unsigned char **in, long n) { LIBRARY_CALL(d2i_X509, NULL, x, in, n); }
REAL(X509_digest);
int X509_digest(const X509 *x, const EVP_MD *md, unsigned char *out, unsigned int *n) {
    LIBRARY_CALL(X509_digest, 0, x, md, out, n);
}
REAL(EVP_MD_CTX_new);
/* Written out because there are no arguments to fill the variadic part of LIBRARY_CALL. */
EVP_MD_CTX *EVP_MD_CTX_new(void) {
    if (FROM_LIBRARY(EVP_MD_CTX_new)) return NULL;
    return RESOLVE(EVP_MD_CTX_new)();
}
REAL(EVP_DigestInit_ex);
int EVP_DigestInit_ex(EVP_MD_CTX *c, const EVP_MD *md, ENGINE *e) { LIBRARY_CALL(EVP_DigestInit_ex, 0, c, md, e); }
REAL(EVP_DigestUpdate);
int EVP_DigestUpdate(EVP_MD_CTX *c, const void *data, size_t n) { LIBRARY_CALL(EVP_DigestUpdate, 0, c, data, n); }
REAL(EVP_DigestFinal_ex);
int EVP_DigestFinal_ex(EVP_MD_CTX *c, unsigned char *out, unsigned int *n) {
    LIBRARY_CALL(EVP_DigestFinal_ex, 0, c, out, n);
}
REAL(EVP_DigestVerifyInit);
int EVP_DigestVerifyInit(EVP_MD_CTX *c, EVP_PKEY_CTX **pc, const EVP_MD *md, ENGINE *e, EVP_PKEY *k) {
    LIBRARY_CALL(EVP_DigestVerifyInit, 0, c, pc, md, e, k);
}
REAL(EVP_DigestVerify);
/* Returns 0, the answer for a signature that does not match, and not a negative error. An injected
   fault therefore looks to the caller like a rejected signature. */
int EVP_DigestVerify(EVP_MD_CTX *c, const unsigned char *sig, size_t siglen, const unsigned char *data,
                     size_t n) {
    LIBRARY_CALL(EVP_DigestVerify, 0, c, sig, siglen, data, n);
}
REAL(EVP_PKEY_CTX_new);
EVP_PKEY_CTX *EVP_PKEY_CTX_new(EVP_PKEY *k, ENGINE *e) { LIBRARY_CALL(EVP_PKEY_CTX_new, NULL, k, e); }
REAL(EVP_PKEY_verify_init);
int EVP_PKEY_verify_init(EVP_PKEY_CTX *c) { LIBRARY_CALL(EVP_PKEY_verify_init, 0, c); }
REAL(EVP_PKEY_verify);
int EVP_PKEY_verify(EVP_PKEY_CTX *c, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                    size_t n) {
    LIBRARY_CALL(EVP_PKEY_verify, 0, c, sig, siglen, tbs, n);
}
REAL(EVP_Digest);
int EVP_Digest(const void *data, size_t n, unsigned char *out, unsigned int *size, const EVP_MD *md,
               ENGINE *e) {
    LIBRARY_CALL(EVP_Digest, 0, data, n, out, size, md, e);
}
/* Random bytes are taken by libzip for the encryption headers: any caller counts. */
REAL(RAND_bytes);
/* Goes straight to fault_now without the caller test, so its numbering includes calls made inside
   other libraries. A failing call leaves the buffer unfilled. */
int RAND_bytes(unsigned char *out, int n) {
    if (fault_now(F_RAND_bytes)) return 0;
    return RESOLVE(RAND_bytes)(out, n);
}

/* ---- libzip: a failing call sets no error of its archive or file -------- */

REAL(zip_open);
zip_t *zip_open(const char *path, int flags, int *error) {
    if (FROM_LIBRARY(zip_open)) {
        /* zip_open reports its reason through this optional integer, so it is filled in here;
           otherwise a caller would read a value that nobody has set. */
        if (error) *error = ZIP_ER_MEMORY;
        return NULL;
    }
    return RESOLVE(zip_open)(path, flags, error);
}
REAL(zip_open_from_source);
zip_t *zip_open_from_source(zip_source_t *src, int flags, zip_error_t *error) {
    LIBRARY_CALL(zip_open_from_source, NULL, src, flags, error);
}
REAL(zip_source_file);
zip_source_t *zip_source_file(zip_t *za, const char *path, zip_uint64_t start, zip_int64_t n) {
    LIBRARY_CALL(zip_source_file, NULL, za, path, start, n);
}
REAL(zip_source_file_create);
zip_source_t *zip_source_file_create(const char *path, zip_uint64_t start, zip_int64_t n, zip_error_t *error) {
    LIBRARY_CALL(zip_source_file_create, NULL, path, start, n, error);
}
REAL(zip_source_filep_create);
zip_source_t *zip_source_filep_create(FILE *file, zip_uint64_t start, zip_int64_t n, zip_error_t *error) {
    LIBRARY_CALL(zip_source_filep_create, NULL, file, start, n, error);
}
REAL(zip_source_buffer);
zip_source_t *zip_source_buffer(zip_t *za, const void *data, zip_uint64_t n, int freep) {
    LIBRARY_CALL(zip_source_buffer, NULL, za, data, n, freep);
}
REAL(zip_source_buffer_create);
zip_source_t *zip_source_buffer_create(const void *data, zip_uint64_t n, int freep, zip_error_t *error) {
    LIBRARY_CALL(zip_source_buffer_create, NULL, data, n, freep, error);
}
REAL(zip_source_function);
zip_source_t *zip_source_function(zip_t *za, zip_source_callback f, void *user) {
    LIBRARY_CALL(zip_source_function, NULL, za, f, user);
}
REAL(zip_source_function_create);
zip_source_t *zip_source_function_create(zip_source_callback f, void *user, zip_error_t *error) {
    LIBRARY_CALL(zip_source_function_create, NULL, f, user, error);
}
REAL(zip_file_add);
/* A failing call does not take over the source, so the caller still owns it and must free it. The
   same holds for zip_file_replace. */
zip_int64_t zip_file_add(zip_t *za, const char *name, zip_source_t *src, zip_flags_t flags) {
    LIBRARY_CALL(zip_file_add, -1, za, name, src, flags);
}
REAL(zip_file_replace);
int zip_file_replace(zip_t *za, zip_uint64_t i, zip_source_t *src, zip_flags_t flags) {
    LIBRARY_CALL(zip_file_replace, -1, za, i, src, flags);
}
REAL(zip_set_file_compression);
int zip_set_file_compression(zip_t *za, zip_uint64_t i, zip_int32_t method, zip_uint32_t level) {
    LIBRARY_CALL(zip_set_file_compression, -1, za, i, method, level);
}
REAL(zip_file_set_encryption);
int zip_file_set_encryption(zip_t *za, zip_uint64_t i, zip_uint16_t method, const char *password) {
    LIBRARY_CALL(zip_file_set_encryption, -1, za, i, method, password);
}
REAL(zip_file_set_mtime);
int zip_file_set_mtime(zip_t *za, zip_uint64_t i, time_t when, zip_flags_t flags) {
    LIBRARY_CALL(zip_file_set_mtime, -1, za, i, when, flags);
}
/* A failing zip_close leaves the archive open, as libzip's does. */
REAL(zip_close);
int zip_close(zip_t *za) { LIBRARY_CALL(zip_close, -1, za); }
REAL(zip_fopen_index);
zip_file_t *zip_fopen_index(zip_t *za, zip_uint64_t i, zip_flags_t flags) {
    LIBRARY_CALL(zip_fopen_index, NULL, za, i, flags);
}
REAL(zip_fopen_index_encrypted);
zip_file_t *zip_fopen_index_encrypted(zip_t *za, zip_uint64_t i, zip_flags_t flags, const char *password) {
    LIBRARY_CALL(zip_fopen_index_encrypted, NULL, za, i, flags, password);
}
REAL(zip_fread);
zip_int64_t zip_fread(zip_file_t *f, void *buffer, zip_uint64_t n) { LIBRARY_CALL(zip_fread, -1, f, buffer, n); }
/* A failing zip_fclose still releases the file and reports a read error. */
REAL(zip_fclose);
int zip_fclose(zip_file_t *f) {
    /* Decided before the real call but applied after it: the file is released in either case, and
       only the reported result changes. */
    int failing = FROM_LIBRARY(zip_fclose);
    int r = RESOLVE(zip_fclose)(f);
    return failing ? ZIP_ER_READ : r;
}
REAL(zip_stat_index);
int zip_stat_index(zip_t *za, zip_uint64_t i, zip_flags_t flags, zip_stat_t *st) {
    LIBRARY_CALL(zip_stat_index, -1, za, i, flags, st);
}
REAL(zip_get_num_entries);
zip_int64_t zip_get_num_entries(zip_t *za, zip_flags_t flags) { LIBRARY_CALL(zip_get_num_entries, -1, za, flags); }
REAL(zip_get_name);
const char *zip_get_name(zip_t *za, zip_uint64_t i, zip_flags_t flags) {
    LIBRARY_CALL(zip_get_name, NULL, za, i, flags);
}
REAL(zip_set_default_password);
int zip_set_default_password(zip_t *za, const char *password) {
    LIBRARY_CALL(zip_set_default_password, -1, za, password);
}
REAL(zip_set_archive_comment);
int zip_set_archive_comment(zip_t *za, const char *comment, zip_uint16_t n) {
    LIBRARY_CALL(zip_set_archive_comment, -1, za, comment, n);
}

/* ---- zlib --------------------------------------------------------------- */

REAL(deflateInit2_);
/* zlib's deflateInit2 is a macro that calls this function and adds the version and structure size,
   so this is the name to intercept. On failure the stream has not been initialised. */
int deflateInit2_(z_streamp s, int level, int method, int bits, int memlevel, int strategy,
                  const char *version, int size) {
    LIBRARY_CALL(deflateInit2_, Z_MEM_ERROR, s, level, method, bits, memlevel, strategy, version, size);
}
REAL(deflate);
/* The stream's pointers and counters do not move on an injected failure, so no input is consumed
   and no output produced. */
int deflate(z_streamp s, int flush) { LIBRARY_CALL(deflate, Z_STREAM_ERROR, s, flush); }
REAL(inflateInit2_);
int inflateInit2_(z_streamp s, int bits, const char *version, int size) {
    LIBRARY_CALL(inflateInit2_, Z_MEM_ERROR, s, bits, version, size);
}
REAL(inflate);
/* Z_DATA_ERROR is what zlib returns for corrupt input, so the fault takes the caller down its
   damaged-data path although the input was never looked at. */
int inflate(z_streamp s, int flush) { LIBRARY_CALL(inflate, Z_DATA_ERROR, s, flush); }

/* ---- threads: the library's own slots and locks ------------------------- */

REAL(pthread_key_create);
/* The thread functions return their error number directly. The value is fixed here, so FAULT_ERRNO
   changes only errno and not the result. The key stays unset on failure. */
int pthread_key_create(pthread_key_t *key, void (*destructor)(void *)) {
    if (FROM_LIBRARY(pthread_key_create)) return EAGAIN;
    return RESOLVE(pthread_key_create)(key, destructor);
}
REAL(pthread_setspecific);
int pthread_setspecific(pthread_key_t key, const void *value) {
    if (FROM_LIBRARY(pthread_setspecific)) return ENOMEM;
    return RESOLVE(pthread_setspecific)(key, value);
}
REAL(pthread_mutex_init);
int pthread_mutex_init(pthread_mutex_t *m, const pthread_mutexattr_t *a) {
    if (FROM_LIBRARY(pthread_mutex_init)) return ENOMEM;
    return RESOLVE(pthread_mutex_init)(m, a);
}
REAL(pthread_mutex_lock);
/* The lock is not taken when this fails, so the caller must neither enter the protected section
   nor unlock the mutex. */
int pthread_mutex_lock(pthread_mutex_t *m) {
    if (FROM_LIBRARY(pthread_mutex_lock)) return EINVAL;
    return RESOLVE(pthread_mutex_lock)(m);
}
