/*
 * Holds the fixed table of settings that reading, saving and labelling all walk, and maps each
 * kind to its JSON name and its database column. The table is constant and lives as long as the
 * program, so callers may keep pointers and views into it.
 */
#include "settings/general/setting_fields.h"

#include <array>

namespace vakor::general_settings {
namespace {

// The size must match the entries: a missing one would leave a setting with an empty key and
// pointer. The order here is also the order in which settings are read and written.
constexpr std::array<SettingField, 15> kFields{{
    {"archiveServerName", kArchiveServerNamePointer, FieldKind::String, "نام سرور آرشیو"},
    {"archiveServerUser", "69be0beb-c101-4c00-99f3-cb5067f0bacd", FieldKind::String, "نام کاربری آرشیو"},
    {"archiveServerPass", "342c0211-6e0d-49d4-a366-46946009584d", FieldKind::Password, "رمز آرشیو"},
    {"archivePath", "2b2a0262-6173-498d-aa83-bdc6980d12bd", FieldKind::String, "مسیر آرشیو"},
    {"vakorServerName", kVakorServerNamePointer, FieldKind::String, "نام سرور Vakor"},
    {"vakorServerUser", "ae2f36a3-c06e-4c30-8c31-cf4027603a55", FieldKind::String, "نام کاربری Vakor"},
    {"vakorServerPass", "587cf996-3d69-4f79-82ed-ad6b12f5f8cd", FieldKind::Password, "رمز Vakor"},
    {"sqlServerName", kSqlServerNamePointer, FieldKind::String, "نام SQL Server"},
    {"sqlServerUser", "01485ae9-370f-445a-8e17-f7846beffbb6", FieldKind::String, "نام کاربری SQL"},
    {"sqlServerPass", "4413549e-029b-4c67-9abc-8ef614fac885", FieldKind::Password, "رمز SQL"},
    {"pmRecycle", "cec5f7b1-ea42-4368-8be4-f04c6c2f1edb", FieldKind::Bool, "بازیافت (Recycle)"},
    {"pmPhonebook", "807ad32a-f6d6-46ce-9e95-be7142fbb4ff", FieldKind::Bool, "دفتر تلفن آفلاین"},
    {"pmEncryption", "45ba92ea-d2fd-4b8d-95db-2e11cad13573", FieldKind::Bool, "رمزنگاری"},
    {"pmCartable", "c4f7c5b6-46f0-46c8-aa95-55d81db01bca", FieldKind::Bool, "کارتابل آفلاین"},
    {"pmIvrServer", "1d25a224-a915-408b-bb08-deb2b5aa1cd8", FieldKind::Bool, "سرور IVR"},
}};

}  // namespace

std::span<const SettingField> settingFields() { return kFields; }

// The switch has no default, so compilers can warn about a kind without a name; the last return
// covers values outside the enum.
std::string_view kindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::String: return "string";
        case FieldKind::Password: return "password";
        case FieldKind::Bool: return "bool";
    }
    return "string";
}

// Every kind except Bool goes to the text column, including one added later.
recorder_settings::SettingColumn columnOf(FieldKind kind) {
    return kind == FieldKind::Bool ? recorder_settings::SettingColumn::IntValue
                                   : recorder_settings::SettingColumn::StrValue;
}

}  // namespace vakor::general_settings
