/*
 * Opens the configuration, advanced, multi-recorder and firmware windows one after another for
 * each test language, checks their texts for clipping and saves a picture of each. The window
 * objects are created once and reused, so every pass selects the language first, then reads the
 * recorder again and shows and closes each window in turn.
 */
#include "ConfigurationWindowFixture.h"
#include "platform/vcl/Timer.h"
#include "recorders/NewHartwatchDevice.h"
#include "recorders/NewHartwatchRecords.h"
#include "recorders/configuration/TFormHw2FirmwareUpgrade.h"
#include "recorders/configuration/TFormMultiNewHartwatchConf.h"
#include "recorders/configuration/TFormNewHartwatchAdvSettings.h"
#include "testsupport/TextFit.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"

namespace {

using ConfigurationScreenshots = ConfigurationWindowTest;

// Pictures of the four windows in each language for reviewers, and no text cut off in any.
TEST_F(ConfigurationScreenshots, EachWindowInEachLanguage) {
    // Two recorders are needed because the multi-recorder window is expected to find several; conf
    // therefore connects by position 0, not by -1, which stands for a single connected recorder.
    plug("HV2A00012345", 2);
    plug("HV2A00012346", 0);
    TFormNewHartwatchConf conf;
    conf.setEnvironment(confEnvironment());
    NewHartwatchDevice device;
    TFormNewHartwatchAdvSettings advanced;
    // Uses a driver object of its own, since closing conf releases the one conf holds.
    advanced.setDevice(&device, 0, "HV2A00012345");
    TFormMultiNewHartwatchConf multi;
    multi.setEnvironment({&hw2Driver(), [this] { return now; }, [] { return tickCount(); }, &conf});
    TFormHw2FirmwareUpgrade notice;

    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        ASSERT_TRUE(conf.connectDevice(0));
        conf.show();
        testsupport::expectNoClippedText(conf, QStringLiteral("configuration"));
        testsupport::saveScreenshot(conf, QStringLiteral("configuration-hw2"), language.code);
        conf.close();

        ASSERT_TRUE(advanced.loadSettings());
        advanced.show();
        testsupport::expectNoClippedText(advanced, QStringLiteral("advanced settings"));
        testsupport::saveScreenshot(advanced, QStringLiteral("configuration-hw2-advanced"), language.code);
        advanced.close();

        ASSERT_TRUE(multi.hasSeveralDevices());
        multi.show();
        // The picture has to wait until loading is over, which the window shows by disabling
        // LoadTimer.
        ASSERT_TRUE(testsupport::waitUntil([&multi] { return !multi.LoadTimer->enabled(); }));
        testsupport::expectNoClippedText(multi, QStringLiteral("multi-device configuration"));
        testsupport::saveScreenshot(multi, QStringLiteral("configuration-hw2-multi"), language.code);
        multi.close();

        notice.show();
        testsupport::expectNoClippedText(notice, QStringLiteral("firmware notice"));
        testsupport::saveScreenshot(notice, QStringLiteral("configuration-hw2-firmware"), language.code);
        notice.close();
    }
    testsupport::useEnglishTexts();
}

} // namespace
