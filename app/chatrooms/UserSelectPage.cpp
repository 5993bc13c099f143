/*
 * Adapts the browser widget to the page interface and forwards loading and result queries to it.
 * The browser subclass raises m_resultDelivered through a callback, and onCloseBrowser reads that
 * flag to choose which signal to emit.
 */
#include "UserSelectPage.h"

#include "UserSelectBrowser.h"

#include <functional>

namespace {

// Marks a delivered result before the frame announces its close.
class ResultAwareBrowser final : public UserSelectBrowser
{
public:
    ResultAwareBrowser(QWidget* parent, std::function<void()> onResult)
        : UserSelectBrowser(parent)
        , m_onResult(std::move(onResult))
    {
    }

protected:
    void handleJsCommand(const QString& type, const QVariantMap& params) override
    {
        // The callback runs before the base class handles the command, so the flag is already up
        // even if that handling emits closeBrowser at once.
        if (type == QLatin1String("onGetSelectedUsers"))
            m_onResult();
        UserSelectBrowser::handleJsCommand(type, params);
    }

private:
    std::function<void()> m_onResult;
};

} // namespace

UserSelectPage::UserSelectPage(QWidget* frameParent)
    : m_browser(new ResultAwareBrowser(frameParent, [this] { m_resultDelivered = true; }))
{
    connect(m_browser, &UserSelectBrowser::closeBrowser, this, &UserSelectPage::onCloseBrowser);
}

QWidget* UserSelectPage::widget() const
{
    return m_browser;
}

void UserSelectPage::loadSelectPage(const QString& title, int type, int grpId)
{
    m_browser->loadSelectPage(title, type, grpId);
}

QStringList UserSelectPage::selectedUserIds() const
{
    return m_browser->selectedUserIds();
}

QList<SelectTarget> UserSelectPage::selectedTargets() const
{
    return m_browser->selectedTargets();
}

QString UserSelectPage::selectedTitle() const
{
    return m_browser->selectedTitle();
}

void UserSelectPage::onCloseBrowser()
{
    if (m_resultDelivered) {
        // Reset before emitting: the dialog may refuse the result and stay open, and a later close
        // without picks must then count as a cancel.
        m_resultDelivered = false;
        emit resultReady();
    } else {
        emit closeRequested();
    }
}
