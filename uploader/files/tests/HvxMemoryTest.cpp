// Peak memory of HVX readings over files whose one construct is tens of megabytes while the
// archive stays small: at most twice the series read plus 64 MB, and a message naming the cause.
// And the acceleration series read whole whatever time the beats beside them cover.
#include "files/HvxReadPass.h"
#include "testsupport/HeapPeak.h"
#include "testsupport/HvxFixtures.h"
#include "testsupport/HvxSeriesBytes.h"
#include "testsupport/ResidentMemory.h"
#include "testsupport/ZipFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <unistd.h>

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

// Levels of elements, each declaring many namespaces apart by the separator given, and then
// elements whose prefix is declared only on the first level.
std::string separatedLevels(std::size_t levels, std::size_t declarations, const std::string& separator) {
    std::string level = "<n";
    for (std::size_t i = 0; i < declarations; ++i)
        level += separator + "xmlns:p" + std::to_string(i) + "='u'";
    std::string text = "<Hvx><n" + separator + "xmlns:q='urn:q'>";
    for (std::size_t i = 1; i < levels; ++i)
        text += level + ">";
    for (int i = 0; i < 10'000; ++i)
        text += "<q:a/>";
    return text;
}

// Attribute names of one or two characters, as many as asked.
std::string shortAttributes(std::size_t count, const char* quotes) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string seconds = letters + "0123456789";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = i < letters.size()
                                     ? std::string(1, letters[i])
                                     : std::string{letters[(i - letters.size()) / seconds.size()],
                                                   seconds[(i - letters.size()) % seconds.size()]};
        text += " " + name + "=" + quotes;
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

struct Reading {
    std::int64_t archiveBytes = 0;
    int status = 0;
    std::string errorText;
    std::optional<std::uint64_t> peak;
    std::uint64_t series = 0;
};

// Reads the document as the import reads an archive, with the encoding forced as on its second scan
// when asked.
Reading readArchived(std::string& document, bool forceLatin1 = false) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    EXPECT_TRUE(QDir(dir.path()).mkdir("work"));
    const QString archive = dir.path() + "/file.hvx";
    EXPECT_TRUE(testsupport::writeZip(archive, "data.xml", QByteArray::fromStdString(document)));
    document = std::string();

    HvxReadPass pass;
    pass.archivePath = archive;
    pass.extractDir = dir.path() + "/work";
    pass.forceLatin1 = forceLatin1;
    Reading reading;
    reading.archiveBytes = QFileInfo(archive).size();
    pass.OnPersonBgRead = [](bool& accept) { accept = true; };
    pass.OnMeasurementRead = [&] {
        reading.series = std::max(reading.series, testsupport::hvxSeriesBytes(pass.handler));
    };
    reading.peak = testsupport::peakHeapDuring([&] { reading.status = pass.run({}); });
    reading.errorText = pass.errorText().toStdString();
    return reading;
}

void expectWithinTheBound(const Reading& reading, const char* what) {
    if (!reading.peak)
        return;
    EXPECT_LE(*reading.peak, 2 * reading.series + allowanceBytes) << "series " << reading.series;
    std::printf("%-40s peak %6.1f MB, series %5.1f MB\n", what, double(*reading.peak) / 1e6,
                double(reading.series) / 1e6);
}

TEST(HvxMemory, HugeConstructsInSmallFilesStayWithinTheBound) {
    const std::string letters = "bcdefghijklmnopqrstuvwxyz";
    const std::string person =
        "<Person><PersonBackgroundInfo><Firstname>A</Firstname></PersonBackgroundInfo>";
    // Whole runs of one letter would pass the archive's bound on its compression ratio.
    const std::string longName = filler(59'000, 'n', letters).substr(0, 59'000);
    const char* const namesLonger = "The file holds distinct names (element and attribute names, namespace "
                                    "prefixes and URIs) longer than 65536 characters in all";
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
         HvxReadPass::Failed, "The file holds an element with more than 16 namespace declarations"},
        {"namespace declarations", "<Hvx>" + namespaceLevels(250, 100) + "<p1:a/>", HvxReadPass::Failed,
         "The file holds an element with more than 16 namespace declarations"},
        {"long element name, an attribute each",
         "<Hvx>" + numbered(1000, [&](const std::string& i) { return "<" + longName + " a" + i + "=''/>"; }),
         HvxReadPass::Failed, namesLonger},
        {"long element name with 1,000 attributes",
         "<Hvx>" +
             numbered(100,
                      [&](const std::string& i) {
                          return "<" + longName + shortAttributes(1000, i.back() % 2 ? "''" : "\"\"") + "/>";
                      }) +
             "</Hvx>",
         HvxReadPass::Done, ""},
        {"acceleration", "<Hvx>" + person + accelerationMeasurement(500'000) + "</Person></Hvx>",
         HvxReadPass::Done, ""},
    };
    for (Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const Reading reading = readArchived(shape.document);
        if (shape.status == HvxReadPass::Failed) {
            EXPECT_LT(reading.archiveBytes, 2 << 20);
        }
        EXPECT_EQ(reading.status, shape.status) << reading.errorText;
        EXPECT_EQ(reading.errorText.rfind(shape.reason, 0), 0u) << reading.errorText;
        expectWithinTheBound(reading, shape.what);
    }
}

