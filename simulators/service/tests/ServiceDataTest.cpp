// The sample data set that README.md tells people to start the service with.
#include "simulators/service/ServiceData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

// Needs ZEREDIRA_SOURCE_DIR to name the source tree; without it the test fails at once, before any
// path is built from a null pointer.
TEST(ServiceData, sampleFileLoads) {
    const char* source = std::getenv("ZEREDIRA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    analysis::ServiceData data = analysis::loadServiceData(std::string(source) + "/simulators/service/sample-data.json");
    const analysis::Account* demo = data.findAccount("demo");
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->password, "demo-password");
    EXPECT_EQ(demo->timeZoneOffset, 120);
    EXPECT_EQ(data.persons.size(), 3u);
    // The escapes are the UTF-8 bytes of Äijälä, so this also shows that non-ASCII names survive
    // loading.
    EXPECT_EQ(*data.findPerson(10)->lastName, "\xc3\x84ij\xc3\xa4l\xc3\xa4");
    EXPECT_EQ(data.assessments.size(), 3u);
    EXPECT_EQ(data.timeZoneNames.at(120).size(), 2u);
}

// A missing file has to throw; an empty data set would look like a service without accounts.
TEST(ServiceData, unreadableFileIsAnError) {
    EXPECT_THROW(analysis::loadServiceData("/nonexistent/data.json"), std::runtime_error);
}
