// The generated udev rules: each line a comment or a rule of known match keys and one
// TAG+="uaccess", naming exactly the recorder ids the drivers are built with.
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

struct Pair {
    std::string key;
    std::string op;
    std::string value;
};

// The "KEY op "value"" pairs of a rule, separated by commas; nothing when the line has another form.
std::optional<std::vector<Pair>> splitRule(const std::string& line) {
    static const std::regex pair(
        R"re(\s*([A-Z]+(?:\{[A-Za-z0-9_]+\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    std::vector<Pair> pairs;
    auto at = line.cbegin();
    std::smatch match;
    while (at != line.cend()) {
        if (!std::regex_search(at, line.cend(), match, pair, std::regex_constants::match_continuous))
            return std::nullopt;
        pairs.push_back({match[1], match[2], match[3]});
        at = match[0].second;
        if (match[4].length() == 0 && at != line.cend())
            return std::nullopt;
    }
    if (pairs.empty())
        return std::nullopt;
    return pairs;
}

// Why the rule grants more than the user's access to a recorder, or "" when it does not.
std::string ruleFault(const std::string& line) {
    static const std::set<std::string> matchKeys{"SUBSYSTEM",       "ENV{DEVTYPE}",    "ATTR{idVendor}",
                                                 "ATTR{idProduct}", "ATTRS{idVendor}", "ATTRS{idProduct}",
                                                 "ATTRS{serial}"};
    const auto pairs = splitRule(line);
    if (!pairs)
        return "not a list of KEY op \"value\" pairs";
    int tags = 0;
    bool namesProduct = false;
    bool namesVendor = false;
    for (const Pair& p : *pairs) {
        if (p.key == "TAG" && p.op == "+=" && p.value == "uaccess") {
            ++tags;
        } else if (matchKeys.count(p.key) && p.op == "==") {
            namesProduct = namesProduct || p.key.find("idProduct") != std::string::npos;
            namesVendor = namesVendor || p.key.find("idVendor") != std::string::npos;
        } else {
            return p.key + p.op + "\"" + p.value + "\" is not allowed";
        }
    }
    if (tags != 1)
        return "TAG+=\"uaccess\" must be there once";
    if (!namesProduct)
        return "no product id";
    if (!namesVendor)
        return "no vendor id";
    return {};
}

std::string value(const std::vector<Pair>& pairs, const std::string& key) {
    for (const Pair& p : pairs) {
        if (p.key == key)
            return p.value;
    }
    return {};
}

std::string hex4(uint16_t id) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<std::string> ruleLines() {
    QFile file(QStringLiteral(UDEV_RULES_FILE));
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
        {R"(SUBSYSTEM=="tty", ATTRS{idVendor}=="10c4", ATTRS{idProduct}=="ea60", TAG+="uaccess")", true},
        {R"(SUBSYSTEM=="tty", ATTRS{idProduct}=="ea60", ATTRS{serial}=="HV_*", TAG+="uaccess")", false},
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
    for (const auto& [line, sound] : cases)
        EXPECT_EQ(ruleFault(line).empty(), sound) << line << ": " << ruleFault(line);
}

TEST(UdevRules, GrantOnlyTheUsersAccessToExactlyTheRecordersTheDriversOpen) {
    std::set<std::pair<std::string, std::string>> usbIds;
    std::set<std::string> bridgeProducts;
    std::set<std::string> bridgeVendors;
    std::vector<std::string> serialPatterns;
    for (const std::string& line : ruleLines()) {
        ASSERT_EQ(ruleFault(line), "") << line;
        const auto pairs = *splitRule(line);
        const std::string subsystem = value(pairs, "SUBSYSTEM");
        if (subsystem == "usb") {
            EXPECT_EQ(value(pairs, "ENV{DEVTYPE}"), "usb_device") << line;
            usbIds.insert({value(pairs, "ATTR{idVendor}"), value(pairs, "ATTR{idProduct}")});
        } else {
            ASSERT_EQ(subsystem, "tty") << line;
            bridgeVendors.insert(value(pairs, "ATTRS{idVendor}"));
            bridgeProducts.insert(value(pairs, "ATTRS{idProduct}"));
            serialPatterns.push_back(value(pairs, "ATTRS{serial}"));
        }
    }

    EXPECT_EQ(usbIds, (std::set<std::pair<std::string, std::string>>{
                          {hex4(hw2::kRecorderVendorId), hex4(hw2::kRecorderProductId)}}));
    std::set<std::string> driverBridges;
    for (std::string_view id : hmoor::kBridgeProductIds)
        driverBridges.insert(lower(std::string(id.substr(id.find('_') + 1))));
    EXPECT_EQ(bridgeProducts, driverBridges);
    const std::string_view vendor = hmoor::kBridgeVendorId;
    EXPECT_EQ(bridgeVendors, std::set<std::string>{lower(std::string(vendor.substr(vendor.find('_') + 1)))});
    // A bridge is a recorder's only when its USB serial begins with the prefix, in either case.
    const std::string prefix(hmoor::kRecorderSerialPrefix);
    ASSERT_EQ(serialPatterns.size(), driverBridges.size());
    for (const std::string& pattern : serialPatterns) {
        EXPECT_EQ(::fnmatch(pattern.c_str(), (prefix + "000123").c_str(), 0), 0) << pattern;
        EXPECT_EQ(::fnmatch(pattern.c_str(), (lower(prefix) + "000777").c_str(), 0), 0) << pattern;
        EXPECT_NE(::fnmatch(pattern.c_str(), ("X" + prefix + "1").c_str(), 0), 0) << pattern;
    }
}

// The uaccess tag becomes the user's access in 73-seat-late.rules, so these rules must come first.
TEST(UdevRules, ComeBeforeTheSeatRules) {
    const QString name = QFileInfo(QStringLiteral(UDEV_RULES_FILE)).fileName();
    EXPECT_LT(name, QStringLiteral("73-seat-late.rules")) << name.toStdString();
}

} // namespace