// XML 1.1 takes NEL and LSEP as spaces between attributes, and so does the byte 0x85 in an
// ISO-8859-1 document, declared or forced as on the import's second scan: the declarations they
// separate are bounded all the same.
TEST(HvxMemory, NamespaceDeclarationsApartByXml11SpacesAreBounded) {
    const std::string utf8 = "<?xml version=\"1.1\" encoding=\"UTF-8\"?>";
    const char* const perElement = "The file holds an element with more than 16 namespace declarations";
    struct Shape {
        const char* what;
        std::string document;
        bool forceLatin1;
        const char* reason;
    } shapes[] = {
        {"NEL", utf8 + separatedLevels(250, 1800, "\xC2\x85"), false, perElement},
        {"LSEP", utf8 + separatedLevels(250, 1800, "\xE2\x80\xA8"), false, perElement},
        {"0x85 in ISO-8859-1",
         "<?xml version=\"1.1\" encoding=\"ISO-8859-1\"?>" + separatedLevels(250, 1800, "\x85"), false,
         perElement},
        {"0x85, ISO-8859-1 forced", "<?xml version=\"1.1\"?>" + separatedLevels(250, 1800, "\x85"), true,
         perElement},
        {"LSEP, in scope", utf8 + separatedLevels(250, 16, "\xE2\x80\xA8"), false,
         "The file holds more than 64 namespace declarations in scope at once"},
        {"0x85 forced, nested", "<?xml version=\"1.1\"?>" + separatedLevels(250, 2, "\x85"), true,
         "The file holds namespace declarations on more than 16 nested elements"},
    };
    for (Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const Reading reading = readArchived(shape.document, shape.forceLatin1);
        EXPECT_LT(reading.archiveBytes, 2 << 20);
        EXPECT_EQ(reading.status, HvxReadPass::Failed);
        EXPECT_EQ(reading.errorText, shape.reason);
        expectWithinTheBound(reading, shape.what);
    }
}

// The value of one axis of sample i, 16 bits wide and both signs; an 8-bit series keeps its low
// byte.
std::int32_t axisValue(std::size_t i, int axis) {
    const std::int32_t spans[] = {4001, 601, 30001};
    return std::int32_t((i * (37 + 11 * std::size_t(axis))) % std::size_t(spans[axis])) - spans[axis] / 2;
}

std::string sampleText(std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i)
        text += std::to_string(axisValue(i, 0)) + ',' + std::to_string(axisValue(i, 1)) + ',' +
                std::to_string(axisValue(i, 2)) + (i % 2 ? ";\n" : ";");
    return text;
}

// Beats of 800 ms that cover beatShare of the time of samples at 25 Hz.
std::size_t beatsBeside(std::size_t samples, double beatShare) {
    return std::size_t(double(samples) * 0.04 / 0.8 * beatShare);
}

// One measurement of samples at 25 Hz and the beats beside them; the samples' text is split into
// Acceleration elements before the sample numbers given.
std::string seriesMeasurement(int bits, std::size_t samples, double beatShare,
                              std::vector<std::size_t> cuts) {
    std::string text = "<Measurement>";
    for (std::size_t i = 0; i < beatsBeside(samples, beatShare); ++i)
        text += "<RR>800</RR>";
    text += "<AccelerationData><SampleRate>0.04</SampleRate><ValueRangeBits>" + std::to_string(bits) +
            "</ValueRangeBits><Gscale>4</Gscale>";
    std::size_t from = 0;
    cuts.push_back(samples);
    for (const std::size_t cut : cuts) {
        text += "<Acceleration>" + sampleText(from, cut) + "</Acceleration>";
        from = cut;
    }
    return text + "</AccelerationData></Measurement>";
}

