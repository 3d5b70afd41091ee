#pragma once

#include "workflows/hvximport/TFormHvxReader.h"
#include "workflows/hvximport/ThreadedHvxImportServices.h"
#include "platform/vcl/MenuItem.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/UiThread.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "testsupport/HvxFixtures.h"
#include "testsupport/Languages.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/Waiting.h"
#include "testsupport/ZipFixture.h"
#include "webservice/ThreadedWSApi.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The real import window with the real HVX readers against the loopback analysis service over
// HTTPS through the asynchronous front. The service knows Anna Äijälä (person 10, born
// 1980-01-01); the file of three persons holds her, Nils Nyström (new, with every detail) and
// Carl Carlsson, each with measurements, markers, notes and periods.
class HvxImportJourney : public ::testing::Test {
protected:
    static constexpr std::int64_t annaId = 10;

    void SetUp() override {
        testsupport::useEnglishTexts();
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(temp.isValid());
        front.initialize();
        window.setEnvironment({flowEnvironment(), [this] { return chosenPerson; }});
    }

    void TearDown() override {
        if (window.isVisible() && !window.flow().passRunning())
            window.close();
        front.finalize();
    }

    HvxImportFlow::Environment flowEnvironment() {
        HvxImportFlow::Environment environment;
        environment.services = &services;
        environment.now = [] { return TDateTime::encode(2024, 6, 15, 12, 0, 0); };
        environment.tempDir = [this] { return temp.path(); };
        environment.post = [this](std::function<void()> call) {
            vcl::postToUiThread(std::move(call), &window);
        };
        return environment;
    }

    static std::string annaBackground() {
        return "<Firstname>Anna</Firstname><Lastname>Äijälä</Lastname><Gender>female</Gender>"
               "<DateOfBirth>01.01.1980</DateOfBirth>";
    }

    static std::string owner(const std::string& first, const std::string& last) {
        return "<PersonBackgroundInfo><Firstname>" + first + "</Firstname><Lastname>" + last +
               "</Lastname></PersonBackgroundInfo>";
    }

    // Anna: one measurement with a nap marker and a note, one too short. Nils: one with a work
    // period, one starting a second before 1990 that names no one inside. Carl: one measurement.
    static std::string threePersons() {
        using testsupport::hvxMeasurement;
        using testsupport::hvxPerson;
        const std::string anna = hvxPerson(
            annaBackground(),
            hvxMeasurement("11.09.2015", "07:05:30", 200, 800,
                           owner("Anna", "Äijälä") +
                               "<Marker><Name>Nap</Name><Position>60</Position></Marker>"
                               "<JournalNote><Date>11.09.2015</Date><Alcohol>2</Alcohol><Text>Hyvä</Text>"
                               "</JournalNote>") +
                hvxMeasurement("11.09.2015", "12:00:00", 100, 800, owner("Anna", "Äijälä")));
        const std::string nils = hvxPerson(
            "<Firstname>Nils</Firstname><Lastname>Nyström</Lastname><Gender>male</Gender>"
            "<DateOfBirth>15.06.1985</DateOfBirth><Height>180</Height><Weight>80</Weight>"
            "<ActivityClass>3.75</ActivityClass><METmax>12</METmax><MaxHR>190</MaxHR><MinHR>50</MinHR>"
            "<Notes>runner</Notes><PersonalIdentifier>NN 12 34</PersonalIdentifier>"
            "<Email>nils@example.org</Email>",
            hvxMeasurement("12.09.2015", "08:00:00", 200, 750,
                           owner("Nils", "Nyström") +
                               "<Period><Start>600</Start><End>1800</End><PeriodType>1</PeriodType>"
                               "<SleepQuality>good</SleepQuality></Period>") +
                hvxMeasurement("31.12.1989", "23:59:59", 200, 750));
        const std::string carl = hvxPerson(
            "<Firstname>Carl</Firstname><Lastname>Carlsson</Lastname><DateOfBirth>02.02.1970</DateOfBirth>",
            hvxMeasurement("13.09.2015", "09:00:00", 200, 800, owner("Carl", "Carlsson")));
        return testsupport::hvxDocument(anna + nils + carl);
    }

    QString writeHvx(const std::string& xml, const QString& name = QStringLiteral("persons.hvx")) {
        const QString path = QDir(files.path()).filePath(name);
        EXPECT_TRUE(testsupport::writeZip(path, "data.xml", QByteArray::fromStdString(xml)));
        return path;
    }

    // Shows the window for the file; waits until the scan has ended (list or closed).
    void openAndScan(const QString& path) {
        window.hvxPath = path;
        window.show();
        waitWhileRunning();
    }

    void waitWhileRunning() {
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.flow().passRunning(); },
                                           std::chrono::seconds(60)));
        testsupport::waitFor(std::chrono::milliseconds(50));
    }

    // The person list's row of the file person with that last name.
    int rowOf(const QString& lastName) const {
        for (int row = 1; row < window.AdvStringGridUsers->rowCount(); ++row)
            if (window.AdvStringGridUsers->cell(2, row) == lastName)
                return row;
        return -1;
    }

    // The user's choice through the row's Select button and the menu.
    void choose(const QString& lastName, vcl::MenuItem* item) {
        const int row = rowOf(lastName);
        ASSERT_GT(row, 0) << lastName.toStdString();
        window.AdvStringGridUsers->clickButton(0, row);
        ASSERT_EQ(window.menuRow(), row);
        item->trigger();
        window.PopupMenu->hide();
    }

    void importAll() {
        QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
        waitWhileRunning();
    }

    testsupport::LoopbackService loop{true};
    ThreadedWSApi front{loop.api};
    ThreadedHvxImportServices services{front};
    MessageBoxScript prompts;
    vcl::ScopedPrompts answering{prompts};
    QTemporaryDir files;
    QTemporaryDir temp;
    std::optional<TFormHvxReader::ChosenPerson> chosenPerson;
    TFormHvxReader window;
};
