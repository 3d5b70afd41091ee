/* HW2Driver: the second-generation recorder driver.
 *
 * Every device operation exists twice: with a zero-based device index (the desktop program)
 * and, with the suffix Ex, with the recorder's serial text (the browser plug-in). Device
 * operations return 1 on success and 0 (or -1 where noted) on failure. Memory handed out by
 * the driver (measurement lists, measurement data) goes back only through its free functions.
 *
 * Records are byte-packed little-endian; their byte positions are part of the interface.
 */
#ifndef HW2DRIVER_HW2DRIVER_H
#define HW2DRIVER_HW2DRIVER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define HW2_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define HW2_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if defined(HW2DRIVER_BUILDING)
#define HW2_API __attribute__((visibility("default")))
#else
#define HW2_API
#endif

/* Standard call on 32-bit Windows; other targets have one convention. */
#if defined(_WIN32)
#define HW2_CALL __stdcall
#else
#define HW2_CALL
#endif

/* Largest number of recorders the driver lists, and the bytes of one serial entry. */
#define HW2_MAX_DEVICES 50
#define HW2_SERIAL_ENTRY_BYTES 13

#pragma pack(push, 1)

/* The recorder clock. */
typedef struct HW2_DeviceTime {
    uint8_t year; /* year minus 2000 */
    uint8_t mday; /* 1-31 */
    uint8_t mon;  /* 1-12 */
    uint8_t hour; /* 0-23 */
    uint8_t wday; /* 0 = Sunday ... 6 = Saturday */
    uint8_t sec;
    uint8_t min;
} HW2_DeviceTime;

typedef struct HW2_DeviceStatus {
    HW2_DeviceTime deviceTime;
    uint8_t notWritten7[5];
    uint32_t usageSeconds;
    uint32_t lifetimeMeasurements;
    uint16_t rawStatus24;
    char deviceSerial[12]; /* no terminator */
    uint8_t freeMemoryPercentage;
    uint8_t batteryLevel;
    uint16_t rawStatus12;
    uint8_t rawStatus14;
    uint8_t rawStatus15;
    uint8_t firmwareMinor; /* binary-coded decimal */
    uint8_t firmwareMajor; /* binary-coded decimal */
} HW2_DeviceStatus;

typedef struct HW2_MeasurementInfo {
    uint32_t guid; /* measurement id */
    uint8_t flag;
    uint8_t notWritten5[3];
    uint32_t accSampleIntervalUs; /* 1250, 2500, 5000, 10000, 20000, 80000, 160000 or 640000 */
    uint8_t gRange;               /* g-range code */
    uint8_t sampleWidth;          /* 8, 14, or 0 for an unknown width */
    uint8_t flagBits9;
    uint8_t flagBits5;
    HW2_DeviceTime startTime;
    HW2_DeviceTime endTime;
    uint8_t notWritten30[2];
    uint32_t dataSize; /* bytes */
} HW2_MeasurementInfo;

typedef struct HW2_DeviceSettings {
    char deviceId[32]; /* device name, NUL-padded */
    int32_t timeZone;
    int32_t battAlarmLevel;
    int32_t memAlarmLevel;
    int32_t battAlarm; /* 1 = on */
    int32_t memAlarm;  /* 1 = on */
    uint8_t notUsed52[16];
    uint16_t rawSettings64;
    uint8_t nightModeStart;
    uint8_t nightModeEnd;
    uint8_t nightMode; /* 1 = on */
    uint8_t ledBrightnessNormal;
    uint8_t ledBrightnessDimmed;
    uint8_t ledBrightness2Normal;
    uint8_t ledBrightness2Dimmed;
    uint8_t ledBrightness3Normal;
    uint8_t ledBrightness3Dimmed;
    uint8_t accelerometerEnabled; /* 1 = on */
    uint8_t accelerometerSamplingFrequency;
    uint8_t accelerometerGscale;
    uint8_t accelerometerAccuracy; /* 1 = 8 bits, 2 = 14 bits */
    uint8_t rawSettings48;
    uint8_t rawSettings52;
    uint8_t rawSettings53;
    uint16_t rawSettings54;
} HW2_DeviceSettings;

