#include "HVRoomConfigForm.h"

#include <gloox/dataform.h>
#include <gloox/dataformfield.h>

namespace {

// A boolean field may come as "1"/"0" or "true"/"false".
std::string normalised(const gloox::DataFormField& field, const std::string& value)
{
    if (field.type() != gloox::DataFormField::TypeBoolean)
        return value;
    return value == "1" || value == "true" ? "1" : "0";
}

} // namespace

HVRoomConfigForm::HVRoomConfigForm(const std::string& roomName)
    : m_values {
        { "muc#roomconfig_persistentroom", "1" },
        { "muc#roomconfig_roomname", roomName },
        { "muc#roomconfig_publicroom", "1" },
        { "muc#roomconfig_changesubject", "1" },
        // Members see who each occupant is, so that a message is taken as
        // its poster's and not as whoever its nickname names.
        { "muc#roomconfig_whois", "anyone" },
    }
{
}

bool HVRoomConfigForm::heldBy(const gloox::DataForm& form) const
{
    for (const auto& value : m_values) {
        const gloox::DataFormField* field = form.field(value.first);
        if (field && normalised(*field, field->value()) != normalised(*field, value.second))
            return false;
    }
    return true;
}

gloox::DataForm* HVRoomConfigForm::submit(const gloox::DataForm& form) const
{
    auto* submit = new gloox::DataForm(form);
    submit->setType(gloox::TypeSubmit);
    for (const auto& value : m_values) {
        if (gloox::DataFormField* field = submit->field(value.first))
            field->setValue(value.second);
    }
    return submit;
}
