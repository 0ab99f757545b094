/*
 * Maps the IVR records to and from JSON and holds the table that ties each setting name to its key
 * and value column. For answers, a channel's to_json assigns its settings member, which makes the
 * library call the settings overload, so the two nest without further code. For a save request,
 * readChannelSettings fills a fresh record member by member and gives an error instead of a partly
 * read record. The member names are spelled out in the table, the writer and the reader, so a
 * change to one has to be made in each.
 */
#include "settings/ivr/ivr_records.h"

#include "server/web/json_body.h"

namespace vakor::ivr {

using recorder_settings::SettingColumn;

// loop and active are flags but live in the integer column, where a save writes 1 or 0. The store
// finds entries by exact name, and a name not listed here makes its look-up throw.
const std::array<IvrKey, 9> kIvrKeys = {{
    {"scheduling_to_call", "7c2c6f26-69b4-4c79-9f10-2a709a577aaf", SettingColumn::StrValue},
    {"time_between_2_calls", "bcaa029c-4a4d-4d4f-9213-06cb0bcc2882", SettingColumn::IntValue},
    {"time_before_onhook", "92df95c1-4298-40e5-acef-5edc56e96233", SettingColumn::IntValue},
    {"loop", "bc3f1cc9-9fe4-40f8-ab06-8b43371ce8e3", SettingColumn::IntValue},
    {"active", "24be2e02-747f-4671-b9cc-330105ccdec6", SettingColumn::IntValue},
    {"last_number", "08dce40b-e7bf-4cbf-a979-762b4e9ec675", SettingColumn::StrValue},
    {"pre_call_numbers", "ab69d276-f18a-45d3-974d-d06660d4f7bc", SettingColumn::StrValue},
    {"call_numbers", "1426d358-7faf-470a-8652-6bf143c9ff36", SettingColumn::StrValue},
    {"order_for_call_number", "f3180b22-d615-4caa-82b3-0a6a0bd65b38", SettingColumn::IntValue},
}};

// has_settings goes out here but is not read back by readChannelSettings.
void to_json(nlohmann::ordered_json& json, const IvrChannelSettings& s) {
    json = nlohmann::ordered_json{
        {"scheduling_to_call", s.schedulingToCall},
        {"time_between_2_calls", s.timeBetween2Calls},
        {"time_before_onhook", s.timeBeforeOnhook},
        {"loop", s.loop},
        {"active", s.active},
        {"last_number", s.lastNumber},
        {"pre_call_numbers", s.preCallNumbers},
        {"call_numbers", s.callNumbers},
        {"order_for_call_number", s.orderForCallNumber},
        {"has_settings", s.hasSettings},
    };
}

void to_json(nlohmann::ordered_json& json, const IvrChannel& channel) {
    json = nlohmann::ordered_json{
        {"id", channel.id}, {"channel_id", channel.channelId}, {"name", channel.name}, {"settings", channel.settings}};
}

void to_json(nlohmann::ordered_json& json, const IvrCard& card) {
    json = nlohmann::ordered_json{
        {"id", card.id}, {"card_id", card.cardId}, {"card_num", card.cardNum}, {"server", card.server}};
}

Result<IvrChannelSettings> readChannelSettings(const nlohmann::json& settings) {
    IvrChannelSettings s;
    // The default replaces an absent member, yet the result can still hold an error for a wrong
    // type; then the target keeps its initial value and false is returned.
    auto text = [&](const char* key, std::string& into) -> bool {
        auto value = web::textMember(settings, key).valueOr("");
        if (value) into = *value;
        return value.has_value();
    };
    auto integer = [&](const char* key, std::int64_t& into) -> bool {
        auto value = web::integerMember(settings, key).valueOr(0);
        if (value) into = *value;
        return value.has_value();
    };
    auto flag = [&](const char* key, bool& into) -> bool {
        auto value = web::boolMember(settings, key).valueOr(false);
        if (value) into = *value;
        return value.has_value();
    };
    // The && chain stops at the first unreadable member, so with a bad loop value nothing from
    // active onward is read.
    bool readable = text("scheduling_to_call", s.schedulingToCall) && integer("time_between_2_calls", s.timeBetween2Calls) &&
                    integer("time_before_onhook", s.timeBeforeOnhook) && flag("loop", s.loop) &&
                    flag("active", s.active) && text("last_number", s.lastNumber) &&
                    text("pre_call_numbers", s.preCallNumbers) && text("call_numbers", s.callNumbers) &&
                    integer("order_for_call_number", s.orderForCallNumber);
    if (!readable) return Error{"settings: a member of the wrong type"};
    return s;
}

}  // namespace vakor::ivr
