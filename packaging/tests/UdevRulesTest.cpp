// The generated udev rules: each line a comment or a rule of known match keys and one
// TAG+="uaccess", naming exactly the recorder ids the drivers are built with and granting
// exactly the bridge ports that the first-generation driver takes for recorders.
#include "HW2Driver/src/DevicePath.h"
#include "hmoordrv/PortDiscovery.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cctype>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// One comparison or assignment of a rule, held as copies of the matched text, so the pairs outlive
// the line and the regex match they came from. The value is kept without its quotes.
struct Pair {
    std::string key;
    std::string op;
    std::string value;
};

// The "KEY op "value"" pairs of a rule, separated by commas; nothing when the line has another form.
std::optional<std::vector<Pair>> splitRule(const std::string& line) {
    // The operator alternatives list the two-character forms before the plain =, and the value
    // must be quoted. Group 4 holds the separator: a comma, or nothing at the end of the line.
    static const std::regex pair(
        R"re(\s*([A-Z]+(?:\{[A-Za-z0-9_]+\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    std::vector<Pair> pairs;
    auto at = line.cbegin();
    std::smatch match;
    while (at != line.cend()) {
        // match_continuous pins each match to the current position. Without it the search would
        // skip over text it cannot read and still report the pairs behind it, so a missing comma
        // or an unquoted value would go unnoticed.
        if (!std::regex_search(at, line.cend(), match, pair, std::regex_constants::match_continuous))
            return std::nullopt;
        pairs.push_back({match[1], match[2], match[3]});
        at = match[0].second;
        // An empty separator is accepted only where the line ends.
        if (match[4].length() == 0 && at != line.cend())
            return std::nullopt;
    }
    if (pairs.empty())
        return std::nullopt;
    return pairs;
}

// Why the rule grants more than the user's access to a recorder, or "" when it does not: a USB
// rule names vendor and product, a serial port's names the bridge's product and serial.
std::string ruleFault(const std::string& line) {
    // Keys that merely narrow a rule. They are accepted with == alone, so ATTR{idProduct}="0004",
    // an assignment, is refused, as are keys such as MODE, GROUP or RUN that are absent from this
    // set.
    static const std::set<std::string> matchKeys{"SUBSYSTEM",       "ENV{DEVTYPE}",    "ATTR{idVendor}",
                                                 "ATTR{idProduct}", "ATTRS{idVendor}", "ATTRS{idProduct}",
                                                 "ATTRS{serial}"};
    const auto pairs = splitRule(line);
    if (!pairs)
        return "not a list of KEY op \"value\" pairs";
    // The facts are gathered over the whole line and judged after the loop, so the order of the
    // keys in a rule does not matter.
    int tags = 0;
    bool namesProduct = false;
    bool namesVendor = false;
    bool namesSerial = false;
    bool serialPort = false;
    for (const Pair& p : *pairs) {
        if (p.key == "TAG" && p.op == "+=" && p.value == "uaccess") {
            ++tags;
        } else if (matchKeys.count(p.key) && p.op == "==") {
            // A substring test, so that both ATTR{idProduct}, the device's own attribute, and
            // ATTRS{idProduct}, one looked up through its parents, count as naming the product.
            namesProduct = namesProduct || p.key.find("idProduct") != std::string::npos;
            namesVendor = namesVendor || p.key.find("idVendor") != std::string::npos;
            namesSerial = namesSerial || p.key == "ATTRS{serial}";
            serialPort = serialPort || (p.key == "SUBSYSTEM" && p.value == "tty");
        } else {
            return p.key + p.op + "\"" + p.value + "\" is not allowed";
        }
    }
    // Zero tags would grant nothing and a repeated tag is refused too; only a count of one passes.
    if (tags != 1)
        return "TAG+=\"uaccess\" must be there once";
    if (!namesProduct)
        return "no product id";
    if (serialPort && !namesSerial)
        return "no serial: every bridge of that product would be open";
    if (!serialPort && !namesVendor)
        return "no vendor id";
    return {};
}

// The value of the first pair with this key, whatever its operator, or an empty string when the
// key is absent. Callers compare the result, so a missing key shows up as a mismatch.
std::string value(const std::vector<Pair>& pairs, const std::string& key) {
    for (const Pair& p : pairs) {
        if (p.key == key)
            return p.value;
    }
    return {};
}

// Four lower-case hex digits with leading zeros, the form in which sysfs shows USB ids and rules
// match them: 4 becomes "0004". The buffer holds the digits and the terminating null, and a 16-bit
// id never needs more.
std::string hex4(uint16_t id) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

// The lambda takes unsigned char because std::tolower is undefined for negative char values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<std::string> ruleLines() {
    QFile file(QStringLiteral(UDEV_RULES_FILE));
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. After a failed open the list stays empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << UDEV_RULES_FILE;
    std::vector<std::string> lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QByteArray text = line.trimmed();
        if (!text.isEmpty() && !text.startsWith('#'))
            lines.push_back(text.toStdString());
    }
    return lines;
}

