/*
 * The host boundary of the "КЛ-58-Р" four-arm caliper driver module.
 *
 * A host loads the module at run time, calls CreateInstance and from then on talks to the driver
 * only through the eleven operations of IToolDriver, in slot order. Everything on this boundary is
 * little-endian with 32-bit integers and pointers (the project is built for i386), and every
 * structure is given byte by byte; the static assertions below pin each offset.
 *
 * Contract, in short:
 *  - Calling order: CreateInstance, Attach once, then Setup / Advance / ProcessFrame / ... and
 *    Destroy last. Advance is called after the send callback has returned, never from inside it.
 *  - Ownership: the channel table, the status block and the send callback are the host's and must
 *    outlive the driver. A send payload is valid only during the call. The array returned by
 *    ProcessFrame passes to the host, which releases it with free(). Strings returned by
 *    GetInstrumentNumber and GetChannelInfo stay the driver's.
 *  - Threads: all calls on the host's UI thread, except ProcessFrame, which may come from another
 *    thread, but never while Setup or Calibrate run on the UI thread (both replace the
 *    coefficients and the mode that ProcessFrame reads). Advance may block its caller for 500 ms.
 *  - Until a Setup has loaded coefficients, the four calibrated radii, the profiles and the
 *    diameter are switched on with all coefficients 0: a host that never runs Setup treats them
 *    as uncalibrated.
 *  - One module, one send callback per driver, one current driver: the arm drive's poll reaches
 *    the driver created last. Two drivers side by side convert frames, set up and calibrate each
 *    on its own; only the driver created last moves the arms.
 *
 * The header is valid C (C99 and later) and C++ (C++17 and later) and compiles without a warning
 * under -Wall -Wextra -pedantic. A host written in C uses the IToolDriverC view of the object.
 * Its names without the KL58R_ prefix (HostString, FRAME_CODE, CHANNEL_CALIBRATED, ...) are the
 * boundary's own names, kept as they are for the hosts that use them.
 */
#ifndef KL58R_TOOL_DRIVER_H
#define KL58R_TOOL_DRIVER_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* The version of this boundary. KL58R_ABI_VERSION changes only when a host built against an
 * earlier header could no longer work with the module: a layout, a slot, a result or a rule of
 * the contract changed. The module's version (KL58R_VERSION_*) follows the release; its major
 * number is the module file's version (kl58r.so.1). The module file carries both, readable
 * without loading it (kl58platform/module_version.h). */
#define KL58R_ABI_VERSION 1
#define KL58R_VERSION_MAJOR 1
#define KL58R_VERSION_MINOR 1
#define KL58R_VERSION_PATCH 0
#define KL58R_VERSION_STRING "1.1.0"
/* The file a host loads: the module's soname. */
#define KL58R_MODULE_FILE "kl58r.so.1"

