/*
 * The smallest host of the "КЛ-58-Р" caliper driver module, in plain C.
 *
 * It loads the module, gives the driver a channel table, a status block and a send callback,
 * brings the tool up (StartMeasurement, then one Advance after each command, answering each
 * command as the tool would), converts a few telemetry frames and prints the readings.
 *
 * Setup and Calibrate are left out: they open the driver's windows and need the host's UI
 * framework (a Qt application object and its event loop on the window thread). Without Setup no
 * calibration coefficients are loaded, so only the channels in instrument units are printed; the
 * millimetre channels carry numbers only after Setup has loaded a calibration.
 *
 * usage: minimal_host [MODULE]   (default: the module of the installation it was built against)
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <kl58r/tool_driver.h>

#ifndef KL58R_MODULE
#define KL58R_MODULE KL58R_MODULE_FILE /* the soname, found on the library path */
#endif

enum { DRIVER_ROWS = 12, UPSTREAM = 1 /* one channel of the host's own before the driver's */ };
enum { CMD_PARAMS = 0x41, CMD_LOAD_BEGIN = 0x44, CMD_PROGRAM_LINE = 0x58, CMD_LOAD_END = 0x56,
       CMD_FINISH = 0x20 };

/* What the "tool" on the other end of the link has seen. SendCommandFn carries no context. */
static struct {
    int commands;
    int programLines;
    int lastCode;
    int faults;
} g_link;

/* The tool's side of the link: it takes each command and checks the ones it can check. The
 * payload is valid only during this call. Never call Advance from here. */
static int32_t SendToTool(int32_t code, int32_t length, const void* data)
{
    ++g_link.commands;
    g_link.lastCode = code;
    switch (code) {
    case CMD_PARAMS:
        if (length != 11) ++g_link.faults;
        break;
    case CMD_LOAD_BEGIN:
        if (length != 9 || memcmp(data, "newpribor", 9) != 0) ++g_link.faults;
        break;
    case CMD_PROGRAM_LINE:
        ++g_link.programLines;
        break;
    case CMD_LOAD_END:
    case CMD_FINISH:
        break;
    default:
        ++g_link.faults;
    }
    return 1;
}

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : KL58R_MODULE;
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        fprintf(stderr, "minimal_host: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    CreateInstanceFn create = (CreateInstanceFn)dlsym(module, "CreateInstance");
    if (!create) {
        fprintf(stderr, "minimal_host: %s exports no CreateInstance\n", path);
        return 1;
    }
    IToolDriverC* driver = (IToolDriverC*)create();
    if (!driver) {
        fprintf(stderr, "minimal_host: CreateInstance returned no driver\n");
        return 1;
    }
    printf("type code 0x%04x\n", (unsigned)driver->vtbl->GetTypeCode(driver));

    /* The table: a 40-byte header, then the records; the host's own channel comes first. The
     * records' strings start empty (null) and the driver assigns text into them. */
    const size_t rows = UPSTREAM + DRIVER_ROWS;
    HostChannelTable* table = calloc(1, sizeof(HostChannelTable) + rows * sizeof(HostChannelRecord));
    HostStatus* status = calloc(1, sizeof(HostStatus));
    if (!table || !status) {
        fprintf(stderr, "minimal_host: out of memory\n");
        return 1;
    }
    table->firstChannel = UPSTREAM;
    for (size_t i = 0; i < rows; ++i) table->records[i].id = (int32_t)(100 + i);

    /* 259: the stored settings were scanned to the end; any other value is the store's error. */
    const int32_t attached = driver->vtbl->Attach(driver, table, status, SendToTool);
    printf("attach %d, channels %d, instrument number \"%s\"\n", (int)attached,
           (int)table->channelCount, HostStringText(driver->vtbl->GetInstrumentNumber(driver)));

    /* Bring-up: StartMeasurement sends the parameter block; then one Advance per command until
     * the driver sends the closing command. A real host paces this from its event loop, and would
     * call Advance(driver, 0) for a command the tool refused. */
    driver->vtbl->StartMeasurement(driver);
    while (g_link.lastCode != CMD_FINISH && g_link.commands < 10000) driver->vtbl->Advance(driver, 1);
    printf("bring-up: %d commands, %d program lines, %d faults\n", g_link.commands,
           g_link.programLines, g_link.faults);

    /* A few frames: w0 supply current, w1..w4 the arms, w5 reference, w6 zero, w7 current zero. */
    const float upstream[UPSTREAM] = {1234.5f}; /* e.g. the host's depth */
    for (int n = 0; n < 5; ++n) {
        const TelemetryFrame frame = {{310, (int16_t)(300 + 10 * n), 320, 340, 360, 600, 10, 5}};
        float* values = driver->vtbl->ProcessFrame(driver, upstream, FRAME_CODE, &frame);
        if (!values) {
            printf("frame %d: no values\n", n);
            continue;
        }
        printf("frame %d:", n);
        for (int k = 0; k < DRIVER_ROWS; ++k) {
            const HostChannelRecord* record = &table->records[UPSTREAM + k];
            if (strcmp(HostStringText(&record->unitCode), "UE") != 0) continue;
            printf(" %s=%.3f", HostStringText(&record->mnemonic), values[1 + UPSTREAM + k]);
        }
        printf("\n");
        free(values); /* the array is the host's now */
    }

    driver->vtbl->Destroy(driver);
    /* The record strings are the host's: free them after the driver is gone. */
    for (size_t i = 0; i < rows; ++i) HostChannelRecordFreeStrings(&table->records[i]);
    free(table);
    free(status);
    /* The module stays loaded: its toolkit objects live until the process ends. */
    return g_link.faults == 0 ? 0 : 1;
}
