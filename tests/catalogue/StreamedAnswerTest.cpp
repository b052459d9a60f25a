// The streamed reader of a large answer against cJSON parsing the whole body:
// the same bodies are usable, and a usable one hands over the same elements.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/JsonFields.h"
#include "catalogue/StreamedAnswer.h"

namespace {

struct Reading {
    bool usable = false;
    std::vector<std::string> elements;  // printed compactly
};

std::string Print(const cJSON* item) {
    char* text = cJSON_PrintUnformatted(item);
    std::string printed = text ? text : "";
    cJSON_free(text);
    return printed;
}

// What the whole-tree answer gives: parse, look up "code" and "data", walk.
Reading WholeTree(const std::string& body) {
    Reading reading;
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(body.c_str()), cJSON_Delete);
    const cJSON* code = cJSON_GetObjectItem(root.get(), "code");
    const cJSON* data = cJSON_GetObjectItem(root.get(), "data");
    if (!data || !cJSON_IsNumber(code) || jsonfields::IntegerPart(code->valuedouble) != 200) return reading;
    reading.usable = true;
    if (cJSON_IsArray(data))
        for (const cJSON* item = data->child; item; item = item->next) reading.elements.push_back(Print(item));
    return reading;
}

Reading Streamed(const std::string& body) {
    Reading reading;
    StreamedAnswer answer(body, [&](const cJSON* item) { reading.elements.push_back(Print(item)); });
    reading.usable = static_cast<bool>(answer);
    return reading;
}

std::string Nested(int levels, const std::string& inner = "") {
    return std::string(static_cast<size_t>(levels), '[') + inner + std::string(static_cast<size_t>(levels), ']');
}

TEST(StreamedAnswer, AcceptsAndReadsWhatTheWholeTreeDoes) {
    using namespace std::string_literals;
    const std::vector<std::string> bodies = {
        R"({"code":200,"data":[{"toolInfoId":1,"toolName":"a"},{"b":[1,2,{"c":null}]},true,"s",-1.5e3]})",
        " \n\t{ \"code\" : 200 , \"data\" : [ 1 , 2 ] } ",
        "\xEF\xBB\xBF{\"code\":200,\"data\":[1]}",
        "\xEF\xBB\xBF \xEF\xBB\xBF{\"code\":200,\"data\":[1]}",
        "{\"code\":200,\"data\":[\xEF\xBB\xBF{}]}",
        "{\xEF\xBB\xBF\"code\":200,\"data\":[]}",
        "{\"code\":\xEF\xBB\xBF" "200,\"data\":[]}",
        R"({"code":200,"data":[1]} trailing text [)",
        R"({"code":200,"data":[{"a":1},)",
        R"({"code":200,"data":[{"a":1})",
        R"({"code":200,"data":[1])",
        R"({"data":[1,2],"code":200})",
        R"({"code":"200","data":[1]})",
        R"({"code":200.7,"data":[1]})",
        R"({"code":201,"data":[1]})",
        R"({"code":-200,"data":[1]})",
        R"({"CODE":500,"code":200,"data":[1]})",
        R"({"Code":200,"code":500,"data":[1]})",
        R"({"Data":[1],"data":[2],"code":200})",
        R"({"data":5,"DATA":[1],"code":200})",
        R"({"code":200,"data":{"x":[1]}})",
        R"({"code":200,"data":null})",
        R"({"code":200})",
        R"({"data":[1]})",
        R"({"\u0063ode":200,"d\u0061ta":[7]})",
        R"([{"code":200,"data":[1]}])",
        R"("code")",
        "", "   ", "{}", "{ }", "{", "}", "[]",
        R"({"code":200,"data":[ ]})",
        R"({"code":200,"data":[]})",
        R"({"code":200,"data":[1,]})",
        R"({"code":200,"data":[,1]})",
        R"({"code":200,"data":[1 2]})",
        R"({"code":200,,"data":[]})",
        R"({"code" 200,"data":[]})",
        R"({code:200,"data":[]})",
        R"({"code":200,"data":[] , })",
        R"({"code":200,"data":[],})",
        R"({"code":200 "data":[]})",
        R"({"code":200,"data":[{"a":tru}]})",
        R"({"code":200,"data":[{"a":"unterminated}]})",
        R"({"code":200,"data":[1],"x":{"y":[1,2,)",
        "{\"code\":200,\"data\":[1]}\0{"s,
        "{\"code\":200,\"data\":[1\0]}"s,
        "{\"code\":200,\"data\":[\"a\0b\"]}"s,
        R"({"code":2e2,"data":[0.1,1e400,-0]})",
        // The library's nesting limit counts from the top of the body.
        R"({"code":200,"data":[)" + Nested(997) + "]}",
        R"({"code":200,"data":[)" + Nested(998) + "]}",
        R"({"code":200,"data":[)" + Nested(999) + "]}",
        R"({"code":200,"data":[],"x":)" + Nested(998) + "}",
        R"({"code":200,"data":[],"x":)" + Nested(999) + "}",
        R"({"code":200,"data":[],"x":)" + Nested(1000) + "}",
        R"({"code":200,"data":[1],"data":)" + Nested(999) + "}",
        R"({"code":200,"data":[1],"data":)" + Nested(1000) + "}",
    };
    for (const std::string& body : bodies) {
        const Reading expected = WholeTree(body);
        const Reading streamed = Streamed(body);
        const std::string shown = body.size() > 80 ? body.substr(0, 80) + "..." : body;
        EXPECT_EQ(streamed.usable, expected.usable) << shown;
        if (expected.usable) {
            EXPECT_EQ(streamed.elements, expected.elements) << shown;
        }
    }
}

TEST(StreamedAnswer, ALargeAnswerIsReadElementByElement) {
    std::string body = R"({"code":200,"msg":"success","data":[)";
    for (int i = 0; i < 5000; ++i) body += (i ? "," : "") + std::string(R"({"toolInfoId":)") + std::to_string(i) + "}";
    body += R"(],"pageInfo":{"pages":1}})";
    int count = 0, last = -1;
    StreamedAnswer answer(body, [&](const cJSON* item) {
        last = jsonfields::IntegerPart(cJSON_GetObjectItem(item, "toolInfoId")->valuedouble);
        ++count;
    });
    EXPECT_TRUE(answer);
    EXPECT_EQ(count, 5000);
    EXPECT_EQ(last, 4999);
}

}  // namespace
