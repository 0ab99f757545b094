/*
 * Turns the body of a save into database writes in two steps, without touching the database. The
 * first walks the field table rather than the body, so unknown keys are ignored; the second gives
 * each value its column and stored form. The results refer to the static field table, so they do
 * not depend on the body's lifetime.
 */
#include "settings/general/save_request.h"

#include "server/config/cipher.h"
#include "server/core/strings.h"
#include "server/web/json_body.h"

namespace vakor::general_settings {

std::optional<std::vector<SentValue>> readSaveRequest(const nlohmann::json& body) {
    std::vector<SentValue> sent;
    for (const SettingField& field : settingFields()) {
        if (field.kind == FieldKind::Bool) {
            auto member = web::boolMember(body, field.key);
            if (member.wrongType()) return std::nullopt;
            if (member.present()) sent.push_back({&field, "", member.value});
        } else {
            auto member = web::textMember(body, field.key);
            if (member.wrongType()) return std::nullopt;
            if (member.present()) sent.push_back({&field, member.value, false});
        }
    }
    return sent;
}

PreparedWrites prepareWrites(const std::vector<SentValue>& sent) {
    PreparedWrites prepared;
    for (const SentValue& value : sent) {
        const SettingField& field = *value.field;
        SettingWrite write{field.key, field.pointer, columnOf(field.kind), db::Param{}};
        switch (field.kind) {
            case FieldKind::Bool:
                write.value = std::int64_t{value.flag ? 1 : 0};
                break;
            case FieldKind::String:
                write.value = trimCopy(value.text);
                break;
            case FieldKind::Password: {
                std::string_view password = trim(value.text);
                // This continues the loop, not the switch, so no write is added. A blank password
                // therefore cannot clear the stored one.
                if (password.empty() || password == kPasswordMask) continue;  // keeps the stored one
                auto cipherText = config::encryptVakor(password);
                if (!cipherText) {
                    // Drops the writes prepared so far, so that a failure never comes with a
                    // partial list.
                    prepared.writes.clear();
                    prepared.failure = KeyFailure{std::string(field.key), cipherText.error()};
                    return prepared;
                }
                write.value = std::move(*cipherText);
                break;
            }
        }
        prepared.writes.push_back(std::move(write));
    }
    return prepared;
}

}  // namespace vakor::general_settings
