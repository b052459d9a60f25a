/*
 * Checks the captured debug output and the size-bound log file. Captures live by scope: a line
 * goes to the innermost one alive and is kept there as UTF-8, whatever the ANSI code page. The log
 * tests write through `CDebugLog` and then look at the files on disk, since the bound has to hold
 * there and not just in one object's view.
 */
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include "platform/CDebugLog.h"
#include "platform/TextCodec.h"
#include "support/TempDir.h"

using namespace platform;

TEST(DebugOutput, CapturesLinesAsUtf8UnderEachCodePage) {
    for (const char* codePage : {"UTF-8", "CP936"}) {
        SetAnsiCodePage(codePage);
        DebugOutputCapture capture;
        // The bytes passed in differ between the two code pages, but the captured line must be the
        // same UTF-8 text.
        OutputDebugStringA(WideToAnsi(u"状态码 = 200"));
        OutputDebugStringW(u"宽");
        ASSERT_EQ(capture.Lines().size(), 2u);
        EXPECT_EQ(capture.Lines()[0], "状态码 = 200");
        EXPECT_TRUE(capture.Contains("宽"));
    }
    SetAnsiCodePage("");
}

TEST(DebugOutput, InnermostCaptureCollects) {
    DebugOutputCapture outer;
    {
        DebugOutputCapture inner;
        OutputDebugStringA("inner");
        EXPECT_TRUE(inner.Contains("inner"));
    }
    // With the inner capture gone, the outer one collects again; it never received "inner".
    OutputDebugStringA("outer");
    EXPECT_EQ(outer.Lines(), std::vector<std::string>{"outer"});
}

// The log keeps at most its bound in each of two files, whatever is written:
// lines that fit, a line longer than the bound, and a writer whose file another
// process moved aside.
TEST(DebugLog, StaysWithinItsBoundInTwoFiles) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "state" / "kzdnfbox" / "kzdnfbox.log";
    constexpr uint64_t kBound = 4096;
    CDebugLog log(file, kBound);
    CDebugLog other(file, kBound);  // a second process on the same file
    for (int i = 0; i < 500; ++i) {
        // Every third line, starting with 0, goes through `other`, so each writer meets rotations
        // made by its counterpart. The 500 lines of 46 to 48 characters come to over 23,000 bytes,
        // several times the bound.
        ASSERT_TRUE((i % 3 ? log : other).Write("line " + std::to_string(i) + std::string(40, 'x')));
        EXPECT_LE(std::filesystem::file_size(file), kBound) << i;
    }
    ASSERT_TRUE(std::filesystem::exists(log.Rotated()));
    EXPECT_LE(std::filesystem::file_size(log.Rotated()), kBound);
    EXPECT_NE(testsupport::ReadFile(file).find("line 499"), std::string::npos) << "the newest line is in the file";
    EXPECT_NE(testsupport::ReadFile(log.Rotated()).find("line 4"), std::string::npos);

    ASSERT_TRUE(log.Write(std::string(3 * kBound, 'j')));
    EXPECT_LE(std::filesystem::file_size(file), kBound) << "a long line is cut";
    EXPECT_NE(testsupport::ReadFile(file).find("more bytes]"), std::string::npos);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) ++files;
    EXPECT_EQ(files, 2u) << "one rotation, no more";
}

TEST(DebugLog, ALogThatCannotBeWrittenLosesOnlyItsLines) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "state", "a file where the folder should be");
    CDebugLog log(dir / "state" / "kzdnfbox.log", 4096);
    EXPECT_FALSE(log.Write("lost"));
    // Here the log's own path is a folder, so the parent exists but the file cannot be opened.
    std::filesystem::create_directories(dir / "folder" / "kzdnfbox.log");
    CDebugLog onFolder(dir / "folder" / "kzdnfbox.log", 4096);
    EXPECT_FALSE(onFolder.Write("lost"));
}
