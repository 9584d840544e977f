/* A resolver that hangs or dawdles for chosen names, put in front of the C library's with
 * LD_PRELOAD. OSTREL_TEST_LOOKUPS lists the names, comma-separated, each as
 *     NAME:MILLISECONDS[:dual]
 * A lookup of NAME (or of a name under it, in any case, with or without the root's dot) then never
 * returns for a negative delay; otherwise
 * it answers after the delay with 127.0.0.1, or with ::1 and then 127.0.0.1 when ":dual"
 * follows. Any other name goes to the C library. ostrel_test_lookups(NAME) says how often a
 * listed name was asked for. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

typedef int (*getaddrinfo_fn)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

enum { kMaxNames = 16, kNameSize = 256 };

static struct Listed {
    char name[kNameSize];
    long delayMs;
    int dual;
    int asked;
} listed[kMaxNames];
static int listedCount = -1;
static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;

static void readList(void)
{
    listedCount = 0;
    const char* list = getenv("OSTREL_TEST_LOOKUPS");
    while (list && *list && listedCount < kMaxNames) {
        const char* end = strchr(list, ',');
        const size_t length = end ? (size_t)(end - list) : strlen(list);
        char entry[kNameSize + 32] = {0};
        if (length < sizeof entry) {
            memcpy(entry, list, length);
            char* delay = strchr(entry, ':');
            if (delay) {
                struct Listed* item = &listed[listedCount++];
                *delay++ = '\0';
                strncpy(item->name, entry, kNameSize - 1);
                item->delayMs = strtol(delay, &delay, 10);
                item->dual = strcmp(delay, ":dual") == 0;
            }
        }
        list = end ? end + 1 : NULL;
    }
}

/* The entry for this name or a domain above it, its count raised; NULL when none is listed. */
static struct Listed* find(const char* node, int count)
{
    struct Listed* found = NULL;
    pthread_mutex_lock(&mutex);
    if (listedCount < 0)
        readList();
    size_t nodeLength = node ? strlen(node) : 0;
    if (nodeLength > 0 && node[nodeLength - 1] == '.')
        --nodeLength; /* the root's dot */
    for (int i = 0; i < listedCount && !found; ++i) {
        const size_t length = strlen(listed[i].name);
        if (nodeLength >= length &&
            strncasecmp(node + nodeLength - length, listed[i].name, length) == 0 &&
            (nodeLength == length || node[nodeLength - length - 1] == '.'))
            found = &listed[i];
    }
    if (found && count)
        ++found->asked;
    pthread_mutex_unlock(&mutex);
    return found;
}

int ostrel_test_lookups(const char* name)
{
    const struct Listed* item = find(name, 0);
    return item ? item->asked : 0;
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                struct addrinfo** result)
{
    static getaddrinfo_fn real = NULL;
    if (!real)
        real = (getaddrinfo_fn)dlsym(RTLD_NEXT, "getaddrinfo");
    const struct Listed* item = find(node, 1);
    if (!item)
        return real(node, service, hints, result);
    if (item->delayMs < 0) {
        for (;;)
            pause(); /* as a wedged resolver module does */
    }
    const struct timespec delay = {item->delayMs / 1000, (item->delayMs % 1000) * 1000000};
    nanosleep(&delay, NULL);

    struct addrinfo numeric = {0};
    if (hints)
        numeric = *hints;
    numeric.ai_flags |= AI_NUMERICHOST;
    numeric.ai_family = AF_UNSPEC;
    struct addrinfo* four = NULL;
    const int error = real("127.0.0.1", service, &numeric, &four);
    if (error != 0 || !item->dual) {
        *result = four;
        return error;
    }
    /* Each entry is an allocation of its own, so one list can follow the other. */
    struct addrinfo* six = NULL;
    if (real("::1", service, &numeric, &six) != 0) {
        *result = four;
        return 0;
    }
    struct addrinfo* last = six;
    while (last->ai_next)
        last = last->ai_next;
    last->ai_next = four;
    *result = six;
    return 0;
}
