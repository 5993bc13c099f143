/*
 * Holds the settings a chat view is set up with. The constructor puts the raw model access pointer
 * under shared ownership, so two configurations built from one pointer would delete it twice; copy
 * instead.
 */
#include "CHVChatViewConfiguration.h"

#include "IChatViewModelAccess.h"

CHVChatViewConfiguration::CHVChatViewConfiguration(
    CHVChatViewMode viewMode, int twoSideWidth, IChatViewModelAccess* modelAccess, int titleMode)
    : m_eViewMode(viewMode)
    , m_nTwoSideWidth(twoSideWidth)
    , m_nTitleMode(titleMode)
    , m_pModelAccess(modelAccess)
{
}

CHVChatViewConfiguration::CHVChatViewConfiguration(const CHVChatViewConfiguration& other) = default;
CHVChatViewConfiguration& CHVChatViewConfiguration::operator=(const CHVChatViewConfiguration& other) = default;

CHVChatViewConfiguration::~CHVChatViewConfiguration()
{
    m_pModelAccess.reset();
}