#ifdef __cplusplus
extern "C" {
#define KL58_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define KL58_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
/* C99 has no static assertion: an array of negative size fails the build instead. */
#define KL58_STATIC_ASSERT_NAME2(line) kl58_static_assert_##line
#define KL58_STATIC_ASSERT_NAME(line) KL58_STATIC_ASSERT_NAME2(line)
#define KL58_STATIC_ASSERT(cond, msg) \
    typedef char KL58_STATIC_ASSERT_NAME(__LINE__)[(cond) ? 1 : -1]
#endif

/* The host framework's narrow string: one pointer to NUL-terminated code page 1251 text allocated
 * with malloc; a null pointer is the empty string. Assigning stores a fresh malloc'ed copy and
 * frees the old text. */
typedef struct HostString {
    char* text;
} HostString;

/* Text of the string; never null. */
static inline const char* HostStringText(const HostString* s) { return s->text ? s->text : ""; }

/* Copies `length` bytes of `text` into the string (a terminator is added). Returns 0 on success,
 * -1 when memory runs out, in which case the string keeps its old text. */
static inline int HostStringAssignN(HostString* s, const char* text, size_t length)
{
    char* copy = (char*)malloc(length + 1);
    if (!copy) return -1;
    if (length) memcpy(copy, text, length);
    copy[length] = '\0';
    free(s->text);
    s->text = copy;
    return 0;
}

static inline int HostStringAssign(HostString* s, const char* text)
{
    return HostStringAssignN(s, text ? text : "", text ? strlen(text) : 0);
}

static inline void HostStringFree(HostString* s)
{
    free(s->text);
    s->text = NULL;
}

/* One channel record of the host's table. The driver writes the fields named here and leaves the
 * host's bytes alone. */
typedef struct HostChannelRecord {
    int32_t id;              /* Byte 0: assigned by the host before Attach; GetChannelInfo
                              * looks the calibrated radius 1 up by it */
    uint8_t hostReserved4[4];
    int32_t mode;            /* Byte 8: the driver writes 1 */
    float scaleMin;          /* Byte 12: float32, display range start (100.0) */
    int32_t scaleMinExtra;   /* Byte 16: the driver writes 0 */
    float scaleMax;          /* Byte 20: float32, display range span (250.0) */
    int32_t scaleMaxExtra;   /* Byte 24: the driver writes 0 */
    int32_t track;           /* Byte 28: the driver writes 1 */
    int32_t trackExtra;      /* Byte 32: the driver writes 0 */
    uint8_t hostReserved36[12];
    int32_t flags;           /* Byte 48: CHANNEL_CALIBRATED (bit 3) marks calibrated radii */
    int32_t enabled;         /* Byte 52: 1 logged, 0 switched off */
    uint8_t hostReserved56[4];
    int32_t link;            /* Byte 60: the driver writes -1 */
    HostString name;         /* Byte 64 */
    HostString units;        /* Byte 68 */
    HostString format;       /* Byte 72: printf display format */
    HostString mnemonic;     /* Byte 76 */
    HostString unitCode;     /* Byte 80 */
    HostString description;  /* Byte 84 */
    uint8_t hostReserved88[24];
} HostChannelRecord;

enum { CHANNEL_CALIBRATED = 8, KL58R_CHANNEL_CALIBRATED = CHANNEL_CALIBRATED };

/* Frees the six strings of a record. They are the host's (the driver assigns text into them):
 * the host frees them once the driver is destroyed. */
static inline void HostChannelRecordFreeStrings(HostChannelRecord* record)
{
    HostStringFree(&record->name);
    HostStringFree(&record->units);
    HostStringFree(&record->format);
    HostStringFree(&record->mnemonic);
    HostStringFree(&record->unitCode);
    HostStringFree(&record->description);
}

/* The host's channel table: a header of 40 bytes, then the records of every driver in turn. */
typedef struct HostChannelTable {
    int32_t channelCount;    /* Byte 0: written by Attach, firstChannel + 12 */
    uint8_t hostReserved4[12];
    int32_t firstChannel;    /* Byte 16: index of this driver's first record */
    uint8_t hostReserved20[20];
    /* Byte 40: record i at 40 + 112 * i. Standard C++ has no flexible array member; GCC and Clang
     * accept it, and -pedantic is quieted for this one line only, in C++ only. */
#ifdef __cplusplus
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
    HostChannelRecord records[];
#ifdef __cplusplus
#pragma GCC diagnostic pop
#endif
} HostChannelTable;

/* The host's status block. The driver reads only the limit-switch current. */
typedef struct HostStatus {
    uint8_t hostReserved0[4];
    float limitSwitchCurrent; /* Byte 4: float32, current through the arm limit switch */
    uint8_t hostReserved8[56];
} HostStatus;

/* One raw telemetry frame: eight signed 16-bit little-endian words. */
typedef struct TelemetryFrame {
    int16_t words[8]; /* w0 supply current, w1..w4 arms, w5 reference, w6 zero, w7 current zero */
} TelemetryFrame;

/* The 11-byte parameter block as the instrument reads it. */
#pragma pack(push, 1)
typedef struct ParamBlock {
    int16_t words[5];
    uint8_t tag;
} ParamBlock;
#pragma pack(pop)

/* Sends one command to the instrument. data is null when length is 0 and is valid only during the
 * call. The driver does not inspect the result. A driver keeps the callback it was attached with;
 * every driver of a module may have one of its own. */
typedef int32_t (*SendCommandFn)(int32_t code, int32_t length, const void* data);

/* The frame code of a measurement frame, the only one ProcessFrame converts. */
enum { FRAME_CODE = 9, KL58R_FRAME_CODE = FRAME_CODE };

/* The array returned by ProcessFrame: cell 0 holds the int32 channel count (firstChannel + 12),
 * cells 1..firstChannel the upstream values, then this driver's twelve values in row order. */
/* The results of Attach: the settings store's status that ended the scan of the stored
 * instrument number. Never 0. */
enum {
    KL58R_ATTACH_SCAN_COMPLETE = 259, /* the scan ran to its end: the normal result */
    KL58R_ATTACH_VALUE_TOO_LONG = 234 /* a stored value did not fit: the number is not restored */
    /* any other value: the store's error code, for instance when the settings key cannot be
     * opened; the number stays empty */
};

/* The rows of the driver's twelve records, from firstChannel on. Both profiles carry the
 * mnemonic "PROF1" (as the instrument's channel table has it): tell them apart by row or id. */
enum {
    KL58R_ROW_TOOL_CURRENT = 0,       /* "I", instrument units */
    KL58R_ROW_RADIUS1 = 1,            /* "CAL1$".."CAL4$": rows 1..4, instrument units */
    KL58R_ROW_CALIBRATED_RADIUS1 = 5, /* "CALI1".."CALI4": rows 5..8, mm, CHANNEL_CALIBRATED */
    KL58R_ROW_PROFILE13 = 9,          /* "PROF1", mm */
    KL58R_ROW_PROFILE24 = 10,         /* "PROF1" as well, mm */
    KL58R_ROW_DIAMETER = 11,          /* "CALI", mm */
    KL58R_DRIVER_CHANNELS = 12
};
static inline int32_t ValueArrayCount(const float* cells)
{
    int32_t count;
    memcpy(&count, cells, sizeof count);
    return count;
}

KL58_STATIC_ASSERT(sizeof(void*) == 4, "the host boundary has 32-bit pointers: build for i386");
KL58_STATIC_ASSERT(sizeof(HostString) == 4, "HostString is one pointer wide");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, id) == 0, "record id");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, mode) == 8, "record byte 8");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, scaleMin) == 12, "record byte 12");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, scaleMinExtra) == 16, "record byte 16");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, scaleMax) == 20, "record byte 20");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, scaleMaxExtra) == 24, "record byte 24");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, track) == 28, "record byte 28");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, trackExtra) == 32, "record byte 32");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, flags) == 48, "record flags");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, enabled) == 52, "record enabled");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, link) == 60, "record byte 60");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, name) == 64, "record name");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, units) == 68, "record units");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, format) == 72, "record format");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, mnemonic) == 76, "record mnemonic");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, unitCode) == 80, "record unit code");
KL58_STATIC_ASSERT(offsetof(HostChannelRecord, description) == 84, "record description");
KL58_STATIC_ASSERT(sizeof(HostChannelRecord) == 112, "a channel record is 112 bytes");
KL58_STATIC_ASSERT(offsetof(HostChannelTable, channelCount) == 0, "table channel count");
KL58_STATIC_ASSERT(offsetof(HostChannelTable, firstChannel) == 16, "table first channel");
KL58_STATIC_ASSERT(offsetof(HostChannelTable, records) == 40, "records start at byte 40");
KL58_STATIC_ASSERT(offsetof(HostStatus, limitSwitchCurrent) == 4, "limit-switch current at byte 4");
KL58_STATIC_ASSERT(sizeof(TelemetryFrame) == 16, "a frame is eight 16-bit words");
KL58_STATIC_ASSERT(sizeof(ParamBlock) == 11, "a parameter block is 11 bytes");
KL58_STATIC_ASSERT(offsetof(ParamBlock, tag) == 10, "tag byte at offset 10");