typedef struct HW2_AccSample {
    int16_t x;
    int16_t y;
    int16_t z;
    uint8_t notUsed6[2];
    int32_t time; /* ms from the measurement start, drift-corrected */
} HW2_AccSample;

#pragma pack(pop)

/* A downloaded measurement. The beat-to-beat intervals are the timed values (the series
 * with time marks); read them through hw2BeatIntervals. Naturally aligned: on 32-bit targets
 * that is the packed 24-byte layout, and on 64-bit ones the pointers stay aligned. */
typedef struct HW2_MeasurementData {
    int32_t rrCount;
    int32_t accCount;
    int32_t timedCount;
    uint16_t* rrValues;
    uint16_t* timedValues;
    HW2_AccSample* accSamples;
} HW2_MeasurementData;

HW2_STATIC_ASSERT(sizeof(HW2_DeviceTime) == 7, "HW2_DeviceTime is 7 bytes");
HW2_STATIC_ASSERT(sizeof(HW2_DeviceStatus) == 42, "HW2_DeviceStatus is 42 bytes");
HW2_STATIC_ASSERT(offsetof(HW2_DeviceStatus, usageSeconds) == 12, "usageSeconds at 12");
HW2_STATIC_ASSERT(offsetof(HW2_DeviceStatus, deviceSerial) == 22, "deviceSerial at 22");
HW2_STATIC_ASSERT(offsetof(HW2_DeviceStatus, firmwareMinor) == 40, "firmwareMinor at 40");
HW2_STATIC_ASSERT(sizeof(HW2_MeasurementInfo) == 36, "HW2_MeasurementInfo is 36 bytes");
HW2_STATIC_ASSERT(offsetof(HW2_MeasurementInfo, startTime) == 16, "startTime at 16");
HW2_STATIC_ASSERT(offsetof(HW2_MeasurementInfo, dataSize) == 32, "dataSize at 32");
HW2_STATIC_ASSERT(sizeof(HW2_DeviceSettings) == 88, "HW2_DeviceSettings is 88 bytes");
HW2_STATIC_ASSERT(offsetof(HW2_DeviceSettings, rawSettings64) == 68, "rawSettings64 at 68");
HW2_STATIC_ASSERT(offsetof(HW2_DeviceSettings, accelerometerEnabled) == 79, "accelerometerEnabled at 79");
HW2_STATIC_ASSERT(offsetof(HW2_DeviceSettings, rawSettings54) == 86, "rawSettings54 at 86");
HW2_STATIC_ASSERT(sizeof(HW2_AccSample) == 12, "HW2_AccSample is 12 bytes");
HW2_STATIC_ASSERT(offsetof(HW2_AccSample, time) == 8, "time at 8");
/* Three counts and three pointers: 24 bytes on 32-bit targets, 40 on 64-bit ones. */
HW2_STATIC_ASSERT(sizeof(void*) == 4
                      ? sizeof(HW2_MeasurementData) == 24 && offsetof(HW2_MeasurementData, rrValues) == 12
                      : sizeof(HW2_MeasurementData) == 40 && offsetof(HW2_MeasurementData, rrValues) == 16,
                  "HW2_MeasurementData layout");
HW2_STATIC_ASSERT(offsetof(HW2_MeasurementData, timedCount) == 8, "timedCount at 8");

/* The beat-to-beat intervals (ms) of a downloaded measurement, as both callers take them. */
static inline const uint16_t* hw2BeatIntervals(const HW2_MeasurementData* data, int* count) {
    *count = data->timedValues ? data->timedCount : 0;
    return data->timedValues;
}

HW2_API int HW2_CALL HW2_interfaceInit(int unused);
/* Switches the log off and releases its buffer. Returns 0. */
HW2_API int HW2_CALL HW2_interfaceExit(int unused);

/* The connected recorders. One whose serial cannot be read is listed with an empty serial at its
 * place; one found gone while it is listed (unplugged during the call) is left out. */
HW2_API int HW2_CALL HW2_getDeviceCount(void);
/* Writes HW2_SERIAL_ENTRY_BYTES per recorder (at most HW2_MAX_DEVICES); returns the count. */
HW2_API int HW2_CALL HW2_getDeviceSerialNumbers(char* serials);

