/*
 * Makes random GUID keys in the application and inserts rows under them, so the caller learns the
 * key without reading it back.
 */
#include "server/db/new_row_key.h"

#include "server/config/crypto.h"
#include "server/db/value_helpers.h"

namespace vakor::db {
namespace {

constexpr std::size_t kGuidBytes = 16;

}  // namespace

Result<std::string> newRowKey() {
    auto random = crypto::randomBytes(kGuidBytes);
    if (!random) return wrap("new row key", random.error());
    std::string bytes = std::move(*random);
    // The masks keep the random low bits: 0xff becomes 0x4f here and 0xbf in byte 8.
    bytes[6] = static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3f) | 0x80);  // RFC 4122 variant
    std::string hex = crypto::hexEncode(bytes);
    // Cuts the 32 hex digits into groups of 8, 4, 4, 4 and 12.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

Result<std::string> insertWithNewKey(Execer& db, const std::string& sql, const Params& values) {
    auto key = newRowKey();
    if (!key) return key.error();
    Params params;
    params.reserve(values.size() + 1);
    // The key goes in front, so the statement must take it as its first parameter and the values
    // after it.
    params.push_back(guidParam(*key));
    params.insert(params.end(), values.begin(), values.end());
    auto inserted = db.exec(sql, params);
    if (!inserted) return inserted.error();
    return *key;
}

}  // namespace vakor::db
