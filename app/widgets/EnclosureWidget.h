#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// An attachment chip: a file icon, the elided file name and a close button.
class EnclosureWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EnclosureWidget(QWidget* parent = nullptr);

    // Empty values keep what is shown.
    void setEnclosure(const QString& iconPath, const QString& fileName);

    QLabel* nameLabel() const { return m_name; }
    QLabel* iconLabel() const { return m_icon; }
    QPushButton* closeButton() const { return m_close; }

signals:
    void sgCloseEnclosure();

private:
    QLabel* m_name = nullptr;
    QLabel* m_icon = nullptr;
    QPushButton* m_close = nullptr;
};