TEST(UdevRuleCheck, RefusesEverythingBeyondTheUsersAccess) {
    const std::pair<const char*, bool> cases[] = {
        {R"(SUBSYSTEM=="usb", ATTR{idVendor}=="2f4d", ATTR{idProduct}=="0004", TAG+="uaccess")", true},
        {R"(SUBSYSTEM=="tty", ATTRS{idProduct}=="ea60", ATTRS{serial}=="HV_*", TAG+="uaccess")", true},
        {R"(SUBSYSTEM=="tty", ATTRS{idVendor}=="10c4", ATTRS{idProduct}=="ea60", TAG+="uaccess")", false},
        {R"(SUBSYSTEM=="usb", ATTR{idProduct}=="0004", TAG+="uaccess")", false},
        {R"(SUBSYSTEM=="usb", ATTR{idProduct}=="0004", MODE="0666")", false},
        {R"(SUBSYSTEM=="usb", ATTR{idProduct}=="0004", TAG+="uaccess", MODE="0666")", false},
        {R"(SUBSYSTEM=="usb", ATTR{idProduct}=="0004", TAG+="uaccess", GROUP="plugdev")", false},
        {R"(SUBSYSTEM=="usb", ATTR{idProduct}=="0004", TAG+="uaccess", OWNER="root")", false},
        {R"(SUBSYSTEM=="usb", ATTR{idProduct}=="0004", TAG+="uaccess", RUN+="/bin/sh")", false},
        {R"(SUBSYSTEM=="usb", ATTR{idProduct}=="0004", TAG+="systemd")", false},
        {R"(SUBSYSTEM=="usb", ATTR{idProduct}="0004", TAG+="uaccess")", false},
        {R"(SUBSYSTEM=="usb", ATTR{idProduct}=="0004", TAG+="uaccess", TAG+="uaccess")", false},
        {R"(SUBSYSTEM=="usb", TAG+="uaccess")", false},
        {R"(SUBSYSTEM=="usb", ATTR{idProduct}==0004, TAG+="uaccess")", false},
        {R"(SUBSYSTEM=="usb" ATTR{idProduct}=="0004", TAG+="uaccess")", false},
        {R"(PROGRAM=="/bin/true", ATTR{idProduct}=="0004", TAG+="uaccess")", false},
    };
    // Checks only whether a fault was found; the reason itself goes into the failure message, not
    // the comparison.
    for (const auto& [line, sound] : cases)
        EXPECT_EQ(ruleFault(line).empty(), sound) << line << ": " << ruleFault(line);
}

// A serial-port rule's match on one USB device above the port, as udev makes it: every ATTRS key
// must match that one device, values as shell globs.
struct BridgeRule {
    std::vector<Pair> attributes;

    // True when every stored attribute matches the port. An empty list would match any port, but
    // ruleFault already reports a tty rule that has no serial.
    bool grants(const hmoor::TtyPort& port) const {
        for (const Pair& p : attributes) {
            // The last branch takes every remaining key as the serial, which relies on ruleFault
            // admitting just three ATTRS keys.
            const std::string& actual = p.key == "ATTRS{idVendor}"    ? port.vendorId
                                        : p.key == "ATTRS{idProduct}" ? port.productId
                                                                      : port.usbSerial;
            // fnmatch compares case-sensitively with these flags: HV_* matches HV_000123 and the
            // bare HV_, but not hv_000777.
            if (::fnmatch(p.value.c_str(), actual.c_str(), 0) != 0)
                return false;
        }
        return true;
    }
};

struct GeneratedRules {
    std::set<std::pair<std::string, std::string>> usbIds;
    std::vector<BridgeRule> bridges;
};

