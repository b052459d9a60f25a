// The report endpoint: signature check, the append-only log, and its reader.
#include "service/HttpsCall.h"
#include "service/ReportCheck.h"
#include "service/ReportLog.h"
#include "service/ServiceTestEnvironment.h"
#include "support/TempDir.h"

namespace servicetest {
namespace {


// A report line as the program sends it: 17 tab-terminated fields, UTF-8.
const std::string kLine =
    "v1.0.0.1\t36\t\t{6F9619FF-8B86-D011-B42D-00C04FC964FF}\t00-1A-2B-3C-4D-5E\t\t0\t0\t\t1\t1\t地下城与勇士\t"
    "1、热门·高清界面\t\tTamselDNF单端\t\t\t";

// Checks the report endpoint through HTTPS and, separately, the log format on files of its own. A
// report is signed over its exact bytes and posted with its headers; an accepted one shows up in
// Reports(), a refused one only yields a status. The ReportTest cases share one service, so they
// compare with the number of reports counted beforehand instead of a fixed total. The ReportLog
// cases need no service and write into a temporary folder.
class ReportTest : public SharedServiceTest {
protected:
    static HttpsResult SendReport(const std::string& body, const std::vector<std::string>& headers) {
        HttpsRequest request;
        request.url = svc().reportUrl();
        request.post = true;
        request.body = body;
        request.headers = headers;
        return Fetch(request);
    }
};

// The signature covers the body, so the same bytes must be passed here and to SendReport. The ids
// in the two other headers are the ones the signature is made with.
std::vector<std::string> SignedHeaders(const std::string& key, const std::string& body) {
    return {"sign:" + service::ReportSignature(key, body), "ProjectId:qlhnamV", "businessId:orvane"};
}

TEST(ReportSignatureTest, IsTheUpperCaseMd5OfKeyIdsBodyAndKey) {
    // These two are well-known MD5 values. They pin the hash and its upper-case form, so a failure
    // further down points at how the signed text is put together.
    EXPECT_EQ(service::Md5UpperHex(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(service::Md5UpperHex("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // The key stands at both ends with no separator; only the two ids and the body are parted by
    // "|".
    EXPECT_EQ(service::ReportSignature("KEY", "body"), service::Md5UpperHex("KEYqlhnamV|orvane|bodyKEY"));
    // Report lines end in tabs, so trimming the body anywhere on the way would break its
    // signature.
    EXPECT_NE(service::ReportSignature("KEY", "body\t"), service::ReportSignature("KEY", "body"));
}

TEST_F(ReportTest, ASignedReportIsRecordedWithItsBytesAndHeaders) {
    const size_t before = svc().Reports().size();
    HttpsResult result = SendReport(kLine, SignedHeaders(svc().signingKey(), kLine));
    ASSERT_EQ(result.rc, CURLE_OK);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(JsonDoc(result.body).Code(), 200);

    std::vector<service::RecordedReport> reports = svc().Reports();
    ASSERT_EQ(reports.size(), before + 1);
    const service::RecordedReport& report = reports.back();
    EXPECT_EQ(report.body, kLine);
    EXPECT_EQ(report.Header("sign"), service::ReportSignature(svc().signingKey(), kLine));
    // Sent as ProjectId and found as projectid: the lookup ignores case in header names.
    EXPECT_EQ(report.Header("projectid"), "qlhnamV");
    EXPECT_EQ(report.Header("businessId"), "orvane");
    // Not among the headers passed in; it is what libcurl sends by default for a form POST.
    EXPECT_EQ(report.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_GT(report.time, 1700000000);
}

TEST_F(ReportTest, RefusedReportsAreNotRecorded) {
    const std::string key = svc().signingKey();
    const std::string sign = service::ReportSignature(key, kLine);
    // A missing header gives 400, a signature that does not fit 401, and a foreign id 403. The 403
    // rows carry the good signature, so the id alone is at fault, and ORVANE shows that ids are
    // compared with case. The lower-case row sends the letter a repeated to the signature's
    // length.
    const struct {
        const char* name;
        std::vector<std::string> headers;
        long status;
    } cases[] = {
        {"wrong key", SignedHeaders("ABCDEFGHIJ0123456789", kLine), 401},
        {"signature of another body", SignedHeaders(key, kLine + "x"), 401},
        {"lower-case signature", {"sign:" + std::string(sign.size(), 'a'), "ProjectId:qlhnamV", "businessId:orvane"}, 401},
        {"no sign header", {"ProjectId:qlhnamV", "businessId:orvane"}, 400},
        {"no project header", {"sign:" + sign, "businessId:orvane"}, 400},
        {"other project", {"sign:" + sign, "ProjectId:other", "businessId:orvane"}, 403},
        {"other business", {"sign:" + sign, "ProjectId:qlhnamV", "businessId:ORVANE"}, 403},
    };
    const size_t before = svc().Reports().size();
    for (const auto& row : cases) {
        HttpsResult result = SendReport(kLine, row.headers);
        EXPECT_EQ(result.rc, CURLE_OK) << row.name;
        EXPECT_EQ(result.status, row.status) << row.name;
    }
    EXPECT_EQ(svc().Reports().size(), before);
}

TEST(ReportServiceWithoutKeyTest, RefusesEveryReport) {
    service::testing::RunningServiceOptions options;
    options.signingKey.clear();
    service::testing::RunningService keyless(options);
    ASSERT_TRUE(keyless.Start()) << keyless.error();
    platform::Settings::Set(keyless.Settings());
    HttpsRequest request;
    request.url = keyless.reportUrl();
    request.post = true;
    request.body = kLine;
    // Signed with the same empty key the service has, so the signature itself would fit. The 503
    // shows that a service without a key accepts nothing, not even that.
    request.headers = SignedHeaders("", kLine);
    EXPECT_EQ(Fetch(request).status, 503);
    EXPECT_TRUE(keyless.Reports().empty());
}

TEST(ReportLogTest, RecordsRoundTripAnyBytesAndAppend) {
    testsupport::TempDir dir;
    service::ReportLog log(dir / "reports.log");
    // The explicit length of 7 keeps the zero byte and the d after it; without it the string would
    // end after five bytes.
    service::RecordedReport first{1, {{"sign", "AB"}, {"ProjectId", "qlhnamV"}}, std::string("a\nb\tc\0d", 7)};
    service::RecordedReport second{2, {}, ""};
    // The body resembles the start of a record and the header value contains ": ", so a reader
    // that searched the text for such marks would split this record wrongly.
    service::RecordedReport third{3, {{"x", "y: z"}}, "KZREPORT 9 9 9\n"};
    for (const auto* report : {&first, &second, &third}) ASSERT_TRUE(log.Append(*report));

    bool intact = false;
    auto reports = service::ReportLog::ReadAll(dir / "reports.log", &intact);
    EXPECT_TRUE(intact);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].body, first.body);
    EXPECT_EQ(reports[0].headers, first.headers);
    EXPECT_EQ(reports[1].body, "");
    EXPECT_EQ(reports[2].Header("X"), "y: z");
    EXPECT_EQ(reports[2].body, third.body);

    // A second writer on the same file appends after what is there.
    service::ReportLog again(dir / "reports.log");
    ASSERT_TRUE(again.Append(second));
    EXPECT_EQ(service::ReportLog::ReadAll(dir / "reports.log").size(), 4u);
}

TEST(ReportLogTest, ATornRecordEndsTheReadingAndIsFlagged) {
    testsupport::TempDir dir;
    const std::string whole = service::ReportLog::Serialize({5, {{"a", "b"}}, "body"});
    // One complete record followed by a copy that lacks its last three bytes, as an interrupted
    // write would leave it.
    testsupport::WriteFile(dir / "reports.log", whole + whole.substr(0, whole.size() - 3));
    // Starts as the opposite of the expected result, so the check passes only if ReadAll writes
    // the flag.
    bool intact = true;
    auto reports = service::ReportLog::ReadAll(dir / "reports.log", &intact);
    EXPECT_FALSE(intact);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].body, "body");
    EXPECT_TRUE(service::ReportLog::ReadAll(dir / "missing.log", &intact).empty());
    // A file that does not exist reads as an empty, undamaged log. The flag was still false from
    // the torn file, so ReadAll must have set it to true.
    EXPECT_TRUE(intact);
}

}  // namespace
}  // namespace servicetest
