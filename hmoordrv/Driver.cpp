/*
 * Finds recorders on the listed ports and runs text commands against the selected one.
 * getDeviceCount rebuilds the device list and selects its first node; the other operations use or
 * change that selection and refuse until the list is ready. An exchange wraps the node's port and
 * the shared timing in a Link, sends through sendCode or sendString and takes the answer through
 * readReply or readData. Two things in a node outlast a call: the settings cache, against which
 * setDeviceSettings compares, and dataLengths, which getMeasurementInfo must fill before
 * getMeasurementData will ask for the data.
 */
#include "hmoordrv/Driver.h"

#include "hmoordrv/Framing.h"
#include "hmoordrv/Log.h"
#include "hmoordrv/Replies.h"
#include "hmoordrv/ResultCodes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hmoor {

namespace {

// Room for a reply's value plus its CR LF '>' and the terminating NUL.
constexpr std::size_t kTerminatorRoom = 3;
constexpr std::size_t kValueReplySize = 32;
constexpr std::size_t kInfoReplySize = 63;
// Exactly CR LF '>' and a NUL, so any longer answer to CGERASE fails with step::tooLong.
constexpr std::size_t kEraseReplySize = 4;

// Item 'S' gives "CGS" and a CR. The CR is already part of the code, so it goes out through
// sendCode; sendString would add a second one.
std::string itemCode(char item) {
    return std::string{'C', 'G', item, '\r'};
}

// What a settings item's failures return.
struct ItemFailures {
    SettingsReadResult notSent;
    SettingsReadResult replyFailed;
};
constexpr ItemFailures kUserNameFailures{SettingsReadResult::UserNameNotSent,
                                         SettingsReadResult::UserNameReplyFailed};
constexpr ItemFailures kZoneOrSerialFailures{SettingsReadResult::ZoneOrSerialNotSent,
                                             SettingsReadResult::ZoneOrSerialReplyFailed};
constexpr ItemFailures kOtherItemFailures{SettingsReadResult::OtherItemNotSent,
                                          SettingsReadResult::OtherItemReplyFailed};

// Reads one settings item (skip 2, trim 3) into value, which holds at most capacity - 1 characters.
SettingsReadResult readItem(Link& link, char item, char* value, std::size_t capacity, ItemFailures failures) {
    if (sendCode(link, itemCode(item)) != step::ok) {
        logFailure("CG%c not sent", item);
        return failures.notSent;
    }
    // With a capacity of 32 the reply has 35 bytes: readReply stores at most 34 and clears the
    // last 3, which leaves 31 characters and room for the NUL.
    std::string reply(capacity + kTerminatorRoom, '\0');
    if (const int result = readReply(link, reply, 2, 3); result != step::ok) {
        logFailure("CG%c reply failed (%d)", item, result);
        return failures.replyFailed;
    }
    // Reached only after a good reply, so a failed item leaves value as it was. The whole capacity
    // is copied; readReply zeroed the buffer first, so the bytes behind the text are NULs.
    std::memcpy(value, reply.data(), capacity);
    value[capacity - 1] = '\0';
    return SettingsReadResult::Done;
}

SettingsReadResult readIntegerItem(Link& link, char item, std::int32_t& value) {
    char text[kValueReplySize];
    if (const auto result = readItem(link, item, text, sizeof text, kOtherItemFailures);
        result != SettingsReadResult::Done)
        return result;
    value = parseDecimal(text);
    return SettingsReadResult::Done;
}

// Stops at the first NUL, so leftover bytes behind a caller's text do not count as a change; size
// bounds the comparison when there is no NUL.
bool sameText(const char* a, const char* b, std::size_t size) {
    return std::strncmp(a, b, size) == 0;
}

using IntegerItem = std::pair<char, std::int32_t DeviceSettingsBlock::*>;
// The member pointers let one loop compare and queue these fields. The array order is the sending
// order, between the time zone and the clock.
constexpr IntegerItem kItemsBeforeClock[] = {
    {'3', &DeviceSettingsBlock::batteryAlarmLimit},
    {'4', &DeviceSettingsBlock::memoryAlarmLimit},
    {'5', &DeviceSettingsBlock::item5},
    {'6', &DeviceSettingsBlock::batteryAlarmOn},
    {'7', &DeviceSettingsBlock::memoryAlarmOn},
};

struct SettingWrite {
    char item;
    std::string value;
};

} // namespace