template <typename Sample> void expectEverySample(const std::vector<Sample>& series, std::size_t samples) {
    ASSERT_EQ(series.size(), samples);
    using Axis = decltype(Sample::x);
    for (std::size_t i = 0; i < samples; ++i) {
        const Sample& s = series[i];
        if (s.x != Axis(axisValue(i, 0)) || s.y != Axis(axisValue(i, 1)) || s.z != Axis(axisValue(i, 2)))
            FAIL() << "sample " << i << " reads " << int(s.x) << "," << int(s.y) << "," << int(s.z);
    }
}

TEST(HvxSeries, EveryBeatAndSampleIsReadWhateverTimeTheBeatsCover) {
    struct Case {
        const char* what;
        int bits;
        std::size_t samples;
        double beatShare;
        std::vector<std::size_t> cuts;
    } cases[] = {
        {"beats 7 % short", 16, 100'000, 22.2 / 24.0, {}},
        {"beats 7 % short, 8-bit", 8, 100'000, 22.2 / 24.0, {}},
        {"matching beats", 16, 100'000, 1.0, {}},
        {"no beats", 16, 100'000, 0.0, {}},
        {"beats twice as long", 8, 100'000, 2.0, {}},
        {"beats 7 % short, three texts", 16, 100'000, 22.2 / 24.0, {1, 60'000}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same measurement twice: each gets a series of its own.
        const std::string measurement = seriesMeasurement(c.bits, c.samples, c.beatShare, c.cuts);
        const std::string document = "<Hvx><Person><PersonBackgroundInfo><Firstname>A</Firstname>"
                                     "</PersonBackgroundInfo>" +
                                     measurement + measurement + "</Person></Hvx>";
        HvxReadPass pass;
        pass.xmlPath = dir.filePath("data.xml");
        QFile file(pass.xmlPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(document.data(), qint64(document.size())), qint64(document.size()));
        file.close();
        pass.OnPersonBgRead = [](bool& accept) { accept = true; };
        std::vector<IBI_VECTOR> rr;
        std::vector<ACC_8BIT_VECTOR> acc8;
        std::vector<ACC_16BIT_VECTOR> acc16;
        pass.OnMeasurementRead = [&] {
            rr.push_back(pass.handler.rr());
            acc8.push_back(pass.handler.acc8());
            acc16.push_back(pass.handler.acc16());
        };
        ASSERT_EQ(pass.run({}), HvxReadPass::Done) << pass.errorText().toStdString();
        ASSERT_EQ(acc8.size(), 2u);
        for (std::size_t m = 0; m < acc8.size(); ++m) {
            EXPECT_EQ(*rr[m], std::vector<std::uint16_t>(beatsBeside(c.samples, c.beatShare), 800));
            if (c.bits == 8) {
                expectEverySample(*acc8[m], c.samples);
                EXPECT_TRUE(acc16[m]->empty());
            } else {
                expectEverySample(*acc16[m], c.samples);
                EXPECT_TRUE(acc8[m]->empty());
            }
        }
    }
}

// The bytes backed by memory in the room past a series' values, the pages it shares with the
// values or with the heap's own data beside it not counted.
template <typename Series> std::uint64_t residentRoomOf(const Series& series) {
    using Value = typename Series::element_type::value_type;
    return testsupport::residentBytesWithin(series->data() + series->size(),
                                            (series->capacity() - series->size()) * sizeof(Value));
}

// What the system's collapsing of pages could do to a kept series at any time.
template <typename Series> void collapse(const Series& series) {
    using Value = typename Series::element_type::value_type;
    testsupport::collapseIntoLargePages(series->data(), series->capacity() * sizeof(Value));
}

// Where the series being read keep their values, looked at as the reading asks whether to stop: a
// series copied as it grows shows at another place. The series must outlive the reading, so that
// no later one is made where an earlier one was.
class SeriesPlaces {
public:
    void look(const XercesHvxHandler& handler) {
        see(handler.rr());
        see(handler.acc8());
        see(handler.acc16());
    }
    int moves() const { return moves_; }

private:
    template <typename Series> void see(const Series& series) {
        if (!series || series->capacity() == 0)
            return;
        const void*& place = places_[series.get()];
        if (place && place != series->data())
            ++moves_;
        place = series->data();
    }

    std::map<const void*, const void*> places_;
    int moves_ = 0;
};

// The series of an import are written once into room reserved for them: never copied while they
// grow, so an import's resident peak is about its series (a copy would hold the series one and a
// half times); and the room past their values is given back once a measurement ends, and stays
// given back when the system gathers pages into large ones, so that a receiver that keeps a series
// keeps its values alone. Peak resident memory as the kernel counts it:
// the heap counts the room reserved, not what backs it.
TEST(HvxSeries, WrittenOnceAndKeptWithoutTheirRoom) {
    // Rows and beats of the shortest text there is: the room reserved is about the series. The kept
    // acceleration series are more than a large page each.
    const std::size_t samples = 2'000'000;
    // Samples whose size comes after them, so many that holding them twice over, or as 16-bit ones,
    // would pass the bound.
    const std::size_t heldSamples = 4'000'000;
    const std::string rows = testsupport::repeatedText("1,2,3;", int(heldSamples));
    enum class Settings { Before, After };
    // first: a sample before the rows.
    const auto acceleration = [&](int bits, std::size_t count, Settings order = Settings::Before,
                                  const std::string& first = "") {
        const std::string settings = "<ValueRangeBits>" + std::to_string(bits) +
                                     "</ValueRangeBits><Gscale>4</Gscale><SampleRate>0.04</SampleRate>";
        const std::string text = "<Acceleration>" + first + rows.substr(0, 6 * count) + "</Acceleration>";
        return "<Measurement><AccelerationData>" +
               (order == Settings::Before ? settings + text : text + settings) +
               "</AccelerationData></Measurement>";
    };
    const auto beats = [](int count) {
        return "<Measurement>" + testsupport::repeatedText("<RR>1</RR>", count) + "</Measurement>";
    };
    const auto person = [](const std::string& measurements) {
        return "<Hvx><Person><PersonBackgroundInfo><Firstname>A</Firstname></PersonBackgroundInfo>" +
               measurements + "</Person></Hvx>";
    };
    struct Case {
        const char* what;
        std::string document;
    } cases[] = {
        {"one long measurement, 16 bits", person(acceleration(16, samples))},
        {"one long measurement, 8 bits", person(acceleration(8, samples))},
        {"one long measurement, 16 bits, size after", person(acceleration(16, heldSamples, Settings::After))},
        {"one long measurement, 8 bits, size after", person(acceleration(8, heldSamples, Settings::After))},
        // Read with 16-bit axes from the first sample on, whose value does not fit 8 bits.
        {"one long measurement, 16 bits, size after a wide sample",
         person(acceleration(16, samples, Settings::After, "300,2,3;"))},
        {"one long series of beats", person(beats(1'000'000))},
        {"measurements kept, 16 bits",
         person(acceleration(16, 400'000) + acceleration(16, 400'000) + acceleration(16, 400'000))},
        {"measurements kept, 8 bits",
         person(acceleration(8, 800'000) + acceleration(8, 800'000) + acceleration(8, 800'000))},
        {"measurements kept, 8 bits, size after",
         person(acceleration(8, 800'000, Settings::After) + acceleration(8, 800'000, Settings::After) +
                acceleration(8, 800'000, Settings::After))},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HvxReadPass pass;
        pass.xmlPath = dir.filePath("data.xml");
        ASSERT_TRUE(testsupport::writeFile(pass.xmlPath, QByteArray::fromStdString(c.document)));
        pass.OnPersonBgRead = [](bool& accept) { accept = true; };
        std::vector<IBI_VECTOR> keptRr;
        std::vector<ACC_8BIT_VECTOR> kept8;
        std::vector<ACC_16BIT_VECTOR> kept16;
        std::uint64_t series = 0;
        pass.OnMeasurementRead = [&] {
            keptRr.push_back(pass.handler.rr());
            kept8.push_back(pass.handler.acc8());
            kept16.push_back(pass.handler.acc16());
            series += testsupport::hvxSeriesBytes(pass.handler);
        };
        SeriesPlaces places;
        WorkerHooks hooks;
        hooks.terminated = [&] {
            places.look(pass.handler);
            return false;
        };
        const std::uint64_t peak =
            testsupport::residentPeakDuring([&] { ASSERT_EQ(pass.run(hooks), HvxReadPass::Done); });
        EXPECT_EQ(places.moves(), 0);
        // Beside the series: the parser's buffers and, in the sanitizer builds, the series' shadow.
        EXPECT_LE(peak, series + series / 4 + (std::uint64_t(12) << 20)) << "series " << series;
        std::printf("%-40s resident peak %6.1f MB, series %5.1f MB\n", c.what, double(peak) / 1e6,
                    double(series) / 1e6);
        for (std::size_t m = 0; m < keptRr.size(); ++m) {
            collapse(keptRr[m]);
            collapse(kept8[m]);
            collapse(kept16[m]);
            EXPECT_EQ(residentRoomOf(keptRr[m]), 0u) << "RR of measurement " << m;
            EXPECT_EQ(residentRoomOf(kept8[m]), 0u) << "8-bit samples of measurement " << m;
            EXPECT_EQ(residentRoomOf(kept16[m]), 0u) << "16-bit samples of measurement " << m;
        }
    }
}

} // namespace
