// The stand-in service's form decoder: every field the catalogue paths ask for.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/FormBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    service::FormBody form(std::string_view(reinterpret_cast<const char*>(data), size));
    // Asks for the names the body itself carries, so that lookups meet arbitrary names as well as
    // known ones.
    for (const auto& [name, value] : form.pairs()) {
        bool valid = false;
        form.Get(name);
        form.GetInt(name, valid);
        service::ParseDecimal(value);
    }
    // These are asked for whatever the body holds, so even empty input exercises the lookup of
    // absent fields.
    for (const char* name : {"gameId", "type", "page", "pageSize", "isPage", "tagId", "tagId1", "tagId2",
                             "toolName", "toolInfoIds"}) {
        bool valid = false;
        form.GetInt(name, valid);
    }
    return 0;
}
