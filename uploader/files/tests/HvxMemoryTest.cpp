// Peak memory of HVX readings over files whose one construct is tens of megabytes while the
// archive stays small: at most twice the series read plus 64 MB, and a message naming the cause.
#include "files/HvxReadPass.h"
#include "testsupport/HeapPeak.h"
#include "testsupport/HvxSeriesBytes.h"
#include "testsupport/ZipFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr std::uint64_t allowanceBytes = std::uint64_t(64) << 20;
constexpr std::size_t constructBytes = std::size_t(24) << 20;

// Runs of one character cut by others: compresses about a hundredfold, under the archive's ratio
// bound, so a few hundred kilobytes of archive carry it.
std::string filler(std::size_t size, char run, const std::string& others) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> runLength(100, 900);
    std::uniform_int_distribution<std::size_t> other(0, others.size() - 1);
    std::string text;
    text.reserve(size + 1000);
    while (text.size() < size) {
        text.append(runLength(random), run);
        text.push_back(others[other(random)]);
    }
    return text;
}

std::string nested(std::size_t levels) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string text;
    for (std::size_t i = 0; i < levels; ++i)
        text += std::string("<") + char(letter(random)) + ">";
    return text;
}

// Elements one after another, each made from its number.
std::string numbered(std::size_t count, const std::function<std::string(const std::string&)>& element) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += element(std::to_string(i));
    return text;
}

// Levels of elements, each declaring many namespaces.
std::string namespaceLevels(std::size_t levels, std::size_t declarations) {
    std::string text;
    for (std::size_t level = 0; level < levels; ++level) {
        text += "<a";
        for (std::size_t i = 0; i < declarations; ++i)
            text += " xmlns:p" + std::to_string(i) + "='u" + std::to_string(level) + "'";
        text += ">";
    }
    return text;
}

std::string accelerationMeasurement(std::size_t samples) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> axis(-2000, 2000);
    std::string text = "<Measurement><MeasurementInfo><StartDate>11.09.2015</StartDate><StartTime>07:05:30"
                       "</StartTime></MeasurementInfo>";
    for (int i = 0; i < 1000; ++i)
        text += "<RR>800</RR>";
    text += "<AccelerationData><SampleRate>0.04</SampleRate><ValueRangeBits>16</ValueRangeBits><Gscale>4"
            "</Gscale><Acceleration>";
    for (std::size_t i = 0; i < samples; ++i)
        text += std::to_string(axis(random)) + ',' + std::to_string(axis(random)) + ',' +
                std::to_string(axis(random)) + ';';
    return text + "</Acceleration></AccelerationData></Measurement>";
}

