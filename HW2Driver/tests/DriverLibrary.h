/*
 * Loads the driver's shared library on construction, fills one typed function pointer for each
 * listed export, and unloads it on destruction. Members are initialised in the order they are
 * declared, so the handle is ready before the first look-up. A missing library or export is
 * recorded as a test failure and leaves a null pointer. The pointers must not be used once the
 * object is gone.
 */
#pragma once

#include "HW2Driver/HW2Driver.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

// The built shared library, loaded as a program loads it, with its exports looked up by name.
struct DriverLibrary {
    // First member: the look-ups below need it.
    void* handle = dlopen(HW2DRIVER_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);

    DriverLibrary() { EXPECT_NE(handle, nullptr) << dlerror(); }
    ~DriverLibrary() {
        if (handle) {
            dlclose(handle);
        }
    }
    // A copy would hold the same handle and close it a second time.
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    template <typename F> F* get(const char* name) {
        // Without a handle dlsym is skipped, so the message from dlopen is still there for the
        // constructor body, which runs after all look-ups.
        auto* f = reinterpret_cast<F*>(handle ? dlsym(handle, name) : nullptr);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

// The type comes from the declaration in the public header, so a changed signature is followed
// here. The leading :: picks the global function and not the member of the same name.
#define HW2_EXPORT(name) decltype(&::name) name = get<decltype(::name)>(#name)
    HW2_EXPORT(HW2_interfaceInit);
    HW2_EXPORT(HW2_interfaceExit);
    HW2_EXPORT(HW2_getDeviceCount);
    HW2_EXPORT(HW2_getDeviceSerialNumbers);
    HW2_EXPORT(HW2_getDeviceStatus);
    HW2_EXPORT(HW2_getDeviceStatusEx);
    HW2_EXPORT(HW2_getMeasurementInfos);
    HW2_EXPORT(HW2_getMeasurementInfosEx);
    HW2_EXPORT(HW2_freeMeasurementInfos);
    HW2_EXPORT(HW2_getMeasurementData);
    HW2_EXPORT(HW2_getMeasurementDataEx);
    HW2_EXPORT(HW2_freeMeasurementData);
    HW2_EXPORT(HW2_getDeviceSettings);
    HW2_EXPORT(HW2_getDeviceSettingsEx);
    HW2_EXPORT(HW2_setDeviceSettings);
    HW2_EXPORT(HW2_setDeviceSettingsEx);
    HW2_EXPORT(HW2_setDeviceTime);
    HW2_EXPORT(HW2_setDeviceTimeEx);
    HW2_EXPORT(HW2_setDefaultSettings);
    HW2_EXPORT(HW2_setDefaultSettingsEx);
    HW2_EXPORT(HW2_deleteAllMeasurements);
    HW2_EXPORT(HW2_deleteAllMeasurementsEx);
    HW2_EXPORT(HW2_deleteMeasurement);
    HW2_EXPORT(HW2_deleteMeasurementEx);
    HW2_EXPORT(HW2_rebootDevice);
    HW2_EXPORT(HW2_rebootDeviceEx);
    HW2_EXPORT(HW2_formatDevice);
    HW2_EXPORT(HW2_formatDeviceEx);
    HW2_EXPORT(HW2_setLogLevel);
    HW2_EXPORT(HW2_getDriverLogs);
#undef HW2_EXPORT
};
