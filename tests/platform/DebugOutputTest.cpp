#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include "platform/TextCodec.h"

using namespace platform;

TEST(DebugOutput, CapturesLinesAsUtf8UnderEachCodePage) {
    for (const char* codePage : {"UTF-8", "CP936"}) {
        SetAnsiCodePage(codePage);
        DebugOutputCapture capture;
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
    OutputDebugStringA("outer");
    EXPECT_EQ(outer.Lines(), std::vector<std::string>{"outer"});
}
