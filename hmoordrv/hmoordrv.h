/* Public interface of the first-generation recorder driver (libhmoordrv.so).
 *
 * Every export returns 0 for success and a small positive number naming the failed step.
 * All device operations act on the current recorder of the driver's device list; every buffer
 * belongs to the caller. The library runs discovery when it is loaded and closes the recorder
 * ports when it is unloaded.
 *
 * Ports: USB-serial bridges found under /sys/class/tty (on Windows: in the registry's USB device
 * tree and serial-port list), then the extra ports named in the environment variable
 * HMOORDRV_PORTS (paths, on Windows port names such as COM5, separated by ':'), read at every
 * discovery.
 * HMOORDRV_WAIT_SCALE (a number from 0 to 1, read at load) shortens the protocol's fixed waits
 * for tests against simulated recorders; the waits for a reply keep their length.
 * HMOORDRV_REPLY_PATIENCE (a whole number from 1 to 100, read at load) multiplies the waits for a
 * reply, for tests whose simulated recorder shares a busy machine's processors.
 */
#ifndef HMOORDRV_HMOORDRV_H
#define HMOORDRV_HMOORDRV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A recorder's settings: the caller's record and the driver's per-recorder cache. */
typedef struct DeviceSettingsBlock {
    char userName[33];         /* item 1, NUL-terminated, up to 32 characters */
    char timeZone[7];          /* item 2, sign and four digits, e.g. "+0200" */
    int32_t batteryAlarmLimit; /* item 3, per cent */
    int32_t memoryAlarmLimit;  /* item 4, per cent */
    int32_t item5;             /* item 5 */
    int32_t batteryAlarmOn;    /* item 6, 1 on, 0 off */
    int32_t memoryAlarmOn;     /* item 7, 1 on, 0 off */
    int32_t clock[7];          /* item 8: second, minute, hour, day, month, weekday, year - 2000 */
    int32_t shutdownMinutes;   /* item 9 */
    int32_t batteryLevel;      /* item B, read only */
    int32_t measurementCount;  /* item C, read only */
    int32_t freeMemory;        /* item M, per cent, read only */
    char serial[12];           /* item S as the recorder reports it, read only */
} DeviceSettingsBlock;

/* One measurement's information. */
typedef struct MeasurementInfoBlock {
    int32_t firstSecond, firstMinute, firstHour, firstDay, firstMonth, firstYear, firstWeekday;
    int32_t secondSecond, secondMinute, secondHour, secondDay, secondMonth, secondYear, secondWeekday;
    int32_t noEnd;      /* 1 when the seven fields of the second clock add up to 0 */
    int32_t extraField; /* the two-digit field at reply characters 30-31 */
    int32_t dataLength; /* bytes of measurement data */
} MeasurementInfoBlock;

typedef void (*HmoorEventHandler)(void);

/* Discovery: 0 recorders found, 1 port list unreadable, 5 none found; on Windows also 2 USB device
 * tree, 3 bridge key, 4 instance key unreadable. */
int getDeviceCount(int* count);
/* 0; 1 not ready or CG1 not sent; 2 CG1 reply failed; 3 CG2 or CGS not sent; 4 CG2 or CGS reply
 * failed; 5 another item not sent; 6 its reply failed. */
int getDeviceSettings(DeviceSettingsBlock* block);
/* 0; 5 not ready; 1 CS1 or CS2 not sent (also: a text with control characters); 2 CS3 to CS9 not
 * sent (also: a clock field outside 0-99); 4 a reply failed; otherwise the recorder's refusal
 * character code. Sends only the items that differ from the cache. */
int setDeviceSettings(const DeviceSettingsBlock* block);
/* 0; 1 not ready or number outside 0-999; 2 not sent; 4 reply failed. */
int getMeasurementInfo(int number, MeasurementInfoBlock* info);
/* Reads into *buffer, which must hold the data length of the last getMeasurementInfo of the same
 * number. 0; 1 not ready, number outside 0-999, null buffer or no information read; 2 not sent;
 * 4 the data block failed or its length differs from the information's data length. */
int getMeasurementData(int number, void** buffer);
/* 0 when the recorder confirms the erase; 1 otherwise or not ready. */
int removeMeasurements(void);
/* 0 when a recorder sits at that position of the discovery's bridge-port list; 1 otherwise. */
int selectDevice_CommPort(int portPosition);
/* 0 when the 1-based list position exists; 1 otherwise. */
int selectDevice_Index(int index);
/* 0 when a recorder with that serial number is in the list; 1 otherwise. */
int selectDevice_SerialNumber(int serialNumber);
/* Stores the handler (null stores one that does nothing) and returns the pointer passed. */
HmoorEventHandler setEventHandler(HmoorEventHandler handler);

#ifdef __cplusplus
}
#define HMOORDRV_STATIC_ASSERT static_assert
#else
#define HMOORDRV_STATIC_ASSERT _Static_assert
#endif

HMOORDRV_STATIC_ASSERT(sizeof(DeviceSettingsBlock) == 116, "DeviceSettingsBlock is 116 bytes");
HMOORDRV_STATIC_ASSERT(offsetof(DeviceSettingsBlock, timeZone) == 33, "time zone at 33");
HMOORDRV_STATIC_ASSERT(offsetof(DeviceSettingsBlock, batteryAlarmLimit) == 40, "item 3 at 40");
HMOORDRV_STATIC_ASSERT(offsetof(DeviceSettingsBlock, memoryAlarmOn) == 56, "item 7 at 56");
HMOORDRV_STATIC_ASSERT(offsetof(DeviceSettingsBlock, clock) == 60, "clock at 60");
HMOORDRV_STATIC_ASSERT(offsetof(DeviceSettingsBlock, shutdownMinutes) == 88, "item 9 at 88");
HMOORDRV_STATIC_ASSERT(offsetof(DeviceSettingsBlock, batteryLevel) == 92, "item B at 92");
HMOORDRV_STATIC_ASSERT(offsetof(DeviceSettingsBlock, measurementCount) == 96, "item C at 96");
HMOORDRV_STATIC_ASSERT(offsetof(DeviceSettingsBlock, freeMemory) == 100, "item M at 100");
HMOORDRV_STATIC_ASSERT(offsetof(DeviceSettingsBlock, serial) == 104, "serial at 104");
HMOORDRV_STATIC_ASSERT(sizeof(MeasurementInfoBlock) == 68, "MeasurementInfoBlock is 68 bytes");
HMOORDRV_STATIC_ASSERT(offsetof(MeasurementInfoBlock, firstYear) == 20, "first year at 20");
HMOORDRV_STATIC_ASSERT(offsetof(MeasurementInfoBlock, firstWeekday) == 24, "first weekday at 24");
HMOORDRV_STATIC_ASSERT(offsetof(MeasurementInfoBlock, secondSecond) == 28, "second clock at 28");
HMOORDRV_STATIC_ASSERT(offsetof(MeasurementInfoBlock, noEnd) == 56, "no-end flag at 56");
HMOORDRV_STATIC_ASSERT(offsetof(MeasurementInfoBlock, extraField) == 60, "extra field at 60");
HMOORDRV_STATIC_ASSERT(offsetof(MeasurementInfoBlock, dataLength) == 64, "data length at 64");

#undef HMOORDRV_STATIC_ASSERT

#endif