// Timing is kept by reference, so it must outlive the driver.
Driver::Driver(PortLister lister, PortOpener opener, Timing& timing)
    : lister_(std::move(lister)), opener_(std::move(opener)), timing_(timing) {}

int Driver::getDeviceCount(int* count) {
    std::vector<std::string> paths;
    const int listed = lister_(paths);
    // A failed listing leaves the earlier devices, their open ports and the selection in place,
    // and count reports those.
    if (listed != code(DiscoveryResult::Found)) {
        logFailure("port list unreadable (%d)", listed);
        if (count != nullptr)
            *count = devices_.count();
        return listed;
    }

    // Old ports close before any path is opened again. This also drops each node's cache and data
    // lengths, and makes node pointers taken earlier invalid.
    devices_.clear();
    for (std::size_t position = 0; position < paths.size(); ++position) {
        std::unique_ptr<Transport> port = opener_(paths[position]);
        if (!port)
            continue;
        Link link{*port, timing_};
        char reply[kValueReplySize] = {};
        // After a failed exchange the text is blanked, so no serial number is parsed from a partly
        // received reply.
        if (sendCode(link, itemCode('S')) != step::ok || readReply(link, reply, 0, 0) != step::ok)
            reply[0] = '\0';
        const std::int32_t serial = parseSerialReply(reply);
        // Only a positive serial number makes the port a recorder; otherwise the port is released
        // as the loop moves on.
        if (serial <= 0)
            continue;
        // The position counts all listed paths, including those skipped. If only paths 0 and 2 of
        // three answer, the nodes have port positions 0 and 2 but indexes 1 and 2.
        devices_.appendDevice(std::move(port), serial, static_cast<int>(position));
    }

    if (count != nullptr)
        *count = devices_.count();
    // clear() has already reset the selection and the ready flag, so the other operations refuse
    // until a later discovery succeeds.
    if (devices_.count() == 0)
        return code(DiscoveryResult::NoneFound);
    devices_.setCurrent(devices_.findDeviceByIndex(1));
    devices_.setReady(true);
    return code(DiscoveryResult::Found);
}

// Fills block item by item and stops at the first failure. Items read before it hold new values,
// and the rest keep what the block held on entry.
int Driver::readSettingsInto(DeviceListNode& node, DeviceSettingsBlock& block) {
    Link link{*node.port, timing_};
    if (const auto r = readItem(link, '2', block.timeZone, sizeof block.timeZone, kZoneOrSerialFailures);
        r != SettingsReadResult::Done)
        return code(r);
    const std::pair<char, std::int32_t*> integers[] = {
        {'3', &block.batteryAlarmLimit}, {'4', &block.memoryAlarmLimit}, {'5', &block.item5},
        {'6', &block.batteryAlarmOn},    {'7', &block.memoryAlarmOn},    {'9', &block.shutdownMinutes},
        {'B', &block.batteryLevel},      {'C', &block.measurementCount}, {'M', &block.freeMemory},
    };
    for (const auto& [item, value] : integers) {
        if (const auto r = readIntegerItem(link, item, *value); r != SettingsReadResult::Done)
            return code(r);
    }
    if (const auto r = readItem(link, 'S', block.serial, sizeof block.serial, kZoneOrSerialFailures);
        r != SettingsReadResult::Done)
        return code(r);
    if (const auto r = readItem(link, '1', block.userName, sizeof block.userName, kUserNameFailures);
        r != SettingsReadResult::Done)
        return code(r);
    char clockText[kValueReplySize];
    if (const auto r = readItem(link, '8', clockText, sizeof clockText, kOtherItemFailures);
        r != SettingsReadResult::Done)
        return code(r);
    const auto clock = parseClock(clockText);
    std::copy(clock.begin(), clock.end(), block.clock);
    return code(SettingsReadResult::Done);
}

int Driver::getDeviceSettings(DeviceSettingsBlock* block) {
    DeviceListNode* node = devices_.current();
    if (!devices_.ready() || node == nullptr || block == nullptr)
        return code(SettingsReadResult::NotReady);
    // The read goes into the caller's block first and reaches the cache only when complete. After
    // a failure the caller may hold a partly filled block, while the cache is unchanged.
    const int result = readSettingsInto(*node, *block);
    if (result == code(SettingsReadResult::Done))
        node->cache = *block;
    return result;
}

