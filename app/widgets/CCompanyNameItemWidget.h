#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;

// One suggestion row: an organisation's logo, its name and a second line.
class CCompanyNameItemWidget : public QFrame
{
public:
    explicit CCompanyNameItemWidget(QWidget* parent = nullptr);

    // row: [logo image path, organisation name, second line]; shorter rows are
    // ignored.
    void setCompanyInfo(const QStringList& row);

    QLabel* logoLabel() const { return m_logo; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* secondLineLabel() const { return m_secondLine; }

private:
    QLabel* m_logo = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_secondLine = nullptr;
};
