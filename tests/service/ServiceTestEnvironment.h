#pragma once
// One running service shared by the tests of a suite; the program settings point at it.
#include <gtest/gtest.h>

#include <memory>

#include "service/JsonCheck.h"
#include "service/testing/RunningService.h"

namespace servicetest {

class SharedServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_service = std::make_unique<service::testing::RunningService>();
        ASSERT_TRUE(s_service->Start()) << s_service->error();
        platform::Settings::Set(s_service->Settings());
    }
    static void TearDownTestSuite() { s_service.reset(); }
    void TearDown() override {
        if (s_service) s_service->ClearFaults();
    }
    static service::testing::RunningService& svc() { return *s_service; }
    static std::string Url(const std::string& path) { return s_service->catalogueUrl() + path; }

    static inline std::unique_ptr<service::testing::RunningService> s_service;
};

}  // namespace servicetest
