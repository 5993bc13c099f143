#pragma once

#include "HVShadow.h"

#include <QFrame>
#include <QString>

class CLineEditNoFrame;
class HVAvatar;
class QLabel;

// The user's own contact card, popped up from the avatar in the main window:
// nick, avatar, phone and organisation of the logged-in user.
class CCardsIntroducePage : public QFrame
{
    Q_OBJECT

public:
    explicit CCardsIntroducePage(QWidget* parent = nullptr);
    ~CCardsIntroducePage() override;

    // Refills the card from the logged-in user.
    void updateUserInfo();

    CLineEditNoFrame* nickEdit() const { return m_labelNick; }
    HVAvatar* avatar() const { return m_labelAvter; }
    QLabel* phoneLabel() const { return m_labelPhoneVal; }
    QLabel* organisationLabel() const { return m_labelOrganizationVal; }
    QString organisationName() const { return m_organisation; }

protected:
    bool event(QEvent* event) override;

private:
    void buildForm();

    CLineEditNoFrame* m_labelNick = nullptr;
    HVAvatar* m_labelAvter = nullptr;
    QLabel* m_labelPhoneVal = nullptr;
    QLabel* m_labelOrganizationVal = nullptr;
    QString m_organisation;
    HVShadow m_shadow;
};
