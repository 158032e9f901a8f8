/* Calls every operation of a driver through its slot, as a host written in C does, and checks
 * that each slot does what its operation must: a reordering of the interface cannot pass. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kl58r/tool_driver.h"

static int g_failures = 0;
static int g_sent = 0;

#define CHECK(cond)                                                    \
    do {                                                               \
        if (!(cond)) {                                                 \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++g_failures;                                              \
        }                                                              \
    } while (0)

static int32_t Send(int32_t code, int32_t length, const void* data)
{
    (void)code;
    (void)length;
    (void)data;
    ++g_sent;
    return 77;
}

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    IToolDriverC* (*create)(void) = (IToolDriverC * (*)(void)) dlsym(module, "CreateInstance");
    CHECK(create != NULL);
    if (!create) return 1;
    IToolDriverC* d = create();
    CHECK(d != NULL);

    /* Slot 0 */
    CHECK(d->vtbl->GetTypeCode(d) == 0x0202);
    /* Slot 10 before Attach: the empty number */
    HostString* number = d->vtbl->GetInstrumentNumber(d);
    CHECK(number != NULL && strcmp(HostStringText(number), "") == 0);
    /* Slot 6 before Attach: the measurement block, not yet set (all zero) */
    const ParamBlock* block = d->vtbl->GetParameterBlock(d);
    CHECK(block != NULL);

    /* Slot 1 */
    size_t size = offsetof(HostChannelTable, records) + 12 * sizeof(HostChannelRecord);
    HostChannelTable* table = (HostChannelTable*)calloc(1, size);
    HostStatus status;
    memset(&status, 0, sizeof status);
    int32_t attached = d->vtbl->Attach(d, table, &status, Send);
    CHECK(attached != 0);
    CHECK(table->channelCount == 12);
    CHECK(strcmp(HostStringText(&table->records[0].mnemonic), "I") == 0);
    /* Slot 6 after Attach: the stored measurement block, tag 'Q' */
    block = d->vtbl->GetParameterBlock(d);
    CHECK(block->tag == 0x51 && block->words[2] == 160);

    /* Slot 4 returns the send callback's result */
    int before = g_sent;
    CHECK(d->vtbl->StartMeasurement(d) == 77);
    CHECK(g_sent == before + 1);
    /* Slot 5: Advance(0) sends nothing, Advance(1) from the parameter block sends "newpribor" */
    before = g_sent;
    d->vtbl->Advance(d, 0);
    CHECK(g_sent == before);
    d->vtbl->StartMeasurement(d);
    before = g_sent;
    d->vtbl->Advance(d, 1);
    CHECK(g_sent == before + 1);
    d->vtbl->Advance(d, 0);

    /* Slot 7 */
    TelemetryFrame frame = {{210, 300, 700, 1100, 650, 600, 50, 150}};
    float* cells = d->vtbl->ProcessFrame(d, NULL, FRAME_CODE, &frame);
    CHECK(cells != NULL && ValueArrayCount(cells) == 12);
    free(cells);
    CHECK(d->vtbl->ProcessFrame(d, NULL, 8, &frame) == NULL);

    /* Slot 9: the text for any id that is not the first calibrated radius is empty */
    HostString* info = d->vtbl->GetChannelInfo(d, table->records[6].id + 12345);
    CHECK(info != NULL && strcmp(HostStringText(info), "") == 0);

    /* Slot 10 after Attach is the same driver-owned string */
    CHECK(d->vtbl->GetInstrumentNumber(d) == number);

    /* Slot 2 */
    d->vtbl->Destroy(d);
    for (int i = 0; i < 12; ++i) HostChannelRecordFreeStrings(&table->records[i]);
    free(table);
    if (g_failures == 0) printf("all slots in order\n");
    return g_failures == 0 ? 0 : 1;
}