int Driver::setDeviceSettings(const DeviceSettingsBlock* block) {
    DeviceListNode* node = devices_.current();
    if (!devices_.ready() || node == nullptr || block == nullptr)
        return code(SettingsWriteResult::NotReady);
    if (node->cache.serial[0] == '\0') {
        // Settings never read since discovery: the cache decides what to send, so fill it first.
        if (readSettingsInto(*node, node->cache) != code(SettingsReadResult::Done))
            logFailure("settings read before writing failed");
    }

    const DeviceSettingsBlock& cache = node->cache;
    // Changes are queued before any is sent, so a refused field stops the whole call with no
    // setting written. A new user name together with a clock field of 120 returns ClockRefused,
    // and the name is not sent either.
    std::vector<SettingWrite> writes;
    if (!sameText(block->userName, cache.userName, sizeof block->userName)) {
        if (!isSendableText(block->userName, sizeof block->userName)) {
            logFailure("user name refused: not printable text of at most 32 characters");
            return code(SettingsWriteResult::NameOrZoneRefused);
        }
        writes.push_back({'1', block->userName});
    }
    if (!sameText(block->timeZone, cache.timeZone, sizeof block->timeZone)) {
        if (!isSendableText(block->timeZone, sizeof block->timeZone)) {
            logFailure("time zone refused: not printable text of at most 6 characters");
            return code(SettingsWriteResult::NameOrZoneRefused);
        }
        writes.push_back({'2', block->timeZone});
    }
    for (const auto& [item, field] : kItemsBeforeClock) {
        if (block->*field != cache.*field)
            writes.push_back({item, std::to_string(block->*field)});
    }
    if (!std::equal(std::begin(block->clock), std::end(block->clock), std::begin(cache.clock))) {
        std::string clockText;
        if (!formatClock(block->clock, clockText)) {
            logFailure("clock refused: a field lies outside 0-99");
            return code(SettingsWriteResult::ClockRefused);
        }
        writes.push_back({'8', clockText});
    }
    if (block->shutdownMinutes != cache.shutdownMinutes)
        writes.push_back({'9', std::to_string(block->shutdownMinutes)});

    Link link{*node->port, timing_};
    for (const SettingWrite& write : writes) {
        // A shutdown time changed to 15 becomes "CS9:15"; sendString adds the CR.
        const std::string command = std::string("CS") + write.item + ':' + write.value;
        if (sendString(link, command) != step::ok) {
            logFailure("CS%c not sent", write.item);
            return code(write.item == '1' || write.item == '2' ? SettingsWriteResult::NameOrZoneNotSent
                                                               : SettingsWriteResult::OtherItemNotSent);
        }
        // The clock item gets its long wait here because readReply's own waits start from only 100
        // ms.
        if (write.item == '8')
            timing_.sleepMs(kCs8ReplyWaitMs);
        char reply[kValueReplySize];
        if (const int result = readReply(link, reply, 0, 0); result != step::ok) {
            logFailure("CS%c reply failed (%d)", write.item, result);
            return code(SettingsWriteResult::ReplyFailed);
        }
        // The second character of the reply is the status. Anything but '0' is returned as its
        // character code, so a '3' gives 51, not a SettingsWriteResult. The cast keeps codes above
        // 127 positive where char is signed. Sending stops here, and items already accepted stay
        // written.
        if (reply[1] != '0') {
            logFailure("recorder refused item %c with '%c'", write.item, reply[1]);
            return static_cast<unsigned char>(reply[1]);
        }
    }
    return code(SettingsWriteResult::Done);
}