/* The driver object as a C host sees it: a pointer to a table of the eleven operations, in slot
 * order. Each operation takes the object itself first. */
typedef struct IToolDriverC IToolDriverC;
typedef struct IToolDriverCVtbl {
    uint16_t (*GetTypeCode)(IToolDriverC* self);                                            /* 0 */
    int32_t (*Attach)(IToolDriverC* self, HostChannelTable* table, HostStatus* status,
                      SendCommandFn send);                                                  /* 1 */
    void (*Destroy)(IToolDriverC* self);                                                    /* 2 */
    int32_t (*Setup)(IToolDriverC* self, HostString* typeName);                             /* 3 */
    int32_t (*StartMeasurement)(IToolDriverC* self);                                        /* 4 */
    void (*Advance)(IToolDriverC* self, int32_t ok);                                        /* 5 */
    const ParamBlock* (*GetParameterBlock)(IToolDriverC* self);                             /* 6 */
    float* (*ProcessFrame)(IToolDriverC* self, const float* upstream, int32_t frameCode,
                           const TelemetryFrame* frame);                                    /* 7 */
    int32_t (*Calibrate)(IToolDriverC* self);                                               /* 8 */
    HostString* (*GetChannelInfo)(IToolDriverC* self, int32_t channelId);                   /* 9 */
    HostString* (*GetInstrumentNumber)(IToolDriverC* self);                                 /* 10 */
} IToolDriverCVtbl;
struct IToolDriverC {
    const IToolDriverCVtbl* vtbl;
};

