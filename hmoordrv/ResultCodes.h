#pragma once

// The numbers the exports return, named per operation as hmoordrv.h documents them. The numbers
// are the C interface and never change; code() turns a name into its number at the export.
namespace hmoor {

// 2 to 4 come only from the Windows registry: the USB device tree, a bridge key, an instance key.
enum class DiscoveryResult : int {
    Found = 0,
    PortListUnreadable = 1,
    UsbTreeUnreadable = 2,
    BridgeKeyUnreadable = 3,
    InstanceKeyUnreadable = 4,
    NoneFound = 5,
};

// Which reply of the settings read failed: the user name (CG1), the time zone or serial (CG2,
// CGS) or another item.
enum class SettingsReadResult : int {
    Done = 0,
    NotReady = 1,
    UserNameNotSent = 1,
    UserNameReplyFailed = 2,
    ZoneOrSerialNotSent = 3,
    ZoneOrSerialReplyFailed = 4,
    OtherItemNotSent = 5,
    OtherItemReplyFailed = 6,
};

// Besides these, a write the recorder refuses returns its refusal character's code.
enum class SettingsWriteResult : int {
    Done = 0,
    NameOrZoneNotSent = 1,
    NameOrZoneRefused = 1, // not printable text of its length
    OtherItemNotSent = 2,
    ClockRefused = 2, // a field outside 0-99
    ReplyFailed = 4,
    NotReady = 5,
};

// Measurement information and data. Refused: not ready, a number outside 0-999, no buffer, or
// data asked for before its information.
enum class MeasurementResult : int { Done = 0, Refused = 1, NotSent = 2, ReplyFailed = 4 };

// Erasing and selecting a recorder.
enum class CommandResult : int { Done = 0, Failed = 1 };

template <class Result> constexpr int code(Result result) {
    return static_cast<int>(result);
}

} // namespace hmoor
