/* The memory a value may take, from the kernel's own figures. */
#include "available_memory.h"
#include "messages.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

static const size_t ALWAYS_FITS = (size_t)64 << 20;

/* The number after key in a "key value" file such as /proc/meminfo, times scale; SIZE_MAX when
   it is missing (or "max"). */
static size_t figure_in(const char *path, const char *key, size_t scale)
{
    FILE *file = fopen(path, "re");
    if (file == NULL)
        return SIZE_MAX;
    char line[256];
    size_t value = SIZE_MAX, key_length = strlen(key);
    while (fgets(line, sizeof line, file) != NULL) {
        unsigned long long number;
        if (strncmp(line, key, key_length) == 0 &&
            sscanf(line + key_length, " %llu", &number) == 1) {
            value = number > SIZE_MAX / scale ? SIZE_MAX : (size_t)number * scale;
            break;
        }
    }
    fclose(file);
    return value;
}

/* What the memory cgroup of this process has left under its limit; SIZE_MAX without one.
   Version 2 first, then version 1; each at the process's own cgroup or, in a container that
   shows only its own tree, at the mount's root. */
static size_t cgroup_left(void)
{
    static const struct {
        const char *controller; /* the /proc/self/cgroup line's prefix */
        const char *mount, *limit, *usage;
    } kinds[] = {
        {"0::", "/sys/fs/cgroup", "memory.max", "memory.current"},
        {":memory:", "/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes"},
    };
    char own[512] = "", line[512], path[1024];
    size_t left = SIZE_MAX;
    for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; ++k) {
        FILE *list = fopen("/proc/self/cgroup", "re");
        own[0] = '\0';
        while (list != NULL && fgets(line, sizeof line, list) != NULL) {
            char *found = strstr(line, kinds[k].controller);
            if (found != NULL && (k > 0 || found == line)) {
                snprintf(own, sizeof own, "%s", found + strlen(kinds[k].controller));
                own[strcspn(own, "\n")] = '\0';
            }
        }
        if (list != NULL)
            fclose(list);
        const char *places[2] = {own, ""};
        for (int p = 0; p < 2; ++p) {
            snprintf(path, sizeof path, "%s%s/%s", kinds[k].mount, places[p], kinds[k].limit);
            size_t limit = figure_in(path, "", 1);
            if (limit == SIZE_MAX)
                continue;
            snprintf(path, sizeof path, "%s%s/%s", kinds[k].mount, places[p], kinds[k].usage);
            size_t usage = figure_in(path, "", 1);
            if (usage != SIZE_MAX && limit - (usage < limit ? usage : limit) < left)
                left = limit - (usage < limit ? usage : limit);
            break;
        }
    }
    return left;
}

static size_t available(void)
{
    size_t machine = figure_in("/proc/meminfo", "MemAvailable:", 1024);
    size_t cgroup = cgroup_left();
    return cgroup < machine ? cgroup : machine;
}

int fits_in_memory(size_t bytes)
{
    return bytes < ALWAYS_FITS || bytes <= available();
}

void raise_beyond_memory(size_t bytes)
{
    const double gib = 1024.0 * 1024.0 * 1024.0;
    size_t have = available();
    char needed[32], held[32];
    PyOS_snprintf(needed, sizeof needed, "%.1f", (double)bytes / gib);
    PyOS_snprintf(held, sizeof held, "%.1f", (double)have / gib);
    if (have == SIZE_MAX)
        raise_message(MESSAGE_BEYOND_ANY_MEMORY, needed);
    else
        raise_message(MESSAGE_BEYOND_AVAILABLE_MEMORY, needed, held);
}
