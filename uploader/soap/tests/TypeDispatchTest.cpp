// Every class, vector and operation wrapper of the binding created and freed through the
// generated dispatch by type number, and through the per-type creators as arrays.
#include "soapH.h"

#include <gtest/gtest.h>
#include <set>
#include <type_traits>

namespace {

// The 79 classes of named schema types (they carry the context pointer).
#define NAMED_CLASSES(X)                                                                                     \
    X(xsd__base64Binary)                                                                                     \
    X(ns1__Fault)                                                                                            \
    X(ns2__CheckVersionRequest)                                                                              \
    X(ns2__CheckVersionResponse)                                                                             \
    X(ns2__SetPreferencesRequest)                                                                            \
    X(ns2__Property)                                                                                         \
    X(ns2__SetPreferencesResponse)                                                                           \
    X(ns2__ResendPasswordRequest)                                                                            \
    X(ns2__ResendPasswordResponse)                                                                           \
    X(ns2__SendMailRequest)                                                                                  \
    X(ns2__SendMailResponse)                                                                                 \
    X(ns2__GetCustomisationRequest)                                                                          \
    X(ns2__GetCustomisationResponse)                                                                         \
    X(ns2__GetPersonnelGroupsRequest)                                                                        \
    X(ns2__GetPersonnelGroupsResponse)                                                                       \
    X(ns2__PersonnelGroup)                                                                                   \
    X(ns2__GetCustomerInfoRequest)                                                                           \
    X(ns2__GetCustomerInfoResponse)                                                                          \
    X(ns2__CheckUsernameAvailabilityRequest)                                                                 \
    X(ns2__CheckUsernameAvailabilityResponse)                                                                \
    X(ns2__SetUserInfoRequest)                                                                               \
    X(ns2__UserAccount)                                                                                      \
    X(ns2__SetUserInfoResponse)                                                                              \
    X(ns2__IsAccountValidRequest)                                                                            \
    X(ns2__IsAccountValidResponse)                                                                           \
    X(ns2__GetServerTimeRequest)                                                                             \
    X(ns2__GetServerTimeResponse)                                                                            \
    X(ns2__GetPreferencesRequest)                                                                            \
    X(ns2__GetPreferencesResponse)                                                                           \
    X(ns2__GetVersionNumberRequest)                                                                          \
    X(ns2__GetVersionNumberResponse)                                                                         \
    X(ns2__GetTimeZoneNamesRequest)                                                                          \
    X(ns2__GetTimeZoneNamesResponse)                                                                         \
    X(ns2__GetUserInfoRequest)                                                                               \
    X(ns2__GetUserInfoResponse)                                                                              \
    X(ns3__GetUsersRequest)                                                                                  \
    X(ns3__GetUsersResponse)                                                                                 \
    X(ns3__GetAssessmentRequest)                                                                             \
    X(ns3__GetAssessmentResponse)                                                                            \
    X(ns3__Assessment)                                                                                       \
    X(ns3__SetAssessmentDeviceRequest)                                                                       \
    X(ns3__SetAssessmentDeviceResponse)                                                                      \
    X(ns3__GetJournalMarkersRequest)                                                                         \
    X(ns3__GetJournalMarkersResponse)                                                                        \
    X(ns3__JournalMarker)                                                                                    \
    X(ns3__UpdateJournalMarkersRequest)                                                                      \
    X(ns3__JournalNote)                                                                                      \
    X(ns3__UpdateJournalMarkersResponse)                                                                     \
    X(ns3__GetGroupAssessmentsRequest)                                                                       \
    X(ns3__GetGroupAssessmentsResponse)                                                                      \
    X(ns3__GetAssessmentsRequest)                                                                            \
    X(ns3__GetAssessmentsResponse)                                                                           \
    X(ns3__GetReserveesRequest)                                                                              \
    X(ns3__GetReserveesResponse)                                                                             \
    X(ns3__Reservee)                                                                                         \
    X(ns3__CheckUsernameAvailabilityRequest)                                                                 \
    X(ns3__CheckUsernameAvailabilityResponse)                                                                \
    X(ns3__SetPersonalInfoRequest)                                                                           \
    X(ns3__Person)                                                                                           \
    X(ns3__SetPersonalInfoResponse)                                                                          \
    X(ns3__UpdateUserRequest)                                                                                \
    X(ns3__User)                                                                                             \
    X(ns3__UpdateUserResponse)                                                                               \
    X(ns3__SetUserInfoRequest)                                                                               \
    X(ns3__UserAccount)                                                                                      \
    X(ns3__SetUserInfoResponse)                                                                              \
    X(ns3__GetMeasurementHeadersRequest)                                                                     \
    X(ns3__GetMeasurementHeadersResponse)                                                                    \
    X(ns3__MeasurementHeader)                                                                                \
    X(ns3__Analysis)                                                                                         \
    X(ns3__SetAssessmentMeasurementsRequest)                                                                 \
    X(ns3__SetAssessmentMeasurementsResponse)                                                                \
    X(ns3__CreateMeasurementsRequest)                                                                        \
    X(ns3__Measurement)                                                                                      \
    X(ns3__CreateMeasurementsResponse)                                                                       \
    X(ns3__SetSomeDeviceStatisticsRequest)                                                                   \
    X(ns3__SetSomeDeviceStatisticsResponse)                                                                  \
    X(ns3__GetUserInfoRequest)                                                                               \
    X(ns3__GetUserInfoResponse)

// The 6 anonymous item types of list elements (no context pointer).
#define NESTED_CLASSES(X)                                                                                    \
    X(_ns3__GetUsersResponse_user)                                                                           \
    X(_ns3__GetGroupAssessmentsResponse_GroupAssessment)                                                     \
    X(_ns3__GetAssessmentsResponse_assessment)                                                               \
    X(_ns3__UpdateUserResponse_user)                                                                         \
    X(_ns3__Measurement_series)                                                                              \
    X(_ns3__SetSomeDeviceStatisticsRequest_device)

// Vector types of the binding, listed by the names that the generated identifiers use. These names
// are not C++ types themselves: std__vectorTemplateOfLONG64, for example, stands for
// std::vector<LONG64>. That is why the entries built from this list take the size from the
// creator's return type instead of writing sizeof on the name.
#define VECTOR_TYPES(X)                                                                                      \
    X(std__vectorTemplateOfLONG64)                                                                           \
    X(std__vectorTemplateOfPointerTons2__PersonnelGroup)                                                     \
    X(std__vectorTemplateOfPointerTons2__Property)                                                           \
    X(std__vectorTemplateOfPointerTons3__Analysis)                                                           \
    X(std__vectorTemplateOfPointerTons3__JournalMarker)                                                      \
    X(std__vectorTemplateOfPointerTons3__JournalNote)                                                        \
    X(std__vectorTemplateOfPointerTons3__Measurement)                                                        \
    X(std__vectorTemplateOfPointerTons3__MeasurementHeader)                                                  \
    X(std__vectorTemplateOfPointerTons3__Reservee)                                                           \
    X(std__vectorTemplateOfPointerTons3__User)                                                               \
    X(std__vectorTemplateOf_ns3__GetAssessmentsResponse_assessment)                                          \
    X(std__vectorTemplateOf_ns3__GetGroupAssessmentsResponse_GroupAssessment)                                \
    X(std__vectorTemplateOf_ns3__GetUsersResponse_user)                                                      \
    X(std__vectorTemplateOf_ns3__Measurement_series)                                                         \
    X(std__vectorTemplateOf_ns3__SetSomeDeviceStatisticsRequest_device)                                      \
    X(std__vectorTemplateOf_ns3__UpdateUserResponse_user)                                                    \
    X(std__vectorTemplateOfstd__string)

// One wrapper structure per operation, 15 with the ns2 prefix and 17 with ns3. The prefix matters,
// since getUserInfo, setUserInfo and checkUsernameAvailability occur under both. An operation
// added to the binding needs a line here as well as its request and response classes in the list
// of named classes, and the expected counts in the first test change with them.
#define OPERATION_WRAPPERS(X)                                                                                \
    X(__ns2__checkUsernameAvailability)                                                                      \
    X(__ns2__checkVersion)                                                                                   \
    X(__ns2__getCustomerInfo)                                                                                \
    X(__ns2__getCustomisation)                                                                               \
    X(__ns2__getPersonnelGroups)                                                                             \
    X(__ns2__getPreferences)                                                                                 \
    X(__ns2__getServerTime)                                                                                  \
    X(__ns2__getTimeZoneNames)                                                                               \
    X(__ns2__getUserInfo)                                                                                    \
    X(__ns2__getVersionNumber)                                                                               \
    X(__ns2__isAccountValid)                                                                                 \
    X(__ns2__resendPassword)                                                                                 \
    X(__ns2__sendMail)                                                                                       \
    X(__ns2__setPreferences)                                                                                 \
    X(__ns2__setUserInfo)                                                                                    \
    X(__ns3__checkUsernameAvailability)                                                                      \
    X(__ns3__createMeasurements)                                                                             \
    X(__ns3__getAssessment)                                                                                  \
    X(__ns3__getAssessments)                                                                                 \
    X(__ns3__getGroupAssessments)                                                                            \
    X(__ns3__getJournalMarkers)                                                                              \
    X(__ns3__getMeasurementHeaders)                                                                          \
    X(__ns3__getReservees)                                                                                   \
    X(__ns3__getUserInfo)                                                                                    \
    X(__ns3__getUsers)                                                                                       \
    X(__ns3__setAssessmentDevice)                                                                            \
    X(__ns3__setAssessmentMeasurements)                                                                      \
    X(__ns3__setPersonalInfo)                                                                                \
    X(__ns3__setSomeDeviceStatistics)                                                                        \
    X(__ns3__setUserInfo)                                                                                    \
    X(__ns3__updateJournalMarkers)                                                                           \
    X(__ns3__updateUser)

// True when an expression `t.soap` compiles for a T. It has to be a template: a failed requirement
// then gives false, whereas outside a template it would be a compile error. NESTED_ENTRY uses it
// to prove at compile time that the anonymous item types have no such member.
template <typename T> constexpr bool hasContextPointer = requires(T t) {
    t.soap;
};

// One row of the type table. It flattens a C++ type into plain data and two function pointers, so
// that the tests can loop over unrelated types at run time. The entry macros fill the function
// pointers with lambdas that capture nothing, because only those convert to ordinary function
// pointers.
struct TypeEntry {
    const char* name;
    int number;
    // Size of a single object in bytes, compared with the size that soap_instantiate reports for
    // the same number.
    size_t size;
    // The void pointer must really point to an object of this row's type, because the
    // implementations cast it without a check. Callers therefore rule out null first and pass only
    // an object created from the same row's number.
    bool (*isProper)(struct soap*, void*); // the object is of its type and, if it has one, knows its context
    // Creates the given number of objects as one array owned by the context. The element type is
    // lost in the void pointer, so the caller can test the result for null but must not index it.
    void* (*newArray)(struct soap*, int);
};

// Builds a row from the type name alone: the name is turned into a string and pasted onto
// SOAP_TYPE_ and soap_new_. NAMED_ENTRY(ns3__Measurement) thus uses SOAP_TYPE_ns3__Measurement and
// soap_new_ns3__Measurement. The check asks the object for its own type number and also requires
// its `soap` member to be the creating context. The comma at the end lets the rows follow each
// other when a list macro expands.
#define NAMED_ENTRY(T)                                                                                       \
    {#T, SOAP_TYPE_##T, sizeof(T),                                                                           \
     [](struct soap* s, void* p) {                                                                           \
         auto* o = static_cast<T*>(p);                                                                       \
         return o->soap_type() == SOAP_TYPE_##T && o->soap == s;                                             \
     },                                                                                                      \
     [](struct soap* s, int n) -> void* { return soap_new_##T(s, n); }},
// Same row for types without a context pointer, so only the type number is checked. The
// static_assert stops the build if one of these types gains a `soap` member; it then belongs in
// the list of named classes, where the pointer is compared too.
#define NESTED_ENTRY(T)                                                                                      \
    {#T, SOAP_TYPE_##T, sizeof(T),                                                                           \
     [](struct soap*, void* p) {                                                                             \
         static_assert(!hasContextPointer<T>);                                                               \
         return static_cast<T*>(p)->soap_type() == SOAP_TYPE_##T;                                            \
     },                                                                                                      \
     [](struct soap* s, int n) -> void* { return soap_new_##T(s, n); }},
// Row for vectors and operation wrappers, whose check has nothing to ask the object and accepts
// whatever it gets; for them the tests rely on the non-null result and the size. The creator call
// inside sizeof is never executed, since sizeof only looks at the type of its operand, so the null
// context there is not used and nothing is allocated.
#define PLAIN_ENTRY(T)                                                                                       \
    {#T, SOAP_TYPE_##T, sizeof(*soap_new_##T(nullptr, -1)), [](struct soap*, void*) { return true; },        \
     [](struct soap* s, int n) -> void* { return soap_new_##T(s, n); }},

// Each list macro applies the entry macro it is given to every name it holds, which yields 79 + 6
// + 17 + 32 = 134 rows. The tests below loop over this array, so a type added to one of the lists
// is covered by them without further code.
const TypeEntry kEveryType[] = {NAMED_CLASSES(NAMED_ENTRY) NESTED_CLASSES(NESTED_ENTRY)
                                    VECTOR_TYPES(PLAIN_ENTRY) OPERATION_WRAPPERS(PLAIN_ENTRY)};

// Gives each test a context of its own. What a test creates through the context is not deleted in
// the test body; the destructor does it, so every test here also exercises the generated deletion
// code.
class TypeDispatchTest : public ::testing::Test {
protected:
    struct soap* soap = soap_new1(SOAP_C_UTFSTRING);

    // The order matters: soap_destroy deletes the managed C++ objects, soap_end releases the
    // remaining temporary data, and soap_free gives back the context that both calls still need.
    // Locals of the test body are already gone when this runs, so no record in the context may
    // still point to one of them.
    ~TypeDispatchTest() override {
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
};

TEST_F(TypeDispatchTest, bindingHasEveryTypeOnceWithItsOwnNumber) {
    // The counts are written out per list on purpose: a line lost from or added to a list changes
    // the array size and fails here. Update the matching number together with the list.
    EXPECT_EQ(std::size(kEveryType), 79u + 6u + 17u + 32u);
    std::set<int> numbers;
    // insert() reports false in `second` when the number is already in the set, so two types
    // sharing a number are caught, and the message names the later one.
    for (const TypeEntry& e : kEveryType)
        EXPECT_TRUE(numbers.insert(e.number).second) << e.name;
}

// Goes from number to object, the path a caller takes that knows a type only by its SOAP_TYPE_
// value. The two null arguments leave out the type name and array type, so the number alone
// selects the class.
TEST_F(TypeDispatchTest, everyTypeIsCreatedByNumberAndFreedWithTheContext) {
    for (const TypeEntry& e : kEveryType) {
        // Starts at 0 so that a call that leaves the size unset fails the comparison below, as no
        // type has size 0.
        size_t size = 0;
        void* object = soap_instantiate(soap, e.number, nullptr, nullptr, &size);
        // ASSERT rather than EXPECT, because isProper dereferences the object. A failure ends the
        // test at this type, and the remaining rows are not tried.
        ASSERT_NE(object, nullptr) << e.name;
        EXPECT_EQ(size, e.size) << e.name;
        EXPECT_TRUE(e.isProper(soap, object)) << e.name;
    }
}

// An array is deleted differently from a single object, so this covers the other branch of the
// generated deletion code. Three elements are created per type and released together by the
// fixture. EXPECT is enough because the pointer is not dereferenced, and the loop goes on to
// report each type that fails.
TEST_F(TypeDispatchTest, everyTypeIsCreatedAsArrayAndFreedWithTheContext) {
    for (const TypeEntry& e : kEveryType)
        EXPECT_NE(e.newArray(soap, 3), nullptr) << e.name;
}

TEST_F(TypeDispatchTest, everyNumberInTheTableIsSafeToCreate) {
    int created = 0;
    // The range starts below the first valid number and goes up to 1000, so it also hits numbers
    // without a class behind them. Those must give null and not be counted. The size argument is
    // null here, which the generated code has to accept as "not wanted".
    for (int number = -1; number <= 1000; ++number) {
        if (soap_instantiate(soap, number, nullptr, nullptr, nullptr))
            ++created;
    }
    // A lower bound, not an exact count: the binding can also create types that are absent from
    // the table. It holds only while the table's numbers lie within the loop's range, so raise the
    // limit if they ever pass 1000.
    EXPECT_GE(created, static_cast<int>(std::size(kEveryType)));
    EXPECT_EQ(soap_instantiate(soap, 0, nullptr, nullptr, nullptr), nullptr);
}

// Calls the generated deleter directly on hand-made records, first with a number no type has and
// then with a known one. The result code tells the two apart: SOAP_ERR means the object was left
// alone, SOAP_OK that it was deleted.
TEST_F(TypeDispatchTest, recordOfAnUnknownTypeIsNotDeleted) {
    int notOwned = 0;
    struct soap_clist* record = soap_link(soap, 100000, -1, soap_fdelete);
    ASSERT_NE(record, nullptr);
    // A stack variable serves as the object: it must not be deleted, so a deleter that freed it
    // regardless of the type would fail on memory that never came from the heap.
    record->ptr = &notOwned;
    EXPECT_EQ(soap_fdelete(soap, record), SOAP_ERR);
    // The record stays linked in the context and is visited again at teardown, when `notOwned` no
    // longer exists. Clearing the pointer keeps the record from referring to it.
    record->ptr = nullptr;

    // The count -1 asks gSOAP for a single object instead of an array. This vector is left to the
    // fixture, and filling it with 1000 values gives it a heap block, so teardown must run the
    // vector's destructor and not merely release the object's own memory.
    auto* vector = soap_new_std__vectorTemplateOfLONG64(soap, -1);
    ASSERT_NE(vector, nullptr);
    vector->assign(1000, 7);
    // The size -1 in the record marks a single object, which has to match the plain `new` below; a
    // size of 0 or more would select array deletion.
    struct soap_clist* known = soap_link(soap, SOAP_TYPE_std__vectorTemplateOfLONG64, -1, soap_fdelete);
    ASSERT_NE(known, nullptr);
    known->ptr = new std::vector<LONG64>(1000, 7);
    EXPECT_EQ(soap_fdelete(soap, known), SOAP_OK);
    // The vector is gone after the successful call, but its record is still linked. Without this
    // line the teardown would delete the same vector a second time; deleting a null pointer does
    // nothing.
    known->ptr = nullptr;
}

// Pins down ownership: destroying a message class frees its strings and vectors, but not the
// objects its pointers refer to. Those belong to the context or, as here, to the caller. Nothing
// in this test uses a context, so plain new and delete must work without one.
TEST(MessageClassDestructor, releasesOnlyWhatItHoldsByValue) {
    ns3__Analysis onStack[2];
    auto* header = new ns3__MeasurementHeader;
    // The vector stores the addresses of the two stack objects. Deleting the header releases the
    // vector's own storage and has to leave both elements untouched.
    header->association = {&onStack[0], &onStack[1]};
    LONG64 edited = 1;
    header->edited = reinterpret_cast<bool*>(&edited);
    delete header; // an attempt to free the stack objects would be caught by the sanitizer build

    auto* mail = new ns2__SendMailRequest;
    // Strings of 100 characters are too long for the buffer that common std::string
    // implementations keep inside the object, so they live on the heap. If the destructor skipped
    // them, a leak checker would have something to report.
    mail->subject = std::string(100, 's');
    mail->recipient.assign(3, std::string(100, 'r'));
    delete mail;
}

// The objects are created on the stack without initial values, so the expected defaults can only
// come from the constructors. Code that fills in a message relies on this: a pointer member left
// alone is null and counts as absent, a number is 0, and strings and vectors are empty.
TEST(MessageClassConstructor, startsEveryMemberAtItsDefault) {
    ns3__Measurement m;
    EXPECT_EQ(m.startTimeTz, 0);
    EXPECT_EQ(m.deviceName, nullptr);
    EXPECT_TRUE(m.rriData.empty());
    EXPECT_EQ(m.series, nullptr);
    // An object made outside a context has no owner, so the pointer stays null; objects created
    // through soap_instantiate carry their context instead.
    EXPECT_EQ(m.soap, nullptr);
    ns3__SetSomeDeviceStatisticsRequest statistics;
    EXPECT_TRUE(statistics.device.empty());
}

} // namespace
