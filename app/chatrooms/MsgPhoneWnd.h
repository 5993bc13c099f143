#pragma once

#include "HVShadow.h"

#include <QFrame>

class QLabel;

// The phone button's popup: one telephone number, given or fetched.
class MsgPhoneWnd : public QFrame
{
    Q_OBJECT

public:
    explicit MsgPhoneWnd(QWidget* parent = nullptr);

    void setPhone(QString text);
    QString phone() const;
    // Fetch the number in the background; only the latest lookup's reply
    // is shown.
    void queryUserPhone(int userId);
    void queryGroupPhone(int groupId);
    // The number of the user with that user id, fetching the user first when
    // the store does not hold it; an unknown user leaves the label as it is.
    void queryPeerPhone(int userId, const QString& sessionId);

signals:
    // A lookup's reply has been shown.
    void sgPhoneLoaded(const QString& phone);

private slots:
    void on_apiGetUserTelephone_finished(void* reply);

protected:
    bool event(QEvent* event) override;

private:
    enum class Source
    {
        User,
        Group,
        Peer
    };
    void query(Source source, int id, const QString& sessionId = QString());

    HVShadow m_shadow;
    QLabel* m_label = nullptr;
    int m_lookup = 0;
};