// commandWithNumber is tested last and also builds the command, so a number it rejects gives
// Refused before anything is sent.
int Driver::getMeasurementInfo(int number, MeasurementInfoBlock* info) {
    DeviceListNode* node = devices_.current();
    std::string command;
    if (!devices_.ready() || node == nullptr || info == nullptr || !commandWithNumber("CGI", number, command))
        return code(MeasurementResult::Refused);
    Link link{*node->port, timing_};
    if (sendString(link, command) != step::ok) {
        logFailure("%s not sent", command.c_str());
        return code(MeasurementResult::NotSent);
    }
    char reply[kInfoReplySize];
    if (const int result = readReply(link, reply, 0, 0); result != step::ok) {
        logFailure("%s reply failed (%d)", command.c_str(), result);
        return code(MeasurementResult::ReplyFailed);
    }
    *info = parseMeasurementInfo(reply);
    // This becomes the buffer bound in getMeasurementData. A negative length is stored as 0, since
    // casting -1 to size_t would give a huge bound.
    node->dataLengths[number] = static_cast<std::size_t>(std::max(info->dataLength, 0));
    return code(MeasurementResult::Done);
}

// Fills memory the caller owns; *buffer itself is not replaced. No size is passed in, so the
// caller must provide at least the dataLength bytes that getMeasurementInfo last reported for this
// number.
int Driver::getMeasurementData(int number, void** buffer) {
    DeviceListNode* node = devices_.current();
    std::string command;
    if (!devices_.ready() || node == nullptr || buffer == nullptr || *buffer == nullptr ||
        !commandWithNumber("CGD", number, command))
        return code(MeasurementResult::Refused);
    const auto known = node->dataLengths.find(number);
    // Without a recorded length there is no bound for the write. That is also the case after
    // removeMeasurements or a new discovery, so the information has to be read again.
    if (known == node->dataLengths.end()) {
        logFailure("data of measurement %d asked for before its information", number);
        return code(MeasurementResult::Refused);
    }
    Link link{*node->port, timing_};
    if (sendString(link, command) != step::ok) {
        logFailure("%s not sent", command.c_str());
        return code(MeasurementResult::NotSent);
    }
    std::size_t length = 0;
    // readData checks the announced size against this span before storing data, so a block larger
    // than the recorded length fails without touching the buffer.
    const std::span<std::uint8_t> destination(static_cast<std::uint8_t*>(*buffer), known->second);
    if (const int result = readData(link, destination, length); result != step::ok) {
        logFailure("%s data block failed (%d)", command.c_str(), result);
        return code(MeasurementResult::ReplyFailed);
    }
    // A block shorter than the measurement leaves the rest of the caller's buffer unfilled.
    if (length != known->second) {
        logFailure("%s data block of %zu bytes, measurement holds %zu", command.c_str(), length,
                   known->second);
        return code(MeasurementResult::ReplyFailed);
    }
    return code(MeasurementResult::Done);
}

int Driver::removeMeasurements() {
    DeviceListNode* node = devices_.current();
    if (!devices_.ready() || node == nullptr)
        return code(CommandResult::Failed);
    Link link{*node->port, timing_};
    // Forgotten before the erase is sent, so even when its reply fails, data cannot be requested
    // with a length from before it.
    node->dataLengths.clear();
    sendString(link, "CGERASE");
    // Blocks the caller for a nominal 40 seconds before the reply is looked for.
    timing_.sleepMs(kEraseReplyWaitMs);
    char reply[kEraseReplySize];
    if (const int result = readReply(link, reply, 0, 0); result != step::ok) {
        logFailure("CGERASE reply failed (%d)", result);
        return code(CommandResult::Failed);
    }
    // Success is a reply made of the end marker alone; trim is 0 above so that the marker is still
    // there to compare.
    return code(kReplyEnd == reply ? CommandResult::Done : CommandResult::Failed);
}

// A finder that matched nothing passes null, which fails and leaves the current selection
// unchanged.
int Driver::selectNode(DeviceListNode* node) {
    if (!devices_.ready() || node == nullptr)
        return code(CommandResult::Failed);
    devices_.setCurrent(node);
    return code(CommandResult::Done);
}

// Takes the position in the port list, which starts at 0 and can have gaps, unlike the 1-based
// index below.
int Driver::selectDevice_CommPort(int portPosition) {
    return selectNode(devices_.findByPortPosition(portPosition));
}

int Driver::selectDevice_Index(int index) {
    return selectNode(devices_.findDeviceByIndex(index));
}

int Driver::selectDevice_SerialNumber(int serialNumber) {
    return selectNode(devices_.findBySerial(serialNumber));
}

} // namespace hmoor