HW2_API int HW2_CALL HW2_getDeviceStatus(int index, HW2_DeviceStatus* status);
HW2_API int HW2_CALL HW2_getDeviceStatusEx(const char* serial, HW2_DeviceStatus* status);

/* Returns the number of measurements and stores a driver-owned array (also for 0 entries);
 * stores a null pointer and returns 0 when the recorder cannot be opened, and returns 0 with
 * *infos left as it was when the recorder opened but its list failed. */
HW2_API int HW2_CALL HW2_getMeasurementInfos(int index, HW2_MeasurementInfo** infos);
HW2_API int HW2_CALL HW2_getMeasurementInfosEx(const char* serial, HW2_MeasurementInfo** infos);
/* 0 when *infos is null, else releases it and returns 1; *infos is left as it was. */
HW2_API int HW2_CALL HW2_freeMeasurementInfos(HW2_MeasurementInfo** infos);

/* 1 downloaded; 0 otherwise (the record is zeroed when the recorder cannot be opened and
 * left untouched on any other failure). */
HW2_API int HW2_CALL HW2_getMeasurementData(int index, int measurementId, HW2_MeasurementData* data);
HW2_API int HW2_CALL HW2_getMeasurementDataEx(const char* serial, int measurementId,
                                              HW2_MeasurementData* data);
/* Releases each of the three arrays that is not null and returns 1; the record is left as it
 * was. */
HW2_API int HW2_CALL HW2_freeMeasurementData(HW2_MeasurementData* data);

HW2_API int HW2_CALL HW2_getDeviceSettings(int index, HW2_DeviceSettings* settings);
HW2_API int HW2_CALL HW2_getDeviceSettingsEx(const char* serial, HW2_DeviceSettings* settings);
/* Reads the recorder's settings block, overlays the record's fields and writes it back. */
HW2_API int HW2_CALL HW2_setDeviceSettings(int index, const HW2_DeviceSettings* settings);
HW2_API int HW2_CALL HW2_setDeviceSettingsEx(const char* serial, const HW2_DeviceSettings* settings);

/* The HW2_DeviceTime bytes 0-3 in timeLow (byte 0 lowest), bytes 4-6 in the low three bytes
 * of timeHigh. 1 accepted; 0 refused or failed; -1 recorder not opened. */
HW2_API int HW2_CALL HW2_setDeviceTime(int index, int timeLow, int timeHigh);
HW2_API int HW2_CALL HW2_setDeviceTimeEx(const char* serial, int timeLow, int timeHigh);
/* 1 accepted; 0 refused or failed; -1 recorder not opened. */
HW2_API int HW2_CALL HW2_setDefaultSettings(int index);
HW2_API int HW2_CALL HW2_setDefaultSettingsEx(const char* serial);

HW2_API int HW2_CALL HW2_deleteAllMeasurements(int index);
HW2_API int HW2_CALL HW2_deleteAllMeasurementsEx(const char* serial);
HW2_API int HW2_CALL HW2_deleteMeasurement(int index, int measurementId);
HW2_API int HW2_CALL HW2_deleteMeasurementEx(const char* serial, int measurementId);
HW2_API int HW2_CALL HW2_rebootDevice(int index, int mode);
HW2_API int HW2_CALL HW2_rebootDeviceEx(const char* serial, int mode);
HW2_API int HW2_CALL HW2_formatDevice(int index);
HW2_API int HW2_CALL HW2_formatDeviceEx(const char* serial);

/* Sets the log level (lines are kept from level 4) and replaces the log buffer by a new
 * zero-filled one of the given size; returns the new buffer. */
HW2_API char* HW2_CALL HW2_setLogLevel(int level, int bufferBytes);
/* Copies the kept lines (each ending in NUL) to dest, which holds at least the buffer size,
 * empties the log and returns the bytes copied; 0 when dest is null or no log exists. */
HW2_API int HW2_CALL HW2_getDriverLogs(char* dest);

#ifdef __cplusplus
}
#endif

#endif
