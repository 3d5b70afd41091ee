/*
 * Builds a small fixed set of service data whose records refer to each other by id. The second
 * function takes the first one's data and changes only the time zones. Each call returns a new
 * object, so a test may alter its own.
 */
#include "testsupport/SampleAccounts.h"

namespace testsupport {

analysis::ServiceData sampleServiceData() {
    analysis::ServiceData data;
    analysis::Account demo;
    demo.userId = 1;
    demo.username = "demo";
    demo.password = "secret";
    demo.firstName = "Demo";
    demo.lastName = "Specialist";
    demo.email = "demo@example.org";
    demo.language = "fi";
    demo.timeZoneName = "FLE Standard Time";
    demo.timeZoneOffset = 120;
    demo.roles = {"PRO", "USER"};
    // Sets no time zone, names or roles, as a sparse counterpart to demo.
    analysis::Account plain;
    plain.userId = 2;
    plain.username = "plain";
    plain.password = "word";
    data.accounts = {demo, plain};
    analysis::Person anna;
    anna.userId = 10;
    anna.firstName = "Anna";
    anna.lastName = "Äijälä";
    anna.personName = "AA-1";
    anna.email = "anna@example.org";
    anna.birthDate = 315532800000; // 1980-01-01
    analysis::Person bert;
    bert.userId = 11;
    bert.firstName = "Bert";
    bert.lastName = "Berg";
    bert.roles = {"PRO"};
    data.persons = {anna, bert};
    analysis::Assessment open;
    open.assessmentId = 100;
    // Refers to anna, and 200 below to the group; the reservation repeats 10 and 100.
    open.userId = 10;
    open.status = "Some";
    open.groupAssessmentId = 200;
    // Milliseconds since 1970 in UTC: 2010-01-01 to 2010-01-08, created at noon on the first day.
    open.measurementsFrom = 1262304000000;
    open.measurementsTo = 1262908800000;
    open.creationTime = 1262347200000;
    analysis::Assessment complete;
    complete.assessmentId = 101;
    complete.userId = 11;
    complete.status = "All";
    data.assessments = {open, complete};
    analysis::GroupAssessment group;
    group.groupAssessmentId = 200;
    group.name = "Team spring";
    group.projectName = "Project X";
    group.size = 12;
    data.groupAssessments = {group};
    data.reservations = {{"HW2-0042", 10, 100, 1262390400000}};
    // Two names share offset 120, so the offset alone does not settle the zone.
    data.timeZoneNames[120] = {"FLE Standard Time", "GTB Standard Time"};
    return data;
}

analysis::ServiceData sampleServiceDataAskingNoZone() {
    analysis::ServiceData data = sampleServiceData();
    // Relies on the order {demo, plain}. Both accounts now name one zone, and each offset listed
    // below has a single candidate.
    data.accounts[1].timeZoneName = data.accounts[0].timeZoneName;
    for (int offset : {0, 60, 120, 180})
        data.timeZoneNames[offset] = {"FLE Standard Time"};
    return data;
}

} // namespace testsupport
