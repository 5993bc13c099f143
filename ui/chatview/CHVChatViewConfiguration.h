#pragma once

#include <memory>

class IChatViewModelAccess;

// A fixed underlying type: callers pass modes as plain numbers, and any mode
// other than normal lays out as history.
enum CHVChatViewMode : int
{
    CHVChatViewMode_Normal = 0,
    CHVChatViewMode_History = 1,
};

// What a chat view is set up with. It owns the model access; copies share it,
// and the last configuration holding it deletes it.
class CHVChatViewConfiguration
{
public:
    CHVChatViewConfiguration(
        CHVChatViewMode viewMode, int twoSideWidth, IChatViewModelAccess* modelAccess, int titleMode);
    CHVChatViewConfiguration(const CHVChatViewConfiguration& other);
    CHVChatViewConfiguration& operator=(const CHVChatViewConfiguration& other);
    ~CHVChatViewConfiguration();

    CHVChatViewMode getViewMode() const { return m_eViewMode; }
    int getTwoSideWidth() const { return m_nTwoSideWidth; }
    int getTitleMode() const { return m_nTitleMode; }
    IChatViewModelAccess* getModelAccess() const { return m_pModelAccess.get(); }

private:
    CHVChatViewMode m_eViewMode;
    int m_nTwoSideWidth;
    int m_nTitleMode;
    std::shared_ptr<IChatViewModelAccess> m_pModelAccess;
};