#ifdef __cplusplus
} /* extern "C" */

/* The driver as a C++ host sees it. No virtual destructor: a driver is disposed of only through
 * Destroy. */
class IToolDriver {
public:
    virtual uint16_t GetTypeCode() = 0;                                                      /* 0 */
    virtual int32_t Attach(HostChannelTable* table, HostStatus* status, SendCommandFn send) = 0;
    virtual void Destroy() = 0;                                                              /* 2 */
    /* typeName receives "КЛ-58-Р". Returns 1 when the operator accepted, 0 when cancelled (also
     * when no Qt application object exists: no window can be shown). */
    virtual int32_t Setup(HostString* typeName) = 0;                                         /* 3 */
    virtual int32_t StartMeasurement() = 0;                                                  /* 4 */
    /* One step of the command sequencer; ok = 0 abandons the sequence. */
    virtual void Advance(int32_t ok) = 0;                                                    /* 5 */
    virtual const ParamBlock* GetParameterBlock() = 0;                                       /* 6 */
    /* A new array of firstChannel + 13 cells for the host to free(), or null. upstream holds
     * firstChannel plain float32 values, the host's own channels before the driver's, copied bit
     * for bit into cells 1..firstChannel; it may be null only when firstChannel is 0 (a null
     * upstream with firstChannel above 0 gives null). */
    virtual float* ProcessFrame(const float* upstream, int32_t frameCode,
                                const TelemetryFrame* frame) = 0;                            /* 7 */
    /* 0 when the field calibration was chosen, 1 otherwise (typed entry, cancelled). Without a
     * Qt application object no window can be shown: the result is 0, yet no window opened and
     * nothing changed. */
    virtual int32_t Calibrate() = 0;                                                         /* 8 */
    /* channelId is matched against the id the host set in the record of the first calibrated
     * radius (row KL58R_ROW_CALIBRATED_RADIUS1) before Attach. */
    virtual HostString* GetChannelInfo(int32_t channelId) = 0;                               /* 9 */
    virtual HostString* GetInstrumentNumber() = 0;                                           /* 10 */

protected:
    IToolDriver() = default;
    ~IToolDriver() = default;
};

extern "C" {
#endif

/* Makes one driver object, or returns null when memory runs out. */
#ifdef __cplusplus
IToolDriver* CreateInstance(void);
#else
IToolDriverC* CreateInstance(void);
#endif
typedef void* (*CreateInstanceFn)(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KL58R_TOOL_DRIVER_H */
