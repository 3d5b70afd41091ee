/*
 * Plays the recorder and the web service in memory, so that a preparation can run without hardware
 * or a network. A test sets the public fields, hands both fakes to the flow and afterwards reads
 * back what they recorded. Every operation runs its optional hook at once but posts its answer
 * with a zero timer, so the answer comes after the caller has returned to the event loop. The
 * posted closures hold plain pointers to the fakes, which must therefore outlive the answers still
 * queued.
 */
#pragma once

#include "webservice/ServerRecords.h"
#include "workflows/preparation/PreparationServices.h"
#include "workflows/preparation/RecorderPreparation.h"

#include <QTimer>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// A recorder side that answers from its fields, posting its closures like the real one.
class FakeRecorder : public RecorderPreparation {
public:
    void findDevice(int generation, const QString& wanted) override {
        searches.push_back({generation, wanted});
        // Runs before the answer is posted, so an abort made here is already in effect when the
        // search result arrives.
        if (duringSearch)
            duringSearch();
        QTimer::singleShot(0, [this] {
            // The handler is looked up when the timer fires, not when the search starts, so one
            // that was cleared in between is not called.
            if (onDeviceFound)
                onDeviceFound();
        });
    }
    void prepareDevice(TDateTime now) override {
        clockGiven = now;
        prepared = false;
        if (clockOk) {
            // Reported synchronously and before the erase: with eraseOk false the caller has still
            // seen the clock step succeed, while a refused clock gives no such call and leaves the
            // recorder unerased.
            if (onClockSet)
                onClockSet();
            erased = eraseOk;
            prepared = eraseOk;
        }
        // By now the erase has been decided, so an abort from this hook cannot undo it; it comes
        // just ahead of the final report.
        if (duringWrite)
            duringWrite();
        QTimer::singleShot(0, [this] {
            if (onDevicePrepared)
                onDevicePrepared();
        });
    }

    struct Search {
        int generation;
        QString wanted;
    };
    std::vector<Search> searches;
    bool clockOk = true;
    bool eraseOk = true;
    bool erased = false;
    TDateTime clockGiven;
    std::function<void()> duringSearch, duringWrite;
};

// Service calls that answer on the next turn of the event loop, successfully unless named in
// `failing`; each call is recorded by name. `during[name]` runs when the call starts.
class FakePreparationServices : public PreparationServices {
public:
    std::vector<std::string> calls;
    std::set<std::string> failing;
    std::map<std::string, std::function<void()>> during;
    Assessment assessment;
    std::vector<Assessment> assessments;
    std::vector<GroupAssessment> groups;
    std::vector<User> users, personnel;
    QString reservedSerial;
    std::int64_t reservedFor = 0;
    int statisticsCount = 0;
    std::int64_t statisticsDuration = 0;
    std::vector<std::optional<bool>> includeCompleteSent;

    bool getPersonnel(std::vector<User*>* out, Continuation ok, Continuation fail) override {
        return answer(
            "getPersonnel", [=, this] { copyInto(personnel, out); }, ok, fail);
    }
    bool getUsersWithOpenAssessments(const QString*, const QString*, const QString*, const QString*,
                                     std::vector<User*>* out, Continuation ok, Continuation fail) override {
        return answer(
            "getUsersWithOpenAssessments", [=, this] { copyInto(users, out); }, ok, fail);
    }
    bool getGroupAssessments(const bool* includeComplete, std::vector<GroupAssessment*>* out, Continuation ok,
                             Continuation fail) override {
        // Noted when the call is made, even if it is set to fail; nullopt keeps a null pointer
        // apart from an explicit false.
        includeCompleteSent.push_back(includeComplete ? std::optional<bool>(*includeComplete) : std::nullopt);
        return answer(
            "getGroupAssessments", [=, this] { copyInto(groups, out); }, ok, fail);
    }
    bool getAssessments(const std::int64_t*, const std::int64_t*, const std::vector<QString>*,
                        std::vector<Assessment*>* out, Continuation ok, Continuation fail) override {
        return answer(
            "getAssessments", [=, this] { copyInto(assessments, out); }, ok, fail);
    }
    bool getAssessment(const std::int64_t*, Assessment* out, Continuation ok, Continuation fail) override {
        return answer(
            "getAssessment", [=, this] { *out = assessment; }, ok, fail);
    }
    bool setAssessmentDevice(const std::int64_t* id, const QString* serial, Continuation ok,
                             Continuation fail) override {
        // The pointers are read when the answer runs, not now, so the caller must keep the id and
        // the serial alive until then. A failing call leaves reservedSerial empty.
        return answer(
            "setAssessmentDevice", [=, this] { reservedFor = *id, reservedSerial = *serial; }, ok, fail);
    }
    bool setSomeDeviceStatistics(const QString*, const int* count, const std::int64_t* duration,
                                 Continuation ok, Continuation fail) override {
        return answer(
            "setSomeDeviceStatistics",
            [=, this] { statisticsCount = *count, statisticsDuration = *duration; }, ok, fail);
    }

private:
    template <class T> static void copyInto(const std::vector<T>& from, std::vector<T*>* to) {
        // Appends heap copies without clearing the vector first; whoever holds the vector has to
        // delete them.
        for (const T& item : from)
            to->push_back(new T(item));
    }

    bool answer(const std::string& name, std::function<void()> store, Continuation ok, Continuation fail) {
        calls.push_back(name);
        // The hook runs before the failure is looked up and before the answer is queued, so a zero
        // timer started by the hook fires ahead of the answer.
        if (const auto hook = during.find(name); hook != during.end())
            hook->second();
        const bool fails = failing.count(name) > 0;
        QTimer::singleShot(0, [store, ok, fail, fails] {
            if (fails) {
                fail();
                return;
            }
            store();
            ok();
        });
        // Means that the call was started; success or failure is told through the continuations
        // alone.
        return true;
    }
};
