#include "LoopbackService.h"

#include <gtest/gtest.h>

TEST(Smoke, bothServicesOverHttp) {
    wstest::LoopbackService loop;
    ASSERT_TRUE(loop.service.error().empty());
    QString status;
    EXPECT_TRUE(loop.api.isAccountValid(&status)) << loop.api.lastError().toStdString();
    for (auto& r : loop.service.requests())
        std::printf("%s\n%s\n", r.httpHeader.c_str(), r.body.c_str());
    ASSERT_TRUE(loop.api.isAccountValid(&status)) << loop.api.lastError().toStdString();
    EXPECT_EQ(status, "Valid");
    std::vector<User*> users;
    ASSERT_TRUE(loop.api.getUsers(nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr, nullptr, &users))
        << loop.api.lastError().toStdString();
    EXPECT_EQ(users.size(), 2u);
    ASSERT_TRUE(loop.api.isAccountValid(&status)) << loop.api.lastError().toStdString();
    for (auto* u : users)
        delete u;
    for (auto& r : loop.service.requests())
        std::printf("%s %s %s conn=%d auth=%d\n", r.service.c_str(), r.operation.c_str(), r.path.c_str(),
                    r.connectionId, r.authenticated);
}
