/* Preloaded into an installed program by the installation test: at exit it copies the process's
 * own /proc/self/maps (every file mapped, the dlopen'ed module included) to $KL58_MAPS_OUT. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((destructor)) static void CopyMapsAtExit(void)
{
    const char* target = getenv("KL58_MAPS_OUT");
    if (!target) return;
    FILE* in = fopen("/proc/self/maps", "r");
    FILE* out = fopen(target, "a");
    if (in && out) {
        char line[4096];
        while (fgets(line, sizeof line, in)) fputs(line, out);
    }
    if (in) fclose(in);
    if (out) fclose(out);
}
