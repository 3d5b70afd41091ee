// The user selection's list with 5,000 persons: the longest time the user-interface thread goes
// without handling events from the moment the search answers until the sorted list stands (goal:
// at most 50 ms), beside the same measure for a bare table widget filled with the same texts and
// sorted once. A zero-interval timer on the UI thread marks every turn of the event loop; the
// longest gap between two marks is the stall.

#include "accounts/people/TFormUserSelection.h"
#include "platform/vcl/Cursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

constexpr int personCount = 5000;

QApplication& application() {
    static int argc = 1;
    static char name[] = "people_grid_bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own statics are gone by the time a static object would be.
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Distinct names in an order other than sorted, some with a manual person id.
User samplePerson(int i) {
    User user;
    user.userId = 100000 + i;
    user.firstName = QStringLiteral("Person%1").arg((i * 7919) % personCount, 4, 10, QChar(u'0'));
    user.lastName = QStringLiteral("Äijälä");
    user.username = QStringLiteral("user%1").arg(i);
    user.email = QStringLiteral("person%1@example.org").arg(i);
    if (i % 10 == 0) {
        user.manualPersonId = true;
        user.personName = QStringLiteral("P-%1").arg(i);
    }
    return user;
}

// Answers every search with the sample persons on the next turn of the event loop.
class ManyPeople : public PeopleServices {
public:
    bool getUsers(const QString*, const QString*, const QString*, const QString*, std::vector<User*>* users,
                  Continuation onSuccess, Continuation) override {
        for (int i = 0; i < personCount; ++i)
            users->push_back(new User(samplePerson(i)));
        QTimer::singleShot(0, [onSuccess] { onSuccess(); });
        return true;
    }
    bool updateUser(const User*, std::int64_t*, bool*, Continuation, Continuation) override { return false; }
    bool setPersonalInfo(std::int64_t, const PersonalInfo*, Continuation, Continuation) override {
        return false;
    }
};

// Runs start, then the event loop until done holds, and gives the longest gap between two turns
// of the loop in milliseconds.
double longestStallMs(const std::function<void()>& start, const std::function<bool()>& done) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    QCoreApplication::processEvents();
    clock.start();
    last = 0;
    start();
    while (!done())
        QCoreApplication::processEvents();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    return double(longest) / 1e6;
}

QString displayName(const User& user) {
    return user.firstName.value_or(QString()) + u' ' + user.lastName.value_or(QString());
}

// The baseline: a bare table widget filled with the same texts and sorted once, on one turn of
// the event loop.
double bareTableStallMs(QTableWidget& table, const std::vector<User>& people) {
    bool filled = false;
    const double stall = longestStallMs(
        [&] {
            QTimer::singleShot(0, [&] {
                table.setUpdatesEnabled(false);
                table.setRowCount(static_cast<int>(people.size()));
                for (int row = 0; row < table.rowCount(); ++row) {
                    const User& user = people[row];
                    auto* check = new QTableWidgetItem;
                    check->setCheckState(Qt::Unchecked);
                    table.setItem(row, 0, check);
                    table.setItem(row, 1, new QTableWidgetItem(displayName(user)));
                    table.setItem(row, 2, new QTableWidgetItem(QString::number(user.userId)));
                    table.setItem(row, 3, new QTableWidgetItem(*user.username));
                    table.setItem(row, 4, new QTableWidgetItem(*user.email));
                }
                table.sortItems(1);
                table.setUpdatesEnabled(true);
                filled = true;
            });
        },
        [&] { return filled; });
    table.setRowCount(0);
    return stall;
}

void BM_UserSelectionFillsFiveThousand(benchmark::State& state) {
    application();
    std::vector<User> people;
    for (int i = 0; i < personCount; ++i)
        people.push_back(samplePerson(i));
    QTableWidget table(0, 5);
    table.resize(854, 176);
    table.show();
    ManyPeople services;
    TFormUserSelection selection;
    selection.setEnvironment({&services, displayName, nullptr});
    double selectionWorst = 0;
    double bareWorst = 0;
    for (auto _ : state) {
        bareWorst = std::max(bareWorst, bareTableStallMs(table, people));
        selectionWorst = std::max(selectionWorst, longestStallMs([&] { selection.show(); },
                                                                 [&] { return !selection.searching(); }));
        selection.close();
    }
    vcl::setScreenCursor(Qt::ArrowCursor);
    state.counters["longest_stall_ms"] = selectionWorst;
    state.counters["bare_table_stall_ms"] = bareWorst;
    state.counters["stall_vs_bare"] = selectionWorst / std::max(bareWorst, 1e-3);
}

BENCHMARK(BM_UserSelectionFillsFiveThousand)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
