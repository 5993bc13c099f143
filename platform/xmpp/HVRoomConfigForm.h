#pragma once

#include <string>
#include <utility>
#include <vector>

namespace gloox {
class DataForm;
}

// The configuration the user's own rooms carry: kept, listed, every member
// may change the subject and sees who each occupant is.
class HVRoomConfigForm final
{
public:
    explicit HVRoomConfigForm(const std::string& roomName);

    // Whether the room's form (as its owner is given it) already shows each
    // of these settings it has a field for.
    bool heldBy(const gloox::DataForm& form) const;
    // The room's form with the settings filled in, as a submit; the caller
    // owns it.
    gloox::DataForm* submit(const gloox::DataForm& form) const;

private:
    std::vector<std::pair<std::string, std::string>> m_values; // field -> value
};
