/*
 * Extends the shared sample data set with the people, assessments and reservations that
 * association tests need. Two small builders fill in the common fields, and
 * associationServiceData() sets what differs before appending each record. The records refer to
 * each other by number only, so a changed id must be changed wherever it is used.
 */
#include "testsupport/AssociationData.h"

#include "testsupport/SampleAccounts.h"

namespace testsupport {

namespace {

analysis::Person specialist(std::int64_t userId) {
    analysis::Person person;
    person.userId = userId;
    person.roles = {"PRO"};
    return person;
}

analysis::Assessment assessment(std::int64_t assessmentId, std::int64_t userId, const char* status) {
    analysis::Assessment a;
    a.assessmentId = assessmentId;
    a.userId = userId;
    a.status = status;
    a.measurementsFrom = 1262304000000; // 2010-01-01
    a.measurementsTo = 1263513600000;   // 2010-01-15
    return a;
}

} // namespace

analysis::ServiceData associationServiceData() {
    analysis::ServiceData data = sampleServiceData();
    analysis::Person sara = specialist(20);
    sara.firstName = "Sara";
    sara.lastName = "Salo";
    analysis::Person assistant = specialist(21);
    assistant.username = "assistant21";
    analysis::Person carl;
    carl.userId = 12;
    carl.firstName = "Carl";
    data.persons.insert(data.persons.end(), {sara, assistant, carl});

    // Numbers 20 and 21 are the specialists added above, while 99 below matches no person on
    // purpose.
    analysis::Assessment notStarted = assessment(102, 10, "None");
    notStarted.authorId = 20;
    notStarted.assistantId = 21;
    analysis::Assessment unknownAuthor = assessment(103, 10, "Some");
    unknownAuthor.authorId = 99;
    data.assessments.insert(data.assessments.end(), {notStarted, unknownAuthor, assessment(104, 12, "None")});

    // The time is 2010-01-02, one day after measurementsFrom and so inside the measuring period.
    // The entry without an assessment must stay before the one for 102, as tests may depend on
    // that order.
    data.reservations.push_back({"HW2-0050", 10, std::nullopt, 1262390400000});
    data.reservations.push_back({"HW2-0050", 10, 102, 1262390400000});
    data.reservations.push_back({"HW2-0051", 12, 104, 1262390400000});
    data.reservations.push_back({"HW2-0052", 10, 999, 1262390400000});
    return data;
}

} // namespace testsupport
