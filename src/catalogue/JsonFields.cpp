#include "catalogue/JsonFields.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <limits>

namespace jsonfields {

int32_t IntegerPart(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::trunc(value));
}

void ReadInt(const cJSON* object, const char* key, int32_t& target) {
    const cJSON* item = cJSON_GetObjectItem(object, key);
    if (cJSON_IsNumber(item)) target = IntegerPart(item->valuedouble);
}

void ReadDouble(const cJSON* object, const char* key, double& target) {
    const cJSON* item = cJSON_GetObjectItem(object, key);
    if (cJSON_IsNumber(item)) target = item->valuedouble;
}

void ReadString(const cJSON* object, const char* key, std::string& target) {
    const cJSON* item = cJSON_GetObjectItem(object, key);
    if (cJSON_IsString(item) && item->valuestring) target = item->valuestring;
}

}  // namespace jsonfields
