#pragma once

#include "ConfigurationWindowFixture.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/Timer.h"
#include "recorders/configuration/TFormMultiNewHartwatchConf.h"
#include "testsupport/Waiting.h"

// The multi-recorder window over the real HW2Driver and simulated recorders, with the
// single-recorder window it opens.
class MultiNewHartwatchConfWindowTest : public ConfigurationWindowTest {
protected:
    void SetUp() override {
        window.setEnvironment({&hw2Driver(), [this] { return now; }, [this] { return ticks; }, &single});
        single.setEnvironment(confEnvironment());
    }
    void TearDown() override {
        testsupport::waitUntil(
            [this] { return !window.LoadTimer->enabled() && !window.WriteTimer->enabled(); });
        window.close();
    }

    // Shows the window and waits for the reading pass to fill the grid.
    void showAndLoad() {
        ASSERT_TRUE(window.hasSeveralDevices());
        window.show();
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.LoadTimer->enabled(); }));
    }

    QStringList serials() const {
        QStringList list;
        for (int row = 1; row < window.TheGrid->rowCount(); ++row)
            list << window.TheGrid->cell(TFormMultiNewHartwatchConf::SerialColumn, row);
        return list;
    }

    // Ends one case of a table: the window closed once its pass has ended, the recorders unplugged.
    void closeAndUnplug(std::initializer_list<const char*> ids) {
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.LoadTimer->enabled(); }));
        window.close();
        script = MessageBoxScript();
        for (const char* id : ids)
            sim.unplug(id);
    }

    // The grid row showing this serial; 0 for none.
    int rowOf(const QString& serial) const { return static_cast<int>(serials().indexOf(serial)) + 1; }

    std::int64_t ticks = 1000000;
    // A recorder's clock after a row's Sync: `now` in whole seconds.
    const TDateTime nowToTheSecond = TDateTime::encode(2026, 5, 4, 13, 14, 15);
    TFormNewHartwatchConf single;
    TFormMultiNewHartwatchConf window;
};
