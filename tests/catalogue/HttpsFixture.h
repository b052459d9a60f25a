/*
 * Gives HTTPS tests a server and a client configuration that trusts it. Two certificate sets from
 * separate authorities are made once per suite; SetUp then builds a new server on the first set
 * and points the settings at its authority. The server is not started here: a test adds its
 * handlers, calls Start, and then builds addresses with Url.
 */
#pragma once
// A loopback HTTPS server per test, trusted through the ca_file setting.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Settings.h"
#include "support/TempDir.h"
#include "support/TestHttpsServer.h"
#include "support/TestPki.h"

class HttpsFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir;
        s_pki = new testsupport::PkiFiles;
        s_otherPki = new testsupport::PkiFiles;
        ASSERT_TRUE(testsupport::MakePki(s_dir->path() / "pki", *s_pki));
        ASSERT_TRUE(testsupport::MakePki(s_dir->path() / "other", *s_otherPki, "Untrusted CA"));
    }
    static void TearDownTestSuite() {
        delete s_pki;
        delete s_otherPki;
        delete s_dir;
    }
    void SetUp() override {
        server = std::make_unique<testsupport::TestHttpsServer>(*s_pki);
        Trust(s_pki->caCert);
    }
    void TearDown() override { server.reset(); }

    // Begins from the defaults and replaces the process-wide settings, so changes made by an
    // earlier test do not carry over.
    static void Trust(const std::filesystem::path& caFile) {
        platform::Settings settings = platform::Settings::Defaults();
        settings.ca_file = caFile.string();
        platform::Settings::Set(settings);
    }
    // A server whose certificate comes from an authority the client does not trust.
    std::unique_ptr<testsupport::TestHttpsServer> UntrustedServer() {
        return std::make_unique<testsupport::TestHttpsServer>(*s_otherPki);
    }
    // The path must begin with a slash, as it is joined to the origin unchanged.
    std::string Url(const std::string& path) const { return server->origin() + path; }

    std::unique_ptr<testsupport::TestHttpsServer> server;
    static inline testsupport::TempDir* s_dir = nullptr;
    static inline testsupport::PkiFiles* s_pki = nullptr;
    static inline testsupport::PkiFiles* s_otherPki = nullptr;
};