TEST(HvxMemory, HugeConstructsInSmallFilesStayWithinTheBound) {
    const std::string letters = "bcdefghijklmnopqrstuvwxyz";
    const std::string person =
        "<Person><PersonBackgroundInfo><Firstname>A</Firstname></PersonBackgroundInfo>";
    struct Shape {
        const char* what;
        std::string document;
        int status;
        const char* reason; // the start of the error text; empty for none
    } shapes[] = {
        {"attribute value", "<Hvx><Person a=\"" + filler(constructBytes, 'a', letters) + "\"/></Hvx>",
         HvxReadPass::Failed, "The file holds an element tag longer than 65536 characters"},
        {"element name", "<Hvx><" + filler(constructBytes, 'a', letters) + "/></Hvx>", HvxReadPass::Failed,
         "The file holds an element tag longer than 65536 characters"},
        {"comment", "<Hvx><!--" + filler(constructBytes, 'a', letters) + "--></Hvx>", HvxReadPass::Failed,
         "The file holds a comment longer than 65536 characters"},
        {"processing instruction", "<Hvx><?p " + filler(constructBytes, 'a', letters) + "?></Hvx>",
         HvxReadPass::Failed, "The file holds a processing instruction longer than 65536 characters"},
        {"reference", "<Hvx>&" + filler(constructBytes, 'a', letters) + ";</Hvx>", HvxReadPass::Failed,
         "The file holds a reference longer than 1024 characters"},
        {"document type",
         "<!DOCTYPE Hvx [<!ENTITY e \"" + filler(constructBytes, 'a', letters) + "\">]><Hvx/>",
         HvxReadPass::Failed, "The file holds a document type declaration"},
        {"white space before the root", filler(constructBytes, ' ', "\n\t") + "<Hvx/>", HvxReadPass::Failed,
         "The file holds text outside the root element longer than 65536 characters"},
        {"nesting", "<Hvx>" + nested(1'000'000), HvxReadPass::Failed,
         "The file holds elements nested deeper than 256 levels"},
        {"CDATA in an unknown element",
         "<Hvx>" + person + "<Other><![CDATA[" + filler(constructBytes, 'a', letters) +
             "]]></Other></Person></Hvx>",
         HvxReadPass::Done, ""},
        {"CDATA in the notes",
         "<Hvx><Person><PersonBackgroundInfo><Notes><![CDATA[" + filler(constructBytes, 'a', letters) +
             "]]></Notes></PersonBackgroundInfo></Person></Hvx>",
         HvxReadPass::Failed, "The text of the element Notes is longer than 1048576 characters"},
        {"text of an unknown element",
         "<Hvx>" + person + "<Other>" + filler(constructBytes, 'a', letters) + "</Other></Person></Hvx>",
         HvxReadPass::Done, ""},
        {"distinct element names",
         "<Hvx>" + numbered(200'000, [](const std::string& i) { return "<n" + i + "/>"; }),
         HvxReadPass::Failed, "The file holds more than 1024 distinct names"},
        {"distinct prefixes",
         "<Hvx>" +
             numbered(200'000, [](const std::string& i) { return "<p" + i + ":a xmlns:p" + i + "='u'/>"; }),
         HvxReadPass::Failed, "The file holds more than 1024 distinct names"},
        {"unclosed quote in the declaration",
         "<?xml version=\"1.0\" encoding=\"UTF-8?>\n<Hvx>" + filler(constructBytes, 'a', letters) + "</Hvx>",
         HvxReadPass::Failed, "The XML declaration is longer than 1024 characters"},
        {"namespace declarations, distinct prefixes", "<Hvx>" + namespaceLevels(250, 2800) + "<p1:a/>",
         HvxReadPass::Failed, "The file holds more than 1024 distinct names"},
        {"namespace declarations", "<Hvx>" + namespaceLevels(250, 100) + "<p1:a/>", HvxReadPass::Failed,
         "The file holds an element with more than 16 namespace declarations"},
        {"acceleration", "<Hvx>" + person + accelerationMeasurement(500'000) + "</Person></Hvx>",
         HvxReadPass::Done, ""},
    };
    for (Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("work"));
        const QString archive = dir.path() + "/file.hvx";
        ASSERT_TRUE(testsupport::writeZip(archive, "data.xml", QByteArray::fromStdString(shape.document)));
        shape.document = std::string();
        if (shape.status == HvxReadPass::Failed) {
            EXPECT_LT(QFileInfo(archive).size(), 2 << 20);
        }

        HvxReadPass pass;
        pass.archivePath = archive;
        pass.extractDir = dir.path() + "/work";
        std::uint64_t series = 0;
        pass.OnPersonBgRead = [](bool& accept) { accept = true; };
        pass.OnMeasurementRead = [&] {
            series = std::max(series, testsupport::hvxSeriesBytes(pass.handler));
        };
        int status = 0;
        const std::optional<std::uint64_t> peak = testsupport::peakHeapDuring([&] { status = pass.run({}); });

        EXPECT_EQ(status, shape.status) << pass.errorText().toStdString();
        EXPECT_EQ(pass.errorText().toStdString().rfind(shape.reason, 0), 0u)
            << pass.errorText().toStdString();
        if (peak) {
            EXPECT_LE(*peak, 2 * series + allowanceBytes) << "series " << series;
            std::printf("%-30s peak %6.1f MB, series %5.1f MB\n", shape.what, double(*peak) / 1e6,
                        double(series) / 1e6);
        }
    }
}

} // namespace
