#pragma once
// Typed reads of one member of a JSON object: keys match without regard to ASCII
// case, and a missing member or one of another type leaves the target unchanged.
#include <cstdint>
#include <string>

struct cJSON;

namespace jsonfields {

void ReadInt(const cJSON* object, const char* key, int32_t& target);
void ReadDouble(const cJSON* object, const char* key, double& target);
void ReadString(const cJSON* object, const char* key, std::string& target);

// Integer part of a JSON number, truncated toward zero and clamped to 32 bits.
int32_t IntegerPart(double value);

}  // namespace jsonfields
