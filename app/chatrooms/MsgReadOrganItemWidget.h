/*
 * Declares a heading row whose content is passed to the constructor; the accessors return the name
 * as it was given and the label that displays it.
 */
#pragma once

#include <QWidget>

class QLabel;
class StrictButton;

// Organisation heading of the read-receipt lists.
class MsgReadOrganItemWidget : public QWidget
{
    Q_OBJECT

public:
    MsgReadOrganItemWidget(const QString& organName, bool strict, QWidget* parent = nullptr);

    QString organName() const { return m_organName; }
    QLabel* nameLabel() const { return m_nameLabel; }

private:
    QLabel* m_nameLabel = nullptr;
    StrictButton* m_badge = nullptr;
    QString m_organName;
    bool m_strict = false;
};