// Sorts the file's rules into USB id pairs and serial-port rules for the tests below. Problems are
// recorded with EXPECT and the loop goes on, so one bad line does not hide the next; a line that
// cannot be split is left out.
GeneratedRules generatedRules() {
    GeneratedRules rules;
    for (const std::string& line : ruleLines()) {
        EXPECT_EQ(ruleFault(line), "") << line;
        const auto pairs = splitRule(line);
        if (!pairs)
            continue;
        const std::string subsystem = value(*pairs, "SUBSYSTEM");
        if (subsystem == "usb") {
            // Restricts the rule to the USB device itself, as its interfaces also appear in the
            // usb subsystem with another DEVTYPE.
            EXPECT_EQ(value(*pairs, "ENV{DEVTYPE}"), "usb_device") << line;
            rules.usbIds.insert({value(*pairs, "ATTR{idVendor}"), value(*pairs, "ATTR{idProduct}")});
            continue;
        }
        EXPECT_EQ(subsystem, "tty") << line;
        BridgeRule bridge;
        for (const Pair& p : *pairs) {
            // rfind with position 0 is a prefix test. It leaves out SUBSYSTEM and TAG, which
            // BridgeRule::grants would otherwise compare with the serial.
            if (p.key.rfind("ATTRS{", 0) == 0)
                bridge.attributes.push_back(p);
        }
        rules.bridges.push_back(bridge);
    }
    return rules;
}

TEST(UdevRules, GrantTheHw2RecordersTheDriverOpens) {
    // Equality of whole sets fails for a missing id and for an extra one alike.
    EXPECT_EQ(generatedRules().usbIds, (std::set<std::pair<std::string, std::string>>{
                                           {hex4(hw2::kRecorderVendorId), hex4(hw2::kRecorderProductId)}}));
}

// Every port a rule opens to the user is one the driver takes for a recorder, and the other way
// round: for each bridge product (in either case) of any vendor, and for products, serials and
// vendors that are near misses.
TEST(UdevRules, GrantExactlyTheBridgePortsTheDriverTakes) {
    const GeneratedRules rules = generatedRules();
    ASSERT_FALSE(rules.bridges.empty());
    std::vector<std::string> products{"ea61", "0001", "8a8f", ""};
    for (std::string_view id : hmoor::kBridgeProductIds) {
        // Keeps what follows the first underscore. Without one, find returns npos, adding 1 wraps
        // to 0, and the whole id is kept.
        const std::string digits(id.substr(id.find('_') + 1));
        products.push_back(lower(digits));
        std::string upper = digits;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        products.push_back(upper);
    }
    const std::string prefix(hmoor::kRecorderSerialPrefix);
    // In order: a full serial, the prefix in lower case, the bare prefix, the prefix not at the
    // start, the prefix one character short, an unrelated serial and none at all.
    const std::string serials[] = {prefix + "000123",
                                   lower(prefix) + "000777",
                                   prefix,
                                   "X" + prefix + "1",
                                   prefix.substr(0, prefix.size() - 1),
                                   "0001",
                                   ""};
    const std::string vendors[] = {"10c4", "0403", "1a86", "ffff", ""};
    // Counts the ports the driver accepts. If rules and driver both refused everything, each
    // comparison would still pass, so the final check needs at least one.
    int taken = 0;
    for (const std::string& product : products) {
        for (const std::string& serial : serials) {
            for (const std::string& vendor : vendors) {
                const hmoor::TtyPort port{"/dev/ttyUSB0", vendor, product, serial};
                // The driver gets a list of one port, so a non-empty result is its verdict on that
                // port alone. Each product meets 7 serials and 5 vendors, 35 ports.
                const bool driverTakes = !hmoor::recorderBridgePorts({port}).empty();
                const bool granted = std::any_of(rules.bridges.begin(), rules.bridges.end(),
                                                 [&](const BridgeRule& rule) { return rule.grants(port); });
                EXPECT_EQ(granted, driverTakes)
                    << "vendor " << vendor << ", product " << product << ", serial " << serial;
                taken += driverTakes ? 1 : 0;
            }
        }
    }
    EXPECT_GT(taken, 0);
}

// The uaccess tag becomes the user's access in 73-seat-late.rules, so these rules must come first.
TEST(UdevRules, ComeBeforeTheSeatRules) {
    // udev processes rules files in the order of their names, whatever folder they are in. Plain
    // string comparison mirrors that: 70-x.rules passes, 73-x.rules does not, because x sorts
    // after s.
    const QString name = QFileInfo(QStringLiteral(UDEV_RULES_FILE)).fileName();
    EXPECT_LT(name, QStringLiteral("73-seat-late.rules")) << name.toStdString();
}

} // namespace
